#pragma once

// Registers the contact-manager pages (link choice and menu, verification,
// the ACT! and Outlook connection pages, the advanced link preferences)
// after the core's seams, replacing them.

#include <config/core/wizard.h>

namespace kv::config {
void registerCMPages(PageRegistry &registry);
} // namespace kv::config
