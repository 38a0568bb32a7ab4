#pragma once

// Registers the settings pages (services, scheduler, escalation, mail,
// priorities, categories and products, optional features, contract tracking,
// advanced settings) after the core's seams, replacing them.

#include <config/core/wizard.h>

namespace kv::config {

void registerSettingsPages(PageRegistry &registry);

} // namespace kv::config
