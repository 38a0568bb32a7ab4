/*
 * Connects the intake models and windows to the desktop client. attachIntakeForms is the entry
 * point: it registers the tab kind and hangs the two administration commands on the main window's
 * menu. Services are obtained through a function when a tab is created or a command runs, then
 * passed by value into the callbacks that open further windows. The windows run modally, so each
 * show function returns after its window has closed.
 */
#include "intakeclient.h"

#include "intakedesignerform.h"
#include "intakeformeditor.h"
#include "intakemanagerform.h"
#include "intaketabpage.h"

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <window/tablayout.h>

#include <prompter/prompter.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace kv::intake {

IntakeServices clientServices(maindata::TMainData &mainData, prompt::Prompter &prompter,
                              std::function<QString(const QString &, const QString &, const QString &)> contactField,
                              std::function<cmlinks::LinkRef()> cmLink)
{
    IntakeServices s;
    // Only addresses are kept, so the main data and the prompter must outlive every copy of these
    // services. The clock and format settings keep their defaults.
    s.mainData = &mainData;
    s.prompter = &prompter;
    s.contactField = std::move(contactField);
    s.cmLink = std::move(cmLink);
    // Qt stacks override cursors, so each true must be matched by one false; IntakeHourglass pairs
    // them, and nested scopes restore in turn.
    s.hourglass = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return s;
}

void registerIntakeTabs(inquiry::TabPageRegistry &registry, std::function<IntakeServices()> services)
{
    registry.add(QStringLiteral("intake"), [services](const inquiry::TabItem &) -> std::unique_ptr<inquiry::ITabPage> {
        const IntakeServices s = services();
        // The modal window is looked up when the page is created, not at registration, so the
        // tab's windows get the one active at that moment.
        return std::make_unique<TInqTab_Intake>(s, clientTabWindows(s, QApplication::activeModalWidget()));
    });
}

void showIntakePreview(const IntakeServices &services, int formId, const QString &caption, QWidget *parent)
{
    TfrmIntakeFormEditor editor(services, parent);
    editor.OpenPreview(formId);
    editor.setWindowTitle(caption);
    editor.exec();
}

namespace {
TfrmMain *makeDesigner(const IntakeServices &services, QWidget *parent)
{
    // The caller owns the result and holds it in a unique_ptr; deleting it also detaches it from
    // its Qt parent. The callback captures `services` by value because it runs later, while the
    // designer is open.
    return new TfrmMain(
        services, [services, parent](int formId, const QString &caption) {
            // A preview opens over whichever modal window is active by then, normally the
            // designer, and falls back to the designer's own parent.
            showIntakePreview(services, formId, caption, QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent);
        },
        parent);
}
} // namespace

void showIntakeFormManager(const IntakeServices &services, QWidget *parent)
{
    // Covers building the window as well as running it, so a std::exception from either ends in a
    // message box and not in the caller.
    try {
        TfrmIntakeFormManager manager(
            services,
            [services](const std::shared_ptr<data::IINTAKEFORMS> &form) {
                std::unique_ptr<TfrmMain> designer(makeDesigner(services, QApplication::activeModalWidget()));
                designer->SetIntakeForm(form);
                designer->exec();
            },
            parent);
        manager.exec();
    } catch (const std::exception &e) {
        services.prompter->error(intakeCaption(), QString::fromUtf8(e.what()));
    }
}

void showIntakeQuestions(const IntakeServices &services, QWidget *parent)
{
    try {
        std::unique_ptr<TfrmMain> designer(makeDesigner(services, parent));
        designer->SetQuestionsOnly();
        designer->exec();
    } catch (const std::exception &e) {
        services.prompter->error(intakeCaption(), QString::fromUtf8(e.what()));
    }
}

void attachIntakeForms(client::TMainForm &form, inquiry::TabPageRegistry &tabs, std::function<IntakeServices()> services)
{
    // Done before the menu lookup, so the tab kind exists even when the main window lacks the
    // administration action.
    registerIntakeTabs(tabs, services);
    QAction *admin = form.actions().action(QStringLiteral("&Intake Forms Administration"));
    if (!admin)
        return;
    auto *menu = new QMenu(QStringLiteral("&Intake Forms Administration"), &form);
    menu->setObjectName(QStringLiteral("mnuIntakeForms"));
    QAction *forms = menu->addAction(QStringLiteral("&Forms"));
    forms->setObjectName(QStringLiteral("actIntakeForms"));
    QAction *questions = menu->addAction(QStringLiteral("&Questions"));
    questions->setObjectName(QStringLiteral("actIntakeQuestions"));
    // The lambda holds its own copy of `services` and calls it on each trigger. With the form as
    // context, the connection ends when the form is destroyed.
    QObject::connect(forms, &QAction::triggered, &form, [&form, services] { showIntakeFormManager(services(), &form); });
    QObject::connect(questions, &QAction::triggered, &form, [&form, services] { showIntakeQuestions(services(), &form); });
    // setMenu does not take ownership; the menu is deleted by its parent, the form.
    admin->setMenu(menu);
}

} // namespace kv::intake
