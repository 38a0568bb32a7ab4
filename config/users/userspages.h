#pragma once

#include <config/core/wizard.h>

namespace kv::config {
// Registers the users, department, user and template pages.
void registerUserPages(PageRegistry &registry);
} // namespace kv::config
