#pragma once

// TMainForm: the client's main window. Its creation runs the start-up of
// MainFormStartup and shows the result: the tabs the user may see, the status
// line, the actions and menus by the user's rights. Its pages are created on
// their first activation and refreshed at each; the 30-second timer counts
// the operator's open work into the tab captions and checks the alerts. It
// answers the interfaces the rest of the client asks it for (relink, tab
// counts, bulletin-board state) and starts the suite's other programs.

#include "mainformactions.h"
#include "pagetabbar.h"

#include <client/shell/start/alerts.h>
#include <client/shell/start/mainformstartup.h>
#include <client/shell/start/mainservices.h>
#include <client/shell/start/programstarter.h>
#include <client/shell/start/techsupport.h>

#include <fs/storedpath.h>
#include <launcher/launcher.h>

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace kv {
class IKelvaroSettings;
}
namespace kv::maindata {
class TMainData;
}
namespace kv::ticket {
class TicketOffice;
}
namespace kv::registry {
class Registry;
}
namespace kv::boards {
class BoardMenu;
}
namespace kv::reports {
class TFastReportsEngine;
}
namespace kv::client::reports {
class TKvReportsDm;
class ReportsMenu;
class FastReportsMenu;
}

namespace kv::client {

class TSplashForm;

// What the window receives besides the start-up: all borrowed, all optional
// (a window without a launcher starts nothing, without a prompter shows nothing).
struct MainWindowContext {
    prompt::Prompter *prompter = nullptr;
    launch::Launcher *launcher = nullptr;
    IFrameworkEvents *frameworkEvents = nullptr;
    ICMLinks *cmLinks = nullptr;
    const ticket::TicketOffice *tickets = nullptr;
    const registry::Registry *registry = nullptr; // the outside report engines; none: no report catalogue menu
    registry::Registry *formStates = nullptr; // where windows keep their place between openings; none: they do not
    QString reportExchangeFolder; // the user's parameter files; empty: <local data>/KVREPORTS
    QString programFolder;
    QString programVersion;
    QString runtimeFolder; // where running programs hold their locks; empty: the user's
    fs::StoredPathMapper pathMapper; // the installation's rules for stored folders (the outbox)
    std::function<QDateTime()> clock; // empty: now
    // The problem description of the support report; empty: the "Problem Details" dialog.
    std::function<std::optional<QString>()> askProblem;
    // The tasks page's task window: a new task (assignee, then the task
    // window; true when saved), a task without inquiry (true when saved), and
    // the assignee picker (the NOPERID chosen). None: the commands stay off.
    std::function<bool()> newTask;
    std::function<bool(int taskId)> editTask;
    std::function<std::optional<QString>(int taskId)> referTask;
};

class TMainForm : public QMainWindow, public IInquiryRelink, public IMainTabCounts, public IBulletinBoardState {
    Q_OBJECT
public:
    TMainForm(MainFormStartup &startup, maindata::TMainData &mainData, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Before FormCreate.
    void setContext(MainWindowContext context);
    // The form of a page, made inside `container` at the page's first
    // activation; it should answer IPageForm. Pages without a factory show
    // their seam.
    using PageFactory = std::function<QWidget *(QWidget *container)>;
    void setPageFactory(Page page, PageFactory factory);

    TPageControl *pgMain = nullptr;
    QLabel *lbl_UserInfo = nullptr;
    QLabel *AlertPane = nullptr;
    QTimer *tmrRefreshTabs = nullptr;
    // The tool-bar button of the user's bulletin boards and its drop-down.
    QToolButton *btnBulletinBoard = nullptr;
    QMenu *mnuBulletinBoard = nullptr;

    TMainFormActions &actions() { return *m_actions; }
    QWidget *page(Page page) const { return m_pages[size_t(page)]; }
    // The page's form once its tab was activated; empty before.
    QWidget *pageForm(Page page) const { return m_forms[size_t(page)]; }
    int tabIndex(Page page) const;
    bool isTabVisible(Page page) const;
    QString tabCaption(Page page) const;
    QColor tabColour(Page page) const;
    MainFormStartup::Outcome outcome() const { return m_outcome; }
    // The "Current" tab's page (empty until start-up creates it).
    QWidget *currentQueueForm() const { return m_forms[size_t(Page::Current)]; }

    int alertFlags() const { return m_alerts ? m_alerts->flags() : 0; }
    bool alertBlinking() const;

    // The published operations.
    void NewInquiryForContact(const QByteArray &contactId);
    void OpenInquiryByNumber(const QString &InqNo);
    void OpenTask(int TaskId);
    bool GetUser(std::shared_ptr<data::IUSERS> &user) const;
    bool GetSettings(IKelvaroSettings *&settings) const;
    void BuildLaunchMenu();
    // The bulletin-board menu's click by the item's tag: -1 configures the
    // boards, 0 is no board, any other value opens that board.
    void BulletinBoardClick(int tag);

    // IInquiryRelink, IMainTabCounts, IBulletinBoardState.
    void RelinkInquiry(int InquiryId) override;
    void RefreshCurrentCount() override;
    void RefreshEmailCount() override;
    void RefreshTasksCount() override;
    int RefreshBulletinBoards() override;

    ProgramStarter &programs();
    // The catalogue's Reports menu once the catalogue was found at start; empty otherwise.
    reports::ReportsMenu *reportsMenu() const { return m_reportsMenu; }
    // A single-record printout ("I" inquiry, "R" return, "B" known issue)
    // through the report catalogue; false when there is no catalogue.
    bool PrintSingleReport(QChar kind, int recordId);
    AboutController &about();

    // The focused inquiry of the active Current or History page; -1 for none.
    int selectedInquiryId() const;

public Q_SLOTS:
    // The creation sequence; returns through outcome().
    void FormCreate();
    // False when the start failed: the initialisation-error box was shown and
    // the program must end.
    bool FormShow();
    void FormDestroy();
    void act_ExitExecute();
    void act_AboutExecute();
    // New Inquiry (Ctrl+N) and Open (Ctrl+O, a double-click or Return on a queue row).
    void act_NewInquiryExecute();
    void act_OpenInquiryExecute();
    void actPrintExecute();
    void page_QueueChange();
    void tmrRefreshTabsTimer();
    void AlertPaneClick();
    // Enables the inquiry actions from the focused row of the page shown;
    // runs whenever the application goes idle.
    void actlst_MainUpdate();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createCurrentQueueForm();
    // The current queue, history and tasks pages; empty for other pages.
    QWidget *queuePage(Page page, QWidget *container);
    void applyState();
    QWidget *ensurePageForm(Page page);
    void runCheckAlerts();
    void showAlertState();
    void blink();
    QString operId() const;
    // The SQL mode of the main data's connection.
    db::SqlMode sqlMode() const;
    // Runs a step; an error is shown as the application's exception reporting would.
    void guarded(const std::function<void()> &body);
    MainFormServices services();
    void wirePrograms();
    void loadReports();
    // Without a report catalogue: the report store's menu when the store is there.
    void loadReportStore(bool supervisor);
    // "Print Inquiry" for one inquiry (the reports of kind "I").
    void showInquiryReports(int inquiryId);
    // mainformboards.cpp: the bulletin-board button and the Launch menu.
    void createBulletinBoardButton();
    void buildBulletinBoardMenu();
    void showBoardItems();
    void launchItemClick(const QString &command, const QString &parameters);
    void editLaunchList(bool links);

    MainFormStartup &m_startup;
    maindata::TMainData &m_mainData;
    MainWindowContext m_context;
    TMainFormActions *m_actions = nullptr;
    std::array<QWidget *, kPageCount> m_pages{};
    std::array<QPointer<QWidget>, kPageCount> m_forms{};
    std::array<PageFactory, kPageCount> m_factories{};
    std::unique_ptr<TSplashForm> m_splash;
    std::unique_ptr<AlertMonitor> m_alerts;
    std::unique_ptr<ProgramStarter> m_programs;
    std::unique_ptr<AboutController> m_about;
    std::unique_ptr<reports::TKvReportsDm> m_reportsDm;
    reports::ReportsMenu *m_reportsMenu = nullptr;
    std::unique_ptr<kv::reports::TFastReportsEngine> m_reportStore;
    reports::FastReportsMenu *m_storeMenu = nullptr;
    std::unique_ptr<boards::BoardMenu> m_boardMenu;
    QTimer *m_blink = nullptr;
    bool m_blinkRed = true;
    MainFormStartup::Outcome m_outcome = MainFormStartup::Outcome::Failed;
    bool m_destroyed = false;
    // The current queue was made (and read) by this start-up and not shown
    // since: the start-up's own page change shows that reading as it is.
    bool m_queueJustRead = false;
};

} // namespace kv::client
