/*
 * Connects the tab pages to their dialogs and registers a factory for each page kind.
 * WithTabDialogs() completes a copy of the services, and the factories then hold copies of that,
 * so the caller's object need not outlive the registration. Each factory call makes a new page and
 * ignores the TabItem it is given.
 */
#include "registertabwidgets.h"

#include "tabpagewidgets.h"
#include "taskdetailsfrm.h"

#include <dialogs/refermodel.h>
#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/referfrm.h>
#include <window/tablayout.h>
#include <window/tabpages.h>

#include <QApplication>

namespace kv::inquiry {

TabServices WithTabDialogs(TabServices services)
{
    // A dialog the caller supplied is kept. The parent is looked up when the question is asked, so
    // the note dialog opens over whichever modal window is active then.
    if (!services.askNote)
        services.askNote = [](const NoteRequest &request) { return TAddNoteFrm::ask(request, QApplication::activeModalWidget()); };
    if (!services.tasks.show)
        services.tasks.show = TTaskDetailsFrm::shower();
    if (!services.tasks.askReopen)
        services.tasks.askReopen = [] { return TTaskReopenDlg::ask(); };
    if (!services.tasks.refer) {
        // The lambda outlives this call, so it takes its own copy of the dialog function. Calling
        // dialog() at each referral fetches the services of that moment, not those at
        // registration.
        auto dialog = services.dialog;
        services.tasks.refer = [dialog](const std::shared_ptr<data::ITASKS> &task) {
            ReferServices refer;
            refer.dialog = dialog();
            refer.show = TReferFrm::shower(QApplication::activeModalWidget());
            return ReferTask(task, refer);
        };
    }
    return services;
}

void registerInquiryTabWidgets(TabPageRegistry &registry, const TabServices &base)
{
    const TabServices services = WithTabDialogs(base);
    registry.add(QStringLiteral("tasks"), [services](const TabItem &) { return std::make_unique<TInqTab_Tasks>(services); });
    registry.add(QStringLiteral("custom"), [services](const TabItem &) { return std::make_unique<TInqTab_Custom>(services); });
    registry.add(QStringLiteral("history"), [services](const TabItem &) { return std::make_unique<TInqTab_History>(services); });
    registry.add(QStringLiteral("statuspub"), [services](const TabItem &) { return std::make_unique<TInqTab_InqStatus>(services); });
    registry.add(QStringLiteral("view"), [services](const TabItem &) { return std::make_unique<TInqTab_SystemView>(services); });
    registry.add(QStringLiteral("contract"), [services](const TabItem &) { return std::make_unique<TInqTab_Contract>(services); });
}

} // namespace kv::inquiry
