#pragma once

#include "kvreportsdm.h"

#include <QDialog>
#include <QObject>

#include <functional>

class QListView;
class QMenu;

namespace kv::prompt {
class Prompter;
}

namespace kv::client::reports {

// "Please select a report": picks one of several single-record reports.
class TSelectSingleReport : public QDialog {
    Q_OBJECT
public:
    TSelectSingleReport(const QList<QDomElement> &reports, QWidget *parent = nullptr);
    // The chosen report; a null element when none is selected.
    QDomElement SelectedReport() const;
    QListView *list() const { return m_list; }

private:
    QList<QDomElement> m_reports;
    QListView *m_list = nullptr;
};

// The Reports menu of the main window: the catalogue's reports above the
// menu's first separator, "Configure" below its last one for supervisors.
// A click asks for the parameters (again after each run, until Cancel) and
// shows the report in a preview window or hands it to its outside program.
class ReportsMenu : public QObject {
    Q_OBJECT
public:
    ReportsMenu(TKvReportsDm &dm, prompt::Prompter &prompter, QWidget *window);

    // Rebuilds the report items of `menu`; the menu needs a separator.
    [[nodiscard]] Result<void> BuildMenu(QMenu *menu, bool isSupervisor);
    // Runs the report behind a menu item (its node index) through the parameters dialog.
    void RunMenuReport(int node);
    // Single-record printout: picks a report when there are several and previews it.
    void PrintSingleReport(QChar kind, int recordId, const QString &user);

    // What "Configure" does: start the report manager and wait for it. The
    // menu is rebuilt afterwards.
    void setConfigureHandler(std::function<void()> handler) { m_configure = std::move(handler); }
    // Decides whether the parameters dialog is shown again (tests answer it).
    void setDialogRunner(std::function<bool(QDialog &)> runner) { m_exec = std::move(runner); }

private:
    void show(std::optional<report::PageModel> pages, const QDomElement &report, const QString &title);

    TKvReportsDm &m_dm;
    prompt::Prompter &m_prompter;
    QWidget *m_window;
    std::function<void()> m_configure;
    std::function<bool(QDialog &)> m_exec;
};

} // namespace kv::client::reports
