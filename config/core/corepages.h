#pragma once

// The core's own pages: the login, the hub and the choice of area. Each
// folder that builds pages registers them with a register function of its
// own; the program calls them all (config/kvconfig).

#include "wizard.h"

namespace kv::config {

void registerCorePages(PageRegistry &registry);

} // namespace kv::config
