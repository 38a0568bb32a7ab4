#pragma once

// TfrmMainMyKelvaroInternal: the "My Kelvaro" page of the main window, a
// thin window over Dashboard: the header with greeting and date, the left
// column of counts, notepad, users online and boards, the reminders and the
// eight sections in the centre, and the two pie charts at the right.

#include <mainform/pageseams.h>
#include <client/mykelvaro/dashboard.h>
#include <client/mykelvaro/stickynotes.h>

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QTimer;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace kv::prompt {
class Prompter;
}

namespace kv::mykelvaro {

class SectionRowsModel;

class PieChartView;
class TGdiPieChartLegendFrame;
class TfrmStickyNote;

struct MyKelvaroPageServices {
    DashboardServices dashboard;
    prompt::Prompter *prompter = nullptr; // required
    std::function<void(const QString &inqNo)> openInquiry;
    std::function<void(const QString &tipId)> openHotTip;
    std::function<void(int bbsId)> openBoard;
    // Starts a link or launch-pad item; empty: the items are shown disabled.
    std::function<void(const QString &target, const QString &parameters)> launch;
    // The list editor of the links or of the launch pad; empty: no "edit".
    std::function<void()> editLinks;
    std::function<void()> editLaunchpad;
    // The users on line, by department ("list" of Users Online); empty: no "list".
    std::function<void()> showUsers;
    // Starts the configuration program on the page's settings; empty: no "Configure".
    std::function<void()> configure;
    bool supervisor = false;
    bool requireAdminToAssignNotes = true;
    bool requireAdminToChangeNotes = true;
    StickySettings noteSettings;
};

class TfrmMainMyKelvaroInternal : public QWidget, public client::IPageForm {
    Q_OBJECT
public:
    TfrmMainMyKelvaroInternal(MyKelvaroPageServices services, QWidget *parent = nullptr);
    ~TfrmMainMyKelvaroInternal() override;

    // The refresh runs one statement per turn of the event loop, so that
    // typing elsewhere goes on while the page fills.
    void activatePage() override { startRefresh(); }
    // The whole refresh at once.
    void RefreshPage();
    void startRefresh();
    // Runs the next part of a refresh; false when none is left.
    bool step();
    bool refreshing() const { return !m_steps.empty(); }
    Dashboard &dashboard() { return *m_dashboard; }
    StickyNotes &stickyNotes() { return *m_sticky; }

    // What the buttons do, for the page and for tests.
    bool addReminder();
    void editReminder(int id);
    void manageReminders();
    void toggleSection(int tag);
    void toggleView();
    // A click on the first cell of a section's row.
    void openRow(const SectionDef &section, int row);
    TfrmStickyNote *addStickyNote();

    QLabel *lblGreeting = nullptr;
    QLabel *lblDate = nullptr;
    QLabel *lblStamp = nullptr;
    QLabel *lblReminders = nullptr;
    QLabel *lblWait = nullptr; // "Please Wait ... Calculating Data"
    QToolButton *btnAddReminder = nullptr;
    QToolButton *btnManageReminders = nullptr;
    QToolButton *btnNewNote = nullptr;
    QWidget *pnlReminders = nullptr;
    PieChartView *chart1 = nullptr;
    PieChartView *chart2 = nullptr;
    TGdiPieChartLegendFrame *legend1 = nullptr;
    TGdiPieChartLegendFrame *legend2 = nullptr;
    QToolButton *btnViewSwitch = nullptr;
    QToolButton *btnShowUsers = nullptr;
    std::map<QString, QLabel *> counts; // by object name ("lblMyCurrent", ...)
    QTableView *sectionTable(const QString &frameName) const;
    QToolButton *sectionButton(const QString &frameName) const;

private:
    QWidget *buildLeft();
    QWidget *buildCentre();
    QWidget *buildRight();
    void buildSteps();
    void FillLeftColumn(); // all but the counts
    void FillCentre();
    void FillRightGraphs();
    void fillSection(const SectionDef &s);
    // Rows of this kind open in their window when clicked.
    bool opens(RowKind kind) const;

    MyKelvaroPageServices m_services;
    std::unique_ptr<Dashboard> m_dashboard;
    std::unique_ptr<StickyNotes> m_sticky;
    std::map<QString, QWidget *> m_sectionPanels;
    std::map<QString, QToolButton *> m_sectionButtons;
    std::map<QString, QTableView *> m_sectionTables;
    std::map<QString, SectionRowsModel *> m_sectionRows;
    QVBoxLayout *m_reminderCards = nullptr;
    QWidget *m_deptStats = nullptr;
    QWidget *m_allStats = nullptr;
    QLabel *m_notepadLine = nullptr;
    QVBoxLayout *m_boards = nullptr;
    QVBoxLayout *m_links = nullptr;
    QVBoxLayout *m_launchpad = nullptr;
    QWidget *m_linksPanel = nullptr;
    QWidget *m_launchpadPanel = nullptr;
    void fillLinkPanel(bool links);
    QWidget *m_boardsPanel = nullptr;
    QLabel *m_chart1Header = nullptr;
    QLabel *m_chart2Header = nullptr;
    std::vector<QPointer<TfrmStickyNote>> m_notes;
    bool m_notesShown = false;
    bool m_chartsDrawn = false;
    std::deque<std::function<void()>> m_steps;
    QTimer *m_stepTimer = nullptr;
};

// The page inside `parent`; raises (kv::Exception) when the page's data cannot be read.
TfrmMainMyKelvaroInternal *createMyKelvaroPage(MyKelvaroPageServices services, QWidget *parent);

} // namespace kv::mykelvaro
