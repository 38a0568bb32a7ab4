#pragma once

// Intake forms in the desktop client: the services over the client's parts,
// the "intake" tab kind of the inquiry window (TInqTab_Intake), and the main
// window's Options > Intake Forms Administration with its Forms (the form
// manager) and Questions (the designer window for the bank alone).

#include <intake/intakeservices.h>
#include <window/tabpages.h>

#include <functional>

class QWidget;

namespace kv::client {
class TMainForm;
}

namespace kv::intake {

// The services of the client: its main data and prompter, the hourglass
// cursor, the contact-manager field reader `contactField` (none: empty).
IntakeServices clientServices(maindata::TMainData &mainData, prompt::Prompter &prompter,
                              std::function<QString(const QString &, const QString &, const QString &)> contactField = {},
                              std::function<cmlinks::LinkRef()> cmLink = {});

// Adds the "intake" tab kind.
void registerIntakeTabs(inquiry::TabPageRegistry &registry, std::function<IntakeServices()> services);

// The form manager, modal over `parent`.
void showIntakeFormManager(const IntakeServices &services, QWidget *parent);
// The designer window for the question bank alone.
void showIntakeQuestions(const IntakeServices &services, QWidget *parent);
// The fill-in window as a preview of a form.
void showIntakePreview(const IntakeServices &services, int formId, const QString &caption, QWidget *parent);

// Wires intake forms into the client: the tab kind and the main window's
// commands. `services` is asked each time.
void attachIntakeForms(client::TMainForm &form, inquiry::TabPageRegistry &tabs, std::function<IntakeServices()> services);

} // namespace kv::intake
