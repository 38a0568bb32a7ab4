/*
 * Fills a menu with report entries, runs the report picked there or one for a single record, and
 * opens the resulting pages in a preview window. A menu click carries a node number, which is
 * resolved to its XML element before a parameter dialog collects the values; a single record skips
 * that dialog and at most asks which report to use. Both paths end in show(). Failures go to the
 * prompter, except that BuildMenu returns its own to the caller.
 */
#include "reportsmenu.h"

#include <prompter/prompter.h>
#include <reportpreview/getrptparamsdlg.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QListView>
#include <QMenu>
#include <QStringListModel>
#include <QStyle>
#include <QVBoxLayout>

namespace kv::client::reports {

TSelectSingleReport::TSelectSingleReport(const QList<QDomElement> &reports, QWidget *parent)
    : QDialog(parent), m_reports(reports)
{
    setWindowTitle(QStringLiteral("Please select a report"));
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("lbReports"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList names;
    for (const QDomElement &r : reports)
        names << r.attribute(QStringLiteral("name"));
    m_list->setModel(new QStringListModel(names, m_list));
    m_list->setCurrentIndex(m_list->model()->index(0, 0));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListView::doubleClicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

QDomElement TSelectSingleReport::SelectedReport() const
{
    // An empty list has no valid current index, so the result is then a null element, which
    // callers test with isNull().
    const int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
    return row >= 0 && row < m_reports.size() ? m_reports[row] : QDomElement();
}

ReportsMenu::ReportsMenu(TKvReportsDm &dm, prompt::Prompter &prompter, QWidget *window)
    : QObject(window), m_dm(dm), m_prompter(prompter), m_window(window),
      m_exec([](QDialog &d) { return d.exec() == QDialog::Accepted; })
{
}

Result<void> ReportsMenu::BuildMenu(QMenu *menu, bool isSupervisor)
{
    // Items above the first separator and below the last one are the menu's
    // own to rebuild; what lies between stays.
    QList<QAction *> actions = menu->actions();
    // The local list shrinks in step with the menu. For A, sep, X, sep, B the two loops leave sep,
    // X, sep; without any separator the first loop empties the menu.
    while (!actions.isEmpty() && !actions.first()->isSeparator())
        menu->removeAction(actions.takeFirst());
    while (!actions.isEmpty() && !actions.last()->isSeparator())
        menu->removeAction(actions.takeLast());
    // removeAction only detaches an action; the menu still owns it as a child. Deletion is
    // deferred because a rebuild can start from the triggered signal of one of these very actions.
    for (QAction *a : menu->findChildren<QAction *>(QStringLiteral("kvReportItem"), Qt::FindDirectChildrenOnly))
        if (!menu->actions().contains(a))
            a->deleteLater();
    auto items = m_dm.BuildMenu(isSupervisor);
    if (!items)
        return items.failure();
    // Inserting each report before this same separator keeps the order of the items. With a null
    // pointer insertAction appends instead.
    QAction *firstSeparator = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    for (const ReportMenuItem &item : *items) {
        auto *action = new QAction(item.caption, menu);
        action->setObjectName(QStringLiteral("kvReportItem"));
        action->setData(item.image);
        if (item.configure) {
            menu->addAction(action);
            connect(action, &QAction::triggered, this, [this, menu] {
                if (m_configure)
                    m_configure();
                if (auto rebuilt = BuildMenu(menu, true); !rebuilt)
                    m_prompter.error(QStringLiteral("Reports"), rebuilt.error());
            });
        } else {
            menu->insertAction(firstSeparator, action);
            connect(action, &QAction::triggered, this, [this, node = item.node] { RunMenuReport(node); });
        }
    }
    return {};
}

void ReportsMenu::show(std::optional<report::PageModel> pages, const QDomElement &report, const QString &title)
{
    if (!pages)
        return; // an outside program showed it
    // The window deletes itself on close, so no pointer is kept. Because it has a parent, the
    // Window flag is what makes it a separate top-level window.
    auto *preview = new report::ReportPreviewWindow(m_prompter, m_window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowFlag(Qt::Window);
    preview->setObjectName(QStringLiteral("ReportPreview"));
    preview->resize(900, 1000);
    preview->setReport(std::move(*pages), {title, report.attribute(QStringLiteral("name")), {}});
    preview->show();
}

void ReportsMenu::RunMenuReport(int node)
{
    const QDomElement report = m_dm.node(node);
    // After each successful run the parameters are asked for again, so several variants can be
    // opened in a row; cancelling or an error ends the loop.
    for (;;) {
        kv::reports::TGetRptParamsDlg dialog{kv::reports::ReportParamsModel()};
        if (auto rendered = dialog.RenderParams(report); !rendered) {
            m_prompter.error(QStringLiteral("Reports"), rendered.error());
            return;
        }
        if (!m_exec(dialog))
            return;
        auto pages = m_dm.runReport(report, dialog.GetValues());
        if (!pages) {
            m_prompter.error(QStringLiteral("Reports"), pages.error());
            return;
        }
        show(std::move(*pages), report, dialog.GetReportTitle());
    }
}

void ReportsMenu::PrintSingleReport(QChar kind, int recordId, const QString &user)
{
    auto reports = m_dm.singleReports(kind);
    if (!reports) {
        m_prompter.error(QStringLiteral("Reports"), reports.error());
        return;
    }
    // first() needs at least one entry, so this relies on singleReports failing rather than
    // returning an empty list.
    QDomElement chosen = reports->first();
    if (reports->size() > 1) {
        TSelectSingleReport picker(*reports, m_window);
        if (!m_exec(picker))
            return;
        chosen = picker.SelectedReport();
        // The picker can be accepted with no row selected.
        if (chosen.isNull())
            return;
    }
    auto pages = m_dm.printSingle(chosen, user, recordId);
    if (!pages) {
        m_prompter.error(QStringLiteral("Reports"), pages.error());
        return;
    }
    show(std::move(*pages), chosen, chosen.attribute(QStringLiteral("title")));
}

} // namespace kv::client::reports
