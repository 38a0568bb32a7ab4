#pragma once

// The inquiry window's own tab pages (tasks, custom, history, customer
// status, field views, contract) registered by kind, headless: the pages
// hold their state and rules, and a widget registration (tabswidgets)
// replaces each maker with its window.

#include "tabservices.h"

namespace kv::inquiry {

class TabPageRegistry;

void registerInquiryTabs(TabPageRegistry &registry, const TabServices &services);

} // namespace kv::inquiry
