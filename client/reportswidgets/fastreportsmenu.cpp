/*
 * Fills the Reports menu from a report store and turns each click into a shown report. BuildMenu
 * stores the report's position in m_engine.reports() in each menu item, and a click passes that
 * position to RunMenuReport; PrintSingleReport starts from a record kind and id instead. Both load
 * an engine and hand the result to show, which prepares the pages and gives them to m_output.
 * Errors end up in m_prompter, and the two dialogs go through replaceable functions.
 */
#include "fastreportsmenu.h"

#include <client/reports/reportsmenu.h>
#include <prompter/prompter.h>

#include <reportpreview/getrptparamsdlg.h>

#include <QAction>
#include <QCheckBox>
#include <QDomDocument>
#include <QMenu>

namespace kv::client::reports {

FastReportsMenu::FastReportsMenu(kv::reports::TFastReportsEngine &engine, prompt::Prompter &prompter, ReportOutput output,
                                 QWidget *window)
    : QObject(window), m_engine(engine), m_prompter(prompter), m_output(std::move(output)), m_window(window),
      m_exec([](QDialog &d) { return d.exec() == QDialog::Accepted; })
{
    // The picker of single-record reports: "Please select a report".
    m_picker = [this](const QStringList &choices) {
        // The captions are wrapped in report elements because TSelectSingleReport takes
        // QDomElement entries; the chosen name is then turned back into a position in choices.
        QDomDocument doc;
        QList<QDomElement> entries;
        for (const QString &c : choices) {
            QDomElement e = doc.createElement(QStringLiteral("report"));
            e.setAttribute(QStringLiteral("name"), c);
            entries << e;
        }
        TSelectSingleReport picker(entries, m_window);
        if (picker.exec() != QDialog::Accepted)
            return -1;
        const QDomElement chosen = picker.SelectedReport();
        return chosen.isNull() ? -1 : int(choices.indexOf(chosen.attribute(QStringLiteral("name"))));
    };
}

// Can be called repeatedly: it strips what an earlier call added, then builds again. A menu of A,
// separator, X, separator, Configure is first cut down to separator, X, separator, so entries
// between the separators survive.
void FastReportsMenu::BuildMenu(QMenu *menu, bool isSupervisor)
{
    QList<QAction *> actions = menu->actions();
    while (!actions.isEmpty() && !actions.first()->isSeparator())
        menu->removeAction(actions.takeFirst());
    while (!actions.isEmpty() && !actions.last()->isSeparator())
        menu->removeAction(actions.takeLast());
    // Read after the removal, when the first action left is the separator. It is null for a menu
    // without one, and insertAction with null appends.
    QAction *firstSeparator = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    for (int index : m_engine.menuReports(isSupervisor)) {
        auto *action = new QAction(m_engine.reports().at(index).caption, menu);
        action->setObjectName(QStringLiteral("kvReportItem"));
        action->setData(index);
        menu->insertAction(firstSeparator, action);
        // Qt drops the connection when either the action or this object is destroyed, so the
        // captured pointer is not used afterwards.
        connect(action, &QAction::triggered, this, [this, index] { RunMenuReport(index); });
    }
    if (isSupervisor) {
        auto *configure = new QAction(QStringLiteral("Configure"), menu);
        configure->setObjectName(QStringLiteral("kvReportItem"));
        menu->addAction(configure);
        connect(configure, &QAction::triggered, this, [this] {
            m_prompter.information(QStringLiteral("Reports"), kv::reports::TFastReportsEngine::configureDisabledText());
        });
    }
}

// Takes the load result unopened, so both callers can pass a failed load straight in and have it
// reported here. Loading, preparing and output are checked in that order, and the first failure
// ends the run.
void FastReportsMenu::show(Result<std::unique_ptr<report::ReportEngine>> engine, const QString &title)
{
    if (!engine) {
        m_prompter.error(QStringLiteral("Reports"), engine.error());
        return;
    }
    auto pages = (*engine)->prepare();
    if (!pages) {
        m_prompter.error(QStringLiteral("Reports"), pages.error());
        return;
    }
    report::PdfInfo info;
    info.title = title;
    if (auto shown = m_output(std::move(*pages), info, true); !shown)
        m_prompter.error(QStringLiteral("Reports"), shown.error());
}

void FastReportsMenu::RunMenuReport(int index)
{
    // The index comes from outside, and at() requires a valid position.
    if (index < 0 || index >= m_engine.reports().size())
        return;
    // "Specify Report Parameters" without parameter rows and without its
    // default box: OK runs the report (again after each preview), Cancel ends.
    for (;;) {
        kv::reports::TGetRptParamsDlg dialog{kv::reports::ReportParamsModel(), m_window};
        if (auto rendered = dialog.RenderParams(QDomElement()); !rendered) {
            m_prompter.error(QStringLiteral("Reports"), rendered.error());
            return;
        }
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
            box->hide();
        if (!m_exec(dialog))
            return;
        // A failed run is reported by show and does not leave the loop, so the dialog comes back
        // after an error too.
        show(m_engine.loadStoreReport(index), m_engine.reports().at(index).title);
    }
}

void FastReportsMenu::PrintSingleReport(QChar kind, int recordId)
{
    const QList<int> fitting = m_engine.singleReports(kind.toUpper());
    if (fitting.isEmpty()) {
        m_prompter.error(QStringLiteral("Reports"), kv::reports::TFastReportsEngine::noSingleReportsText());
        return;
    }
    // Chosen is a position in fitting, not a report index. With fitting 4 and 7, picking the
    // second caption gives 1, and fitting.at(1) gives report 7. A single match keeps 0 and runs
    // without asking.
    int chosen = 0;
    if (fitting.size() > 1) {
        QStringList captions;
        for (int i : fitting)
            captions << m_engine.reports().at(i).caption;
        chosen = m_picker(captions);
        if (chosen < 0 || chosen >= fitting.size())
            return;
    }
    const int index = fitting.at(chosen);
    show(m_engine.loadSingleReport(index, recordId), m_engine.reports().at(index).title);
}

} // namespace kv::client::reports
