#pragma once

// What KvConfig is made of: every page by its class name, and the views the
// main window shows them in. The program and the walks that drive its
// window build it from here, so both show the same pages.

#include <config/core/wizard.h>

namespace kv::config {

class TfrmMainForm;

void registerConfigPages(PageRegistry &pages);
void registerConfigViews(TfrmMainForm &window);

} // namespace kv::config
