#pragma once

// The inquiry window's own tab pages as widgets, registered by kind over the
// headless ones, and the dialogs the pages open (the note dialog, the task
// dialog and its reopen question, the refer dialog for tasks) filled into the
// services where the caller left them empty.

#include <tabs/tabservices.h>

namespace kv::inquiry {

class TabPageRegistry;

// The services with every empty dialog seam filled by the real window.
TabServices WithTabDialogs(TabServices services);
void registerInquiryTabWidgets(TabPageRegistry &registry, const TabServices &services);

} // namespace kv::inquiry
