#pragma once

namespace kv::config {
class PageRegistry;
// Registers the users, department, user and template pages.
void registerUserPages(PageRegistry &registry);
} // namespace kv::config
