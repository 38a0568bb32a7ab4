// The main window with real widgets over a demo help desk: pages made on
// their first activation, counted tab captions and the overdue colour
// following the rows at each timer tick, the alert pane and its alerts window,
// the programs started from the menus, the interfaces it answers; and the
// alerts window, the about box and the dialogs' base form on their own.

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/about.h>
#include <mainform/alarmdialog.h>
#include <mainform/kelvarobase.h>
#include <mainform/mainform.h>
#include <mainform/pageseams.h>
#include <queueswidgets/currentqueueform.h>
#include <queueswidgets/historyqueueform.h>
#include <gridwidgets/gridview.h>

#include <db/connection.h>
#include <launcher/recordinglauncher.h>
#include <ticket/ticket.h>
#include <ticketfixture.h>
#include <maindata/globaldata.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

// A failed query is reported and gives -1, which no COUNT can return, so a comparison with a
// caption fails as well.
int count(kv::db::Connection &c, const QString &sql)
{
    auto v = c.scalar(sql);
    EXPECT_TRUE(v.ok()) << (v.ok() ? std::string() : v.error().toStdString());
    return v.ok() ? v->toInt() : -1;
}

// The caption a tab should show: "Current" with 3 becomes "Current (3)", and with 0 it stays
// "Current", without brackets.
QString counted(const QString &caption, int n) { return n ? QStringLiteral("%1 (%2)").arg(caption).arg(n) : caption; }

class MainWindowTest : public ::testing::TestWithParam<Engine> {};

