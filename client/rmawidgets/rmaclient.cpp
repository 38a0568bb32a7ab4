/*
 * Joins the widget-free returns code to the desktop client by filling its callbacks with Qt
 * cursors and dialogs. attachReturns keeps the services factory in both the tab kind and the menu
 * action, and each use calls it afresh.
 */
#include "rmaclient.h"

#include "rmaeditform.h"
#include "rmalistform.h"
#include "rmatabpage.h"

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <window/tablayout.h>

#include <prompter/prompter.h>

#include <QApplication>
#include <QCursor>

namespace kv::rma {

bool showRmaEditDialog(RmaEditModel &model, prompt::Prompter &prompter, maindata::TMainData *mainData, QWidget *parent)
{
    TfrmRMAEdit dialog(model, prompter, mainData, parent);
    return dialog.exec() == QDialog::Accepted;
}

RmaServices clientServices(maindata::TMainData &mainData, prompt::Prompter &prompter, inquiry::TdmFrameworkEvents &rules, QWidget *parent)
{
    // The clock stays unset, which means the current time.
    RmaServices s;
    s.mainData = &mainData;
    s.prompter = &prompter;
    s.rules = &rules;
    // Qt stacks override cursors, so each true needs its own false.
    s.hourglass = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // The prompter and main data are held by reference and must outlive every copy of these
    // services.
    s.editDialog = [&prompter, &mainData, parent](RmaEditModel &model) {
        // Over the window in front (the inquiry window, the list), else the parent.
        QWidget *over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent;
        return showRmaEditDialog(model, prompter, &mainData, over);
    };
    return s;
}

void registerRmaTabs(inquiry::TabPageRegistry &registry, std::function<RmaServices()> services)
{
    // The factory runs when a tab is made, not at registration.
    registry.add(QStringLiteral("rma"), [services](const inquiry::TabItem &) -> std::unique_ptr<inquiry::ITabPage> {
        return std::make_unique<TInqTab_Rma>(services());
    });
}

void showRmaList(const RmaServices &services, QWidget *parent)
{
    // Covers making the window as well as running it, so an exception from either ends in an error
    // box.
    try {
        TfrmRMAList window(services, parent);
        window.exec();
    } catch (const std::exception &e) {
        services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

void attachReturns(client::TMainForm &form, inquiry::TabPageRegistry &tabs, std::function<RmaServices()> services)
{
    registerRmaTabs(tabs, services);
    form.actions().onTrigger(QStringLiteral("actRMA"), [&form, services] { showRmaList(services(), &form); });
}

} // namespace kv::rma
