#pragma once

// Links in the desktop client: the services over the client's parts (Link
// Properties and the message viewer as dialogs), the "links" tab kind of the
// inquiry window and the main window's Links command.

#include <links/linkservices.h>
#include <window/tabpages.h>

#include <functional>

class QWidget;

namespace kv::client {
class TMainForm;
}

namespace kv::links {

// The services of the client: TLinkPropFrm as the properties dialog and the
// message window for stored e-mails, over the window in front (else `parent`).
LinkServices clientServices(maindata::TMainData &mainData, prompt::Prompter &prompter, inquiry::TdmFrameworkEvents &rules,
                            launch::Launcher &launcher, const fs::StoredPathMapper &pathMapper, QWidget *parent);

// Adds the "links" tab kind (TInqTab_Links).
void registerLinkTabs(inquiry::TabPageRegistry &registry, std::function<LinkServices()> services);

// The main window's Links command: the inquiry selected on the Current or
// History page in TfrmLinks (none selected: nothing happens).
void showLinksOfSelected(client::TMainForm &form, const LinkServices &services);

// Wires links into the client: the tab kind and the Links command.
// `services` is asked each time (the rule book starts after the main window).
void attachLinks(client::TMainForm &form, inquiry::TabPageRegistry &tabs, std::function<LinkServices()> services);

} // namespace kv::links