// One long scenario in which the rows, captions and alerts left by one step are where the next one
// starts, so the steps cannot be reordered freely.
TEST_P(MainWindowTest, CaptionsPagesAlertsAndProgramsFollowTheHelpDesk)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    // Changes go through a second connection, so the window can learn of them only by reading the
    // database again.
    auto other = server->connect(); // another workstation
    ASSERT_TRUE(other.ok());
    kv::db::Connection &db = **other;
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    // If the start fails, the messages the user would have seen are printed as the reason.
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    TMainForm *form = client.program->mainForm();

    // The captions count the operator's own open work from the start.
    const QString current = QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0");
    const QString mail = QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX");
    const QString tasks = QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE NOPERID = 'TBAKER' AND COMPLETE = 0");
    // Expected numbers are counted in the database rather than written down, so the test does not
    // depend on how much work the demo data holds.
    EXPECT_EQ(form->tabCaption(Page::Current), counted(QStringLiteral("Current"), count(db, current)));
    // The operator may not have this tab, so its caption is compared only when it is visible.
    if (form->isTabVisible(Page::Email)) {
        EXPECT_EQ(form->tabCaption(Page::Email), counted(QStringLiteral("E-Mail"), count(db, mail)));
    }

    // Another workstation adds an inquiry and tasks, one of them overdue: the next tick shows it.
    auto inq = db.insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                         {{QStringLiteral("INQNO"), QStringLiteral("T-1")},
                          {QStringLiteral("NOPER"), QStringLiteral("TBAKER")},
                          {QStringLiteral("FINISHED"), false}});
    ASSERT_TRUE(inq.ok()) << inq.error().toStdString();
    // Takes the due dates off the demo tasks, so that exactly one task is overdue after the
    // inserts below.
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE TASKS SET DueDate = NULL WHERE NOPERID = 'TBAKER'")).ok());
    // One task was due two days ago and one is due in three days: both raise the first number of
    // the caption, but only the first raises the second.
    for (int days : {-2, 3}) {
        auto t = db.insert(QStringLiteral("TASKS"), QStringLiteral("TASKS_ID"),
                           {{QStringLiteral("NOPERID"), QStringLiteral("TBAKER")},
                            {QStringLiteral("COMPLETE"), false},
                            {QStringLiteral("INQUIRY_ID"), *inq},
                            {QStringLiteral("DueDate"), QDateTime::currentDateTime().addDays(days)}});
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
    }
    // Calls the timer's slot directly, so the test does not have to wait for a tick.
    form->tmrRefreshTabsTimer();
    EXPECT_EQ(form->tabCaption(Page::Current), counted(QStringLiteral("Current"), count(db, current)));
    ASSERT_TRUE(form->isTabVisible(Page::Tasks));
    // The caption holds open tasks, a slash and overdue ones: with six open it reads "Tasks
    // (6/1)".
    EXPECT_EQ(form->tabCaption(Page::Tasks), QStringLiteral("Tasks (%1/1)").arg(count(db, tasks)));
    EXPECT_EQ(form->tabColour(Page::Tasks), QColor(255, 217, 217));
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE TASKS SET COMPLETE = 1 WHERE NOPERID = 'TBAKER'")).ok());
    // With no open task left, the brackets go and the tab loses its colour, seen as an invalid
    // QColor. No timer tick is needed for this.
    form->RefreshTasksCount(); // what the tasks page calls after its own refresh
    EXPECT_EQ(form->tabCaption(Page::Tasks), QStringLiteral("Tasks"));
    EXPECT_FALSE(form->tabColour(Page::Tasks).isValid());

    // A hidden tab keeps its caption whatever the timer counts.
    form->pgMain->setTabVisible(form->tabIndex(Page::Email), false);
    // Kept before the new mail is added. That row raises the number of mails, so an unchanged
    // caption shows that the tick passed over the hidden tab.
    const QString hiddenCaption = form->tabCaption(Page::Email);
    ASSERT_TRUE(
        db.insert(QStringLiteral("EMAILINBOX"), QStringLiteral("EMAILINBOX_ID"), {{QStringLiteral("SUBJECT"), QStringLiteral("new")}}).ok());
    form->tmrRefreshTabsTimer();
    EXPECT_EQ(form->tabCaption(Page::Email), hiddenCaption);

    // Pages: made at the first activation, refreshed at each.
    ASSERT_TRUE(form->isTabVisible(Page::History));
    // No form exists yet: a page costs nothing until its tab is first opened.
    EXPECT_EQ(form->pageForm(Page::History), nullptr);
    // tabIndex() turns the page into its position in the tab widget. Changing the current tab is
    // what makes and refreshes the form.
    form->pgMain->setCurrentIndex(form->tabIndex(Page::History));
    auto *history = qobject_cast<kv::queueswidgets::TfrmMainQueueHistory *>(form->pageForm(Page::History));
    ASSERT_NE(history, nullptr);
    const QString firstSql = history->page().lastSql();
    EXPECT_FALSE(firstSql.isEmpty()); // refreshed at its first activation
    // Leaving the tab is necessary, since setting the index that is already current would send no
    // signal and refresh nothing.
    form->pgMain->setCurrentIndex(form->tabIndex(Page::Tasks));
    EXPECT_NE(form->pageForm(Page::Tasks), nullptr);
    // Moves the period by a day so that the next refresh has to build another statement. With the
    // same date the SQL would be equal and could not prove a refresh.
    history->dteFromDate->setDate(history->dteFromDate->date().addDays(-1));
    form->pgMain->setCurrentIndex(form->tabIndex(Page::History));
    // The same object comes back: a page is made once and kept, along with what the user entered
    // in it.
    EXPECT_EQ(form->pageForm(Page::History), history);
    EXPECT_NE(history->page().lastSql(), firstSql); // and again at the next
    // Override cursors are stacked in Qt, and one left behind by a refresh would cover the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The inquiry actions follow the focused row of the page shown.
    form->pgMain->setCurrentIndex(form->tabIndex(Page::Current));
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // The inquiry added above for TBAKER makes sure that there is a row to focus.
    ASSERT_GT(queue->page().grid().RecordCount(), 0);
    queue->vstCurrent->setCurrentIndex(queue->vstCurrent->model()->index(0, 0));
    // The enabled state is worked out in this call, so it has to follow each change of row or
    // page.
    form->actlst_MainUpdate();
    EXPECT_TRUE(form->actions().action(QStringLiteral("act_OpenInquiry"))->isEnabled());
    EXPECT_TRUE(form->actions().action(QStringLiteral("P&hone Line"))->isEnabled());
    form->pgMain->setCurrentIndex(form->tabIndex(Page::History));
    history->vstHistory->setCurrentIndex({}); // no focused row on the page shown
    form->actlst_MainUpdate();
    // The current queue still has its focused row, so these actions can be off only because the
    // page shown decides.
    EXPECT_FALSE(form->actions().action(QStringLiteral("act_OpenInquiry"))->isEnabled());
    EXPECT_FALSE(form->actions().action(QStringLiteral("act_Refer"))->isEnabled());

    // The alert pane: the scheduler's INI file without its lock holder.
    EXPECT_EQ(form->alertFlags(), 0);
    EXPECT_TRUE(form->AlertPane->text().isEmpty());
    // No timer stands ready to close a window here, so a modal one would stop the test.
    form->AlertPaneClick(); // nothing to show: no window
    // An empty file is enough for the alert: it counts that the file exists while nobody holds the
    // scheduler's lock.
    QFile ini(server->serverFolder() + QStringLiteral("/KVSCHEDULER.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    form->tmrRefreshTabsTimer();
    EXPECT_EQ(form->alertFlags(), int(alertScheduler));
    EXPECT_EQ(form->AlertPane->text(), QStringLiteral("ALERT"));
    EXPECT_TRUE(form->alertBlinking());
    // Both start with values that fail the checks below, so the test does not pass if no alerts
    // window was found.
    QString shownTitle;
    bool navigation = true;
    // Queued before the click, because the click returns only when the modal window is closed. The
    // lambda runs inside that window's loop, notes what it shows and closes it.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TAlarmDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shownTitle = dialog->lblTitle->text();
        navigation = dialog->btnNext->isVisible();
        dialog->accept();
    });
    QTest::mouseClick(form->AlertPane, Qt::LeftButton);
    EXPECT_EQ(shownTitle, alerttexts::schedulerTitle());
    // A single alert needs no paging, so the Next button is hidden.
    EXPECT_FALSE(navigation);
    // Looking at the alerts stops the blinking only. The flag and the caption stay until a tick
    // finds the cause gone.
    EXPECT_FALSE(form->alertBlinking());
    EXPECT_EQ(form->AlertPane->text(), QStringLiteral("ALERT")); // the pane keeps its caption
    // Removing the file ends the condition, and the next tick clears the flag and the pane.
    ASSERT_TRUE(QFile::remove(ini.fileName()));
    form->tmrRefreshTabsTimer();
    EXPECT_EQ(form->alertFlags(), 0);
    EXPECT_TRUE(form->AlertPane->text().isEmpty());

    // Programs from the menus, through the launcher, with a ticket.
    form->actions().action(QStringLiteral("Configuration Utility"))->trigger();
    ASSERT_FALSE(client.launcher.records().isEmpty());
    // Copied, not referenced, because the next launch is appended to the same list and may move
    // its elements.
    const kv::launch::LaunchRecord config = client.launcher.records().constLast();
    EXPECT_TRUE(config.target.endsWith(QStringLiteral("Configuration/KvConfig")));
    // Only the first three arguments are compared as text. The ticket after them is checked by
    // redeeming it.
    EXPECT_EQ(config.arguments.mid(0, 3), (QStringList{QStringLiteral("/KELVARO"), QStringLiteral("TBAKER"), QStringLiteral("--ticket")}));
    // Redeems the ticket as the started program would, in its name and from the same ledger. The
    // result must name the operator who is logged in.
    auto holder = kv::ticket::TicketOffice(kvtest::ticketLedger(client.program->mainData()->Connection()))
                      .redeem(kv::ticket::TicketOffice::ticketArgument(config.arguments), QStringLiteral("KvConfig"));
    ASSERT_TRUE(holder.ok()) << holder.error().toStdString();
    EXPECT_EQ(holder->operId, QStringLiteral("TBAKER"));
    form->actions().action(QStringLiteral("act_WebSite"))->trigger();
    EXPECT_EQ(client.launcher.records().constLast().kind, kv::launch::LaunchRecord::Kind::Url);

    // The interfaces the rest of the client asks for.
    EXPECT_NE(dynamic_cast<IMainTabCounts *>(form), nullptr);
    EXPECT_NE(dynamic_cast<IInquiryRelink *>(form), nullptr);
    auto *boards = dynamic_cast<IBulletinBoardState *>(form);
    ASSERT_NE(boards, nullptr);
    // The call answers with a number, which is 0 here.
    EXPECT_EQ(boards->RefreshBulletinBoards(), 0);
    std::shared_ptr<kv::data::IUSERS> user;
    EXPECT_TRUE(form->GetUser(user));
    // Starts as null so that a call which returns true without filling it is noticed.
    kv::IKelvaroSettings *settings = nullptr;
    EXPECT_TRUE(form->GetSettings(settings));
    EXPECT_NE(settings, nullptr);
}

