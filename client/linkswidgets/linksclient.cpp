/*
 * Connects the links code to the desktop client. It fills a LinkServices with the client's parts
 * and dialogs, then hands a supplier of such services to the tab registry and to the Links
 * command. Both call the supplier when a tab is made or the command is triggered, not when they
 * are wired up.
 */
#include "linksclient.h"

#include "linkpropform.h"
#include "linksforms.h"

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <window/tablayout.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <mailview/frmemailview.h>
#include <prompter/prompter.h>

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace kv::links {

// The result keeps pointers and references to the first four arguments, so these must outlive it
// and every copy of it. The parent is held weakly.
LinkServices clientServices(maindata::TMainData &mainData, prompt::Prompter &prompter, inquiry::TdmFrameworkEvents &rules,
                            launch::Launcher &launcher, const fs::StoredPathMapper &pathMapper, QWidget *parent)
{
    LinkServices s;
    s.mainData = &mainData;
    s.prompter = &prompter;
    s.rules = &rules;
    s.launcher = &launcher;
    s.pathMapper = pathMapper;
    // Override cursors form a stack in Qt, so each call with true needs a matching call with
    // false.
    s.hourglass = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    QPointer<QWidget> owner(parent);
    // Worked out at each use: a dialog opened from another modal dialog gets that one as its
    // parent. With no modal window it is the owner, or null once the owner has been destroyed.
    auto front = [owner]() -> QWidget * {
        return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : owner.data();
    };
    s.propDialog = [front](LinkPropModel &model) { return TLinkPropFrm::Show(model, front()); };
    s.viewMessage = [front, &launcher, &prompter](const MessageViewRequest &request) {
        mailview::TfrmEmailView viewer(launcher, prompter, front());
        viewer.ShowMessageFile(request.path);
    };
    return s;
}

void registerLinkTabs(inquiry::TabPageRegistry &registry, std::function<LinkServices()> services)
{
    registry.add(QStringLiteral("links"), [services](const inquiry::TabItem &) -> std::unique_ptr<inquiry::ITabPage> {
        return std::make_unique<TInqTab_Links>(services());
    });
}

void showLinksOfSelected(client::TMainForm &form, const LinkServices &services)
{
    const int id = form.selectedInquiryId();
    if (id < 1)
        return;
    // A failed load, or an exception out of the dialog, ends as an error message instead of
    // leaving the command handler.
    try {
        auto inquiry = data::Supports<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), id));
        if (!inquiry)
            return;
        TfrmLinks dialog(services, &form);
        dialog.SetInquiry(inquiry);
        dialog.exec();
    } catch (const std::exception &e) {
        services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

void attachLinks(client::TMainForm &form, inquiry::TabPageRegistry &tabs, std::function<LinkServices()> services)
{
    registerLinkTabs(tabs, services);
    // The handler keeps a reference to the form, so the form must exist whenever the action fires.
    form.actions().onTrigger(QStringLiteral("act_Links"), [&form, services] { showLinksOfSelected(form, services()); });
}

} // namespace kv::links
