#pragma once
// The Reports menu over the report store (used when there is no report
// catalogue): the store's menu reports ("G") above the menu's first
// separator, private ones for supervisors only, and "Configure" last for
// supervisors; single-record printouts pick among the store's reports of
// the record's kind and run the chosen one with RecordId.
#include <reportstore/reportsengine.h>
#include <client/reports/reportsinternal.h>

#include <QObject>

#include <functional>

class QDialog;
class QMenu;
class QWidget;

namespace kv::prompt {
class Prompter;
}

namespace kv::client::reports {

class FastReportsMenu : public QObject {
    Q_OBJECT
public:
    // `engine` (loaded, available) is not owned; `output` shows the pages.
    FastReportsMenu(kv::reports::TFastReportsEngine &engine, prompt::Prompter &prompter, ReportOutput output, QWidget *window);

    void BuildMenu(QMenu *menu, bool isSupervisor);
    void RunMenuReport(int index);
    void PrintSingleReport(QChar kind, int recordId);

    // Decides whether the parameters dialog is confirmed (tests answer it);
    // a menu report runs again after each OK until Cancel.
    void setDialogRunner(std::function<bool(QDialog &)> runner) { m_exec = std::move(runner); }
    // Decides the report picker when several reports fit (tests answer it):
    // the index into `choices`, or -1 for Cancel.
    void setPicker(std::function<int(const QStringList &choices)> picker) { m_picker = std::move(picker); }

private:
    void show(Result<std::unique_ptr<report::ReportEngine>> engine, const QString &title);

    kv::reports::TFastReportsEngine &m_engine;
    prompt::Prompter &m_prompter;
    ReportOutput m_output;
    QWidget *m_window;
    std::function<int(const QStringList &)> m_picker;
    std::function<bool(QDialog &)> m_exec;
};

} // namespace kv::client::reports