// The Reports menu comes from the server folder's report catalogue: reports
// whose engine is installed, private ones for supervisors only, "Configure"
// for supervisors; "Configure" waits for the report manager (started with a
// ticket, never a password) and reads the catalogue again afterwards.
TEST_P(MainWindowTest, ReportsMenuComesFromTheCatalogueAndIsReadAgainAfterConfigure)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    const QString folder = server->serverFolder() + QLatin1Char('/');
    // The assertion inside leaves only this lambda: a file that cannot be opened marks the test as
    // failed, but the steps after it still run.
    auto write = [](const QString &path, const QByteArray &text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(text);
    };
    // The opening part is the same for both catalogues. It names two engines, of which "absent"
    // must not bring its report into the menu.
    const QByteArray head = "<kelvaro-reports version=\"1.0\"><engines><engine name=\"standard\"/><engine name=\"absent\"/></engines>"
                            "<main-menu-reports>";
    // One report for each rule: A is open to everybody, B is private and C needs the engine that
    // is not installed. TBAKER must see A alone, the supervisor A and B.
    write(folder + QStringLiteral("KVREPORTS.XML"),
          head + "<report id=\"A\" engine=\"standard\" name=\"Open work\" filename=\"a.xml\" title=\"A\"/>"
                 "<report id=\"B\" engine=\"standard\" name=\"Salaries\" filename=\"b.xml\" title=\"B\" private=\"True\"/>"
                 "<report id=\"C\" engine=\"absent\" name=\"Elsewhere\" filename=\"c.rpt\" title=\"C\"/>"
                 "</main-menu-reports></kelvaro-reports>");
    // The report manager stand-in: records its arguments and changes the catalogue.
    write(folder + QStringLiteral("KVREPORTS.next"),
          head + "<report id=\"D\" engine=\"standard\" name=\"Renamed\" filename=\"a.xml\" title=\"A\"/>"
                 "</main-menu-reports></kelvaro-reports>");
    // The script writes its arguments one per line, pauses and only then replaces the catalogue.
    // Because of the pause, a client that did not wait for the program would read the old
    // catalogue and fail below.
    write(folder + QStringLiteral("KvReports"), "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/args.txt\"\n"
                                                "sleep 0.2\ncp \"$d/KVREPORTS.next\" \"$d/KVREPORTS.XML\"\n");
    // A file written by QFile is not executable by itself, and the client has to start this one.
    QFile::setPermissions(folder + QStringLiteral("KvReports"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Gives the menu as a list of texts with "-" for a separator, so that order and separators are
    // compared too.
    auto menuTexts = [](TMainForm *form) {
        QStringList out;
        for (QAction *a : form->actions().menu(QStringLiteral("Reports"))->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    {
        // The inner block ends this client before the supervisor's is made.
        LoggedInClient client(*server, QStringLiteral("TBAKER"));
        ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_NE(client.program->mainForm()->reportsMenu(), nullptr);
        // The separator stays even when "Configure" is not offered after it.
        EXPECT_EQ(menuTexts(client.program->mainForm()), (QStringList{QStringLiteral("Open work"), QStringLiteral("-")}));
    }
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    TMainForm *form = client.program->mainForm();
    // A supervisor gets the private report and "Configure" as well. The report of the missing
    // engine stays out for her too.
    EXPECT_EQ(menuTexts(form), (QStringList{QStringLiteral("Open work"), QStringLiteral("Salaries"), QStringLiteral("-"),
                                            QStringLiteral("Configure")}));
    // "Configure" is the last entry. trigger() returns after the script has ended and the menu has
    // been rebuilt, so the checks can follow at once.
    form->actions().menu(QStringLiteral("Reports"))->actions().constLast()->trigger();
    EXPECT_TRUE(client.prompter.prompts().isEmpty()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(menuTexts(form), (QStringList{QStringLiteral("Renamed"), QStringLiteral("-"), QStringLiteral("Configure")}));
    QFile args(folder + QStringLiteral("args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The text ends with a line break, and the empty piece after it is dropped. Exactly three
    // arguments remain: operator, switch and ticket.
    const QStringList lines = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("MGRACE"));
    EXPECT_EQ(lines.at(1), QStringLiteral("--ticket"));
    // Arguments can be read in the system's process list, so the password must not be among them.
    for (const QString &line : lines)
        EXPECT_NE(line, server->password());
    kv::ticket::TicketOffice office(kvtest::ticketLedger(client.program->mainData()->Connection()));
    // The ticket is issued for one program and one operator: it is redeemed under the name
    // KvReports and must give MGRACE.
    auto holder = office.redeem(lines.at(2), QStringLiteral("KvReports"));
    ASSERT_TRUE(holder.ok()) << holder.error().toStdString();
    EXPECT_EQ(holder->operId, QStringLiteral("MGRACE"));
}

// A supervisor holds every right, and the commands with a window (or a
// program) behind them are enabled and answered.
TEST(MainWindowCommands, OnlyCommandsThatDoSomethingAreEnabled)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    TMainForm *form = client.program->mainForm();
    // An unknown name is reported and counts as not enabled, so a misspelt or renamed action fails
    // here instead of following a null pointer.
    auto enabled = [form](const char *name) {
        QAction *a = form->actions().action(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    };
    for (const char *name : {"act_Mail", "act_NewInquiry", "act_Goto", "act_Lookup", "act_Search", "actStats", "act_Exit", "act_About",
                             "Configuration Utility", "act_HotTips", "act_HotTipsAdmin", "Hot Tips Maintenance", "act_Links"}) {
        EXPECT_TRUE(enabled(name)) << name;
        // Being enabled is not enough: a handler must be registered too, or the command could be
        // clicked and nothing would happen.
        EXPECT_TRUE(form->actions().answered(QLatin1String(name))) << name;
    }
    // The toolbar shows the same actions.
    auto *toolBar = form->findChild<QToolBar *>(QStringLiteral("tbMain"));
    ASSERT_NE(toolBar, nullptr);
    for (QAction *a : toolBar->actions()) {
        if (a->objectName() == QLatin1String("act_Mail") || a->objectName() == QLatin1String("act_Search") || a->objectName() == QLatin1String("actStats"))
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    // The current queue's row menu: its items that run a main-window command
    // follow whether that command does something.
    form->pgMain->setCurrentIndex(form->tabIndex(Page::Current));
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    ASSERT_GT(queue->page().grid().RecordCount(), 0);
    queue->vstCurrent->setCurrentIndex(queue->vstCurrent->model()->index(0, 0));
    // Called as if the menu were opening. It sets the items for the focused row, so the row has to
    // be chosen first.
    queue->pop_CurrentInquiriesPopup();
    EXPECT_TRUE(queue->menuItem(QStringLiteral("Links1"))->isEnabled()) << "the links command is answered";
    EXPECT_TRUE(queue->menuItem(QStringLiteral("Pr1"))->isEnabled());
    EXPECT_TRUE(queue->menuItem(QStringLiteral("GotoInquiry1"))->isEnabled());

    // A command that lands later is enabled as its handler arrives.
    bool mailed = false;
    // From here on the trigger reaches this handler, and no window opens. The flag proves the
    // call.
    form->actions().onTrigger(QStringLiteral("act_Mail"), [&mailed] { mailed = true; });
    EXPECT_TRUE(enabled("act_Mail"));
    form->actions().action(QStringLiteral("act_Mail"))->trigger();
    EXPECT_TRUE(mailed);
    EXPECT_TRUE(client.prompter.prompts().isEmpty()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
}

// Only the window's own suite runs on both engines. The tests around it use SQLite or no database
// and run once.
INSTANTIATE_TEST_SUITE_P(Engines, MainWindowTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

TEST(AlarmDialog, PagesThroughBothAlerts)
{
    widgetApplication();
    TAlarmDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quenlix Kelvaro Alerts"));
    // Two flags make two pages, with the scheduler's alert before the one for e-mail.
    dialog.preparePages(alertScheduler | alertEmail);
    // Shown before the buttons are checked, since isVisible() is false for any widget whose window
    // is hidden.
    dialog.show();
    EXPECT_TRUE(dialog.btnPrevious->isVisible());
    EXPECT_TRUE(dialog.btnNext->isVisible());
    EXPECT_FALSE(dialog.btnPrevious->isEnabled());
    EXPECT_TRUE(dialog.btnNext->isEnabled());
    EXPECT_EQ(dialog.lblTitle->text(), alerttexts::schedulerTitle());
    QTest::mouseClick(dialog.btnNext, Qt::LeftButton);
    EXPECT_EQ(dialog.lblTitle->text(), alerttexts::emailTitle());
    EXPECT_EQ(dialog.lblText->text(), alerttexts::emailText());
    EXPECT_TRUE(dialog.btnPrevious->isEnabled());
    // On the last page Next is disabled, as Previous was on the first: the pages do not wrap
    // round.
    EXPECT_FALSE(dialog.btnNext->isEnabled());
    QTest::mouseClick(dialog.btnPrevious, Qt::LeftButton);
    EXPECT_EQ(dialog.lblTitle->text(), alerttexts::schedulerTitle());

    // Preparing again replaces the pages of the open window. One page is left, so both buttons
    // disappear instead of being disabled.
    dialog.preparePages(alertEmail);
    EXPECT_FALSE(dialog.btnPrevious->isVisible());
    EXPECT_FALSE(dialog.btnNext->isVisible());
    EXPECT_EQ(dialog.lblTitle->text(), alerttexts::emailTitle());
    // Hidden first, so that the last check tells whether ShowAlerts() opened the window again.
    dialog.hide();
    dialog.ShowAlerts(0); // nothing set: nothing shown
    EXPECT_FALSE(dialog.isVisible());
}

TEST(AboutBox, ShowsTheVersionAndTheLinkAndSubmitsTheReport)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    TStandAloneCMLinks links;
    AboutContext context;
    context.connection = *c;
    context.cmLinks = &links;
    context.launcher = &launcher;
    context.prompter = &prompter;
    context.programVersion = QStringLiteral("5.0.0.3");
    // Answers in place of the window that asks for the problem, as though the user had typed this
    // text.
    context.askProblem = [] { return std::optional<QString>(QStringLiteral("Printing fails.")); };
    AboutController controller(context);
    TfrmAbout about(controller);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version 5.0.0.3"));
    EXPECT_EQ(about.lblCMLink->text(), controller.linkLabel());
    EXPECT_EQ(about.pgAbout->tabText(0), QStringLiteral("&General"));
    EXPECT_EQ(about.pgAbout->tabText(1), QStringLiteral("&Technical"));
    // The report leaves as a mailto address handed to the launcher, which only records it, so no
    // mail program starts.
    QTest::mouseClick(about.btnSubmit, Qt::LeftButton);
    ASSERT_EQ(launcher.records().size(), 1) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(launcher.records().at(0).target.startsWith(QStringLiteral("mailto:")));
    // The credits replace the picture while they run.
    about.show();
    // A widget on a tab page is visible only while its page is the current one, so the page with
    // the credits has to be opened before isVisible() says anything.
    about.pgAbout->setCurrentIndex(2);
    QTest::mouseClick(about.btnCredits, Qt::LeftButton);
    EXPECT_FALSE(about.imgVendor->isVisible());
    EXPECT_TRUE(about.lblCredits->isVisible());
    // The same button works as a switch: the second click ends the credits and brings the picture
    // back.
    QTest::mouseClick(about.btnCredits, Qt::LeftButton);
    EXPECT_TRUE(about.imgVendor->isVisible());
}

TEST(KelvaroBase, TheHeightGrowsOnlyWithAScrollBar)
{
    EXPECT_EQ(TfrmKelvaroBase::adjustedHeight(400, false, 30), 400);
    // The three values fit a growth by what the last argument has beyond 19: 30 - 19 = 11 makes
    // 411 out of 400, and 19 adds nothing. Without a scroll bar that argument is ignored.
    EXPECT_EQ(TfrmKelvaroBase::adjustedHeight(400, true, 30), 411);
    EXPECT_EQ(TfrmKelvaroBase::adjustedHeight(400, true, 19), 400);
}

} // namespace
} // namespace kvtest
