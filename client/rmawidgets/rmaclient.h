#pragma once

// Returns in the desktop client: the services over the client's parts, the
// RMA dialog as the services' edit dialog, the "rma" tab kind of the inquiry
// window and the main window's Returns command (the RMA list window).

#include <rma/rmaservices.h>
#include <window/tabpages.h>

#include <functional>

class QWidget;

namespace kv::client {
class TMainForm;
}

namespace kv::rma {

// The services of the client: its main data, prompter and rule book, the
// hourglass cursor, and TfrmRMAEdit over `parent` as the edit dialog.
RmaServices clientServices(maindata::TMainData &mainData, prompt::Prompter &prompter, inquiry::TdmFrameworkEvents &rules,
                           QWidget *parent);

// Shows TfrmRMAEdit modally over the model; true when it closed with OK.
bool showRmaEditDialog(RmaEditModel &model, prompt::Prompter &prompter, maindata::TMainData *mainData, QWidget *parent);

// Adds the "rma" tab kind (TInqTab_Rma).
void registerRmaTabs(inquiry::TabPageRegistry &registry, std::function<RmaServices()> services);

// Shows the RMA list window modally.
void showRmaList(const RmaServices &services, QWidget *parent);

// Wires returns into the client: the tab kind and the main window's Returns
// command. `services` is asked each time (the rule book starts after the
// main window is made).
void attachReturns(client::TMainForm &form, inquiry::TabPageRegistry &tabs, std::function<RmaServices()> services);

} // namespace kv::rma
