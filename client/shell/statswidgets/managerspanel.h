#pragma once

// "Today's Inquiry Statistics": the counts per operator or department as a
// table with bars, reloaded by Refresh, Ctrl+R, F5, the mode buttons and
// the dates; printed through the report preview.

#include <stats/statsmodel.h>

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace kv::prompt {
class Prompter;
}

namespace kv::stats {

class TfrmManagersPanel2 : public QDialog {
    Q_OBJECT
public:
    TfrmManagersPanel2(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter, std::function<QDateTime()> clock = {},
                       FormatSettings formats = FormatSettings::system(), QWidget *parent = nullptr);

    // Creates the window over today, loads the users and shows it modally.
    static void ShowManagerStatistics(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter, QWidget *parent,
                                      std::function<QDateTime()> clock = {}, FormatSettings formats = FormatSettings::system());

    StatsModel &model() { return m_model; }
    QTreeView *vstStats() const { return m_tree; }
    QRadioButton *rbUsers() const { return m_users; }
    QRadioButton *rbDepartments() const { return m_departments; }
    QDateEdit *edFromDate() const { return m_from; }
    QDateEdit *edToDate() const { return m_to; }
    QPushButton *btnRefresh() const { return m_refresh; }
    QPushButton *btnPrint() const { return m_print; }
    QLabel *lblStarted() const { return m_lblStarted; }
    QLabel *lblFinished() const { return m_lblFinished; }
    int loads() const { return m_loads; }

    // Loads the mode of the checked button; errors are shown.
    void reload();
    // Prepares the report and shows it in the preview window.
    void print();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void datesChanged();
    void showDates();

    prompt::Prompter &m_prompter;
    StatsModel m_model;
    bool m_loading = true;
    int m_loads = 0;
    QRadioButton *m_users;
    QRadioButton *m_departments;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QPushButton *m_refresh;
    QTreeView *m_tree;
    QLabel *m_lblStarted;
    QLabel *m_lblFinished;
    QPushButton *m_print;
    QPushButton *m_close;
};

} // namespace kv::stats
