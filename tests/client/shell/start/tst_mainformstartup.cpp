// The main window's start-up sequence without widgets: what the user sees
// follows the rights and settings, each kind of failure ends the start the
// way it should, the logged-on mark is set and cleared, and the remote
// control's new-inquiry request waits for the queue screen.

#include "recordingframeworkevents.h"
#include "startfixture.h"

#include <client/shell/start/instanceguard.h>
#include <client/shell/start/mainformstartup.h>

#include <ini/inifile.h>
#include <tables/kelvarodm.h>

#include <QApplication>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

// Creates the process's one application object on the first call and hands back the same object
// afterwards, so each test's SetUp() can call it without making a second one, which Qt does not
// allow.
QApplication &app()
{
    // QApplication keeps a reference to argc and goes on using argv while it lives. These are
    // static because the application outlives this call.
    static int argc = 1;
    static char name[] = "tst_start";
    static char *argv[] = {name, nullptr};
    // Never destroyed: Qt's database statics are gone before a static application's destructor would run.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// Each test calls run(), which builds the lock, the services and the start-up anew and then starts
// it. The services are small lambdas that count or record into the fields below, so a test can
// tell how far the sequence came from loginShown, raised, queueCreated and traced, besides the
// outcome and the state.
class MainFormStartupTest : public StartTest {
protected:
    // The application comes first, so that it already exists when the base fixture sets up.
    void SetUp() override
    {
        app();
        StartTest::SetUp();
    }

    // Runs the start-up with `operId` logging in (empty: the login is cancelled).
    MainFormStartup::Outcome run(const QString &operId)
    {
        // The lock lies in the test's own folder under a fixed name. A test that claims the same
        // path beforehand therefore plays the first running instance.
        guard = std::make_unique<SingleInstanceLock>(folder.filePath(QStringLiteral("run")));
        StartupServices s;
        s.mainData = mainData.get();
        s.prompter = &prompter;
        s.cmLinks = &cmLinks;
        s.instance = guard.get();
        s.frameworkEvents = &events;
        // Stands in for the login form: it checks no password and simply loads the user's row. An
        // id without a row gives null, the same answer as a cancelled login, so a test must add
        // its operator before it logs in with that id.
        s.showLogin = [this, operId]() -> std::shared_ptr<kv::data::IUSERS> {
            ++loginShown;
            if (operId.isEmpty())
                return nullptr;
            auto users = kv::data::TUSERSDM::Create(db)->Select(QStringLiteral("OPERID = '") + operId + QLatin1Char('\''),
                                                                 QString(), 0, false, QStringLiteral("*"));
            return users.empty() ? nullptr : kv::data::As<kv::data::IUSERS>(users.front());
        };
        s.raiseRunningClient = [this] { ++raised; };
        s.createCurrentQueue = [this] { ++queueCreated; };
        s.trace = [this](const QString &line) { traced << line; };
        // The services move into the start-up, but the pointers and the captured `this` in them
        // still refer to the fixture's members, which must live as long as the start-up does.
        startup = std::make_unique<MainFormStartup>(std::move(s));
        return startup->start();
    }

    // Only builds the description of an operator. The caller may still change it, for example its
    // modules, and has to pass it to addOperator() before run() can log it in.
    Operator agent(const QString &id, QMap<QString, bool> rights)
    {
        Operator op{id, QStringLiteral("pw"), std::move(rights), true};
        return op;
    }

    // Declared before `startup`, which holds a plain pointer to it. Members are destroyed in
    // reverse order, so the start-up goes before the lock, the links and the events it points to.
    std::unique_ptr<SingleInstanceLock> guard;
    TStandAloneCMLinks cmLinks;
    RecordingFrameworkEvents events;
    std::unique_ptr<MainFormStartup> startup;
    QStringList traced;
    int loginShown = 0, raised = 0, queueCreated = 0;
};

// Follows one complete start from the window's state through the traced steps to what is stored in
// the user's row and in the local file, and ends with the shutdown that takes the mark back.
TEST_P(MainFormStartupTest, TheSupervisorStartsAtTheCurrentQueueAndIsMarkedOnUntilShutdown)
{
    ASSERT_EQ(run(QStringLiteral("ADMIN")), MainFormStartup::Outcome::Ready) << startup->failure().toStdString();
    const MainFormState &s = startup->state();
    EXPECT_TRUE(s.ready);
    EXPECT_TRUE(s.atQueueScreen);
    EXPECT_TRUE(s.isVisible(Page::Current));
    EXPECT_TRUE(s.isVisible(Page::History));
    EXPECT_TRUE(s.isVisible(Page::Email)); // SENDMETHOD POSTOFFICE and SEC_PO_ACCESS
    EXPECT_TRUE(s.isVisible(Page::Contacts)); // the stand-alone link and SEC_TAB_CONTACTS
    EXPECT_FALSE(s.isVisible(Page::Tasks)); // USETASKS False
    EXPECT_FALSE(s.isVisible(Page::MyKelvaro));
    // The active page is optional. The ASSERT ends the test here if there is none, because the
    // next line dereferences it.
    ASSERT_TRUE(s.activePage.has_value());
    EXPECT_EQ(*s.activePage, Page::Current);
    EXPECT_EQ(s.userInfo, QStringLiteral("User: ADMIN (Administrator) --- Department: SUPPORT (Support)"));
    EXPECT_EQ(s.emailSystem, QStringLiteral("PostOffice Email System"));
    EXPECT_TRUE(s.isShown(QStringLiteral("Configuration Utility")));
    EXPECT_TRUE(s.isEnabled(QStringLiteral("act_NewInquiry")));
    EXPECT_EQ(queueCreated, 1);
    EXPECT_TRUE(cmLinks.initialized());
    EXPECT_EQ(cmLinks.loggedInAs(), QStringLiteral("ADMIN"));
    // An undisturbed start shows no box at all. If one appears, its text is printed with the
    // failure.
    EXPECT_TRUE(prompter.prompts().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(startup->show());

    // The steps ran in their order.
    const QStringList order{QStringLiteral("TMainForm.FormCreate"), QStringLiteral("Registered Framework"),
                            QStringLiteral("Show Login Form"), QStringLiteral("Performing Login ADMIN"),
                            QStringLiteral("Initializing CMLinks"), QStringLiteral("Performing CMLink Login"),
                            QStringLiteral("Set Tab Visibility"), QStringLiteral("Loading Reports"),
                            QStringLiteral("Clearing user inquiries"), QStringLiteral("Creating Current Queue Form"),
                            QStringLiteral("Initializing Launch Menus"), QStringLiteral("Updating user counts"),
                            QStringLiteral("Adjusting GUI for user security"), QStringLiteral("Performing Fixup on Application events")};
    // Looks for each line behind the previous hit, so other trace lines may stand between them but
    // the order must hold. It starts at -1 so that the first search begins at index 0; after a hit
    // at 4 the next search begins at 5.
    qsizetype at = -1;
    for (const QString &line : order) {
        const qsizetype found = traced.indexOf(line, at + 1);
        EXPECT_GT(found, at) << line.toStdString();
        // A line that is not found gives -1 and fails the check above. Keeping the larger value
        // leaves the search at the last real hit, so one missing line does not make the following
        // ones start again from the top.
        at = std::max(at, found);
    }

    const kv::db::Params admin{{QStringLiteral(":id"), QStringLiteral("ADMIN")}};
    EXPECT_EQ(scalar(QStringLiteral("SELECT OPON FROM USERS WHERE OPERID = :id"), admin).toBool(), true);
    EXPECT_EQ(scalar(QStringLiteral("SELECT IPADDRESS FROM USERS WHERE OPERID = :id"), admin).toString(),
              mainData->WorkstationAddress());
    // The last user and department are also kept in a file in the local data folder. DEPT holds
    // the text "1" there, while the user line above shows the department as SUPPORT (Support).
    kv::ini::IniFile state(mainData->LocalDataFolder() + QStringLiteral("QNKV4.INI"));
    EXPECT_EQ(state.readString(QStringLiteral("SYSTEM"), QStringLiteral("USER"), QString()), QStringLiteral("ADMIN"));
    EXPECT_EQ(state.readString(QStringLiteral("SYSTEM"), QStringLiteral("DEPT"), QString()), QStringLiteral("1"));

    // Called explicitly because the next line reads the row again: OPON was true after the start
    // and must be false now.
    startup->shutdown();
    EXPECT_EQ(scalar(QStringLiteral("SELECT OPON FROM USERS WHERE OPERID = :id"), admin).toBool(), false);
}

// The login has to reach the settings as well, since a saved group's row carries the name of
// whoever saved it.
TEST_P(MainFormStartupTest, SettingsSavedAfterLoginNameTheOperatorAsLastUser)
{
    ASSERT_EQ(run(QStringLiteral("ADMIN")), MainFormStartup::Outcome::Ready);
    // The value 120 plays no part in the check. It gives the group a change to save, and the test
    // then looks at the LastUser column of that group's row.
    mainData->Settings().SetSetting(QStringLiteral("Options"), QStringLiteral("QueueRefreshRate"), QStringLiteral("120"));
    mainData->Settings().SaveSettings(QStringLiteral("Options"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT LastUser FROM GLOBALSETTINGS WHERE DataKey = 'Options'")).toString(),
              QStringLiteral("ADMIN"));
}

// Each case writes its settings, adds a new operator with just the listed rights, starts, compares
// the state and shuts down again. The cases share one database, so each one has to put its
// settings back at the end.
TEST_P(MainFormStartupTest, RightsAndSettingsDecideTabsMenusAndTheStartPage)
{
    // A page that is in neither `visible` nor `hidden` is not checked, and the same goes for an
    // action that is missing from `disabled`. A case lists what its rights or settings are meant
    // to decide.
    struct Case {
        const char *name;
        QMap<QString, bool> rights;
        QString modules;
        QList<std::pair<QString, QString>> settings; // group, text
        QList<Page> visible;
        QList<Page> hidden;
        Page active;
        QStringList disabled;
        QStringList shown, notShown;
    };
    // Cases with this list have the modules switched on, so that a hidden page is down to a right
    // or a setting. In "post office without access", for instance, Contacts stays hidden although
    // CONTACTS is in the list.
    const QString all = QStringLiteral("BUGS;CONTACTS;EMAIL;HISTORY;HOTTIPS;CURRENT;RMA;INFOBASE;SENDEMAIL");
    const QList<Case> cases = {
        {"no queue rights",
         {{QStringLiteral("SEC_TAB_CONTACTS"), true}, {QStringLiteral("SEC_PO_ACCESS"), true}},
         QStringLiteral("CONTACTS;EMAIL"),
         {},
         {Page::Contacts, Page::Email},
         {Page::Current, Page::History},
         Page::Contacts,
         {QStringLiteral("Inquiry"), QStringLiteral("act_Search"), QStringLiteral("act_Goto"), QStringLiteral("act_Lookup"),
          QStringLiteral("act_NewInquiry"), QStringLiteral("actStats"), QStringLiteral("Reports")},
         {},
         {QStringLiteral("Configuration Utility"), QStringLiteral("actAdminGuide"), QStringLiteral("&Intake Forms Administration")}},
        {"post office without access",
         {{QStringLiteral("SEC_TAB_CURRENT"), true}, {QStringLiteral("SEC_ADD_INQUIRY"), true}},
         all,
         {},
         {Page::Current},
         {Page::Email, Page::History, Page::Contacts},
         Page::Current,
         {QStringLiteral("act_HotTipsAdmin"), QStringLiteral("act_Mail"), QStringLiteral("actRMA")},
         {},
         {}},
        {"tasks switched on with Y",
         {{QStringLiteral("SEC_TAB_HISTORY"), true}},
         all,
         {{QStringLiteral("TASKS"), QStringLiteral("USETASKS=Y\r\n")}},
         {Page::History, Page::Tasks},
         {Page::Current},
         Page::History,
         {}, // the "Inquiry" menu stays: history alone enables it
         {},
         {}},
        {"my kelvaro is the start page",
         {{QStringLiteral("SEC_TAB_CURRENT"), true}, {QStringLiteral("SEC_TAB_MKV"), true}},
         all,
         {{QStringLiteral("MYKELVARO"), QStringLiteral("UseMyKelvaro=True\r\n")}},
         {Page::MyKelvaro, Page::Current},
         {},
         Page::MyKelvaro,
         {},
         {},
         {}},
        {"my kelvaro needs the right",
         {{QStringLiteral("SEC_TAB_CURRENT"), true}},
         all,
         {{QStringLiteral("MYKELVARO"), QStringLiteral("UseMyKelvaro=True\r\n")}},
         {Page::Current},
         {Page::MyKelvaro},
         Page::Current,
         {},
         {},
         {}},
        {"returns with the setting and the right",
         {{QStringLiteral("SEC_TAB_CURRENT"), true}, {QStringLiteral("SEC_FEA_RMA"), true}, {QStringLiteral("SEC_VIEW_INQSTATS"), true}},
         all,
         {{QStringLiteral("RMA"), QStringLiteral("UseRMA=yes please\r\n")}},
         {Page::Current},
         {},
         Page::Current,
         {QStringLiteral("actRMA")}, // a text that is no Boolean counts as false
         {},
         {}},
    };
    // Gives each case an operator of its own, OP1 to OP6, so no case inherits rights from the one
    // before.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[group, text] : c.settings)
            putSettingsGroup(group, text);
        const QString id = QStringLiteral("OP%1").arg(++n);
        Operator op = agent(id, c.rights);
        op.modules = c.modules;
        addOperator(op);
        // The rows were changed behind the settings' back, so they are loaded again before the
        // start reads them.
        mainData->Settings().LoadAllSettings();
        ASSERT_EQ(run(id), MainFormStartup::Outcome::Ready) << startup->failure().toStdString();
        // Refers into the start-up object and must not be used after the reset further down.
        const MainFormState &s = startup->state();
        for (Page p : c.visible)
            EXPECT_TRUE(s.isVisible(p)) << pageCaption(p).toStdString();
        for (Page p : c.hidden)
            EXPECT_FALSE(s.isVisible(p)) << pageCaption(p).toStdString();
        ASSERT_TRUE(s.activePage.has_value());
        EXPECT_EQ(*s.activePage, c.active);
        for (const QString &name : c.disabled)
            EXPECT_FALSE(s.isEnabled(name)) << name.toStdString();
        for (const QString &name : c.notShown)
            EXPECT_FALSE(s.isShown(name)) << name.toStdString();
        // The order matters: shut down while everything still exists, then drop the start-up, then
        // the lock it points to. The next case can then claim the same path as the first instance.
        startup->shutdown();
        startup.reset();
        guard.reset();
        // Switches off what the case switched on; otherwise USETASKS=Y would still show the Tasks
        // page in the cases that follow. A group other than RMA and TASKS gets the UseMyKelvaro
        // text, so a case with a further group needs a branch of its own here.
        for (const auto &[group, text] : c.settings)
            putSettingsGroup(group, group == QLatin1String("RMA") ? QStringLiteral("UseRMA=False\r\n")
                                                                   : group == QLatin1String("TASKS") ? QStringLiteral("USETASKS=False\r\n")
                                                                                                     : QStringLiteral("UseMyKelvaro=False\r\n"));
    }
}

// Each case spoils one settings group, expects the start to fail with a message that names the
// cause, and then restores the group for the next case.
TEST_P(MainFormStartupTest, SettingsThatStopTheStart)
{
    struct Case {
        const char *name;
        QString group;
        QString text; // null: the group is removed
        // Compared with contains(), so a part of the shown text is enough; for the missing group
        // its name "RMA" will do.
        QString message;
    };
    // The send method is case-sensitive: "mapi" is treated like an empty one. A bad Boolean is
    // fatal for USETASKS, whereas the UseRMA text "yes please" in the test above merely counts as
    // false.
    const QList<Case> cases = {
        {"lower-case mapi", QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=mapi\r\n"),
         QStringLiteral("Quenlix Kelvaro's e-mail options are not configured")},
        {"empty send method", QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=\r\n"),
         QStringLiteral("Quenlix Kelvaro's e-mail options are not configured")},
        {"tasks flag that is no Boolean", QStringLiteral("TASKS"), QStringLiteral("USETASKS=maybe\r\n"),
         QStringLiteral("'maybe' is not a valid boolean value")},
        {"no RMA group", QStringLiteral("RMA"), QString(), QStringLiteral("RMA")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The group's present text is kept, so that it can be written back once the case is over.
        const QVariant before = scalar(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), c.group}});
        putSettingsGroup(c.group, c.text);
        mainData->Settings().LoadAllSettings();
        // Boxes of the previous case must go, because first() below has to be this case's own
        // message.
        prompter.clear();
        EXPECT_EQ(run(QStringLiteral("ADMIN")), MainFormStartup::Outcome::Failed);
        ASSERT_FALSE(prompter.prompts().isEmpty());
        EXPECT_TRUE(prompter.prompts().first().text.contains(c.message)) << prompter.prompts().first().text.toStdString();
        EXPECT_FALSE(startup->state().ready);
        // The show check ends the program with the initialisation-error box.
        EXPECT_FALSE(startup->show());
        EXPECT_EQ(prompter.prompts().last().text, MainFormStartup::initialisationErrorText());
        putSettingsGroup(c.group, before.toString());
        startup.reset();
        guard.reset();
        if (c.group == QLatin1String("RMA")) {
            // Not marked off yet: the start stopped after the login.
            exec(QStringLiteral("UPDATE USERS SET OPON = 0"));
        }
    }
}

// The empty id makes the login return null. One login shown proves that the start came that far,
// and the absence of any box tells this ending from a failure.
TEST_P(MainFormStartupTest, ACancelledLoginEndsQuietly)
{
    EXPECT_EQ(run(QString()), MainFormStartup::Outcome::EndQuietly);
    EXPECT_EQ(loginShown, 1);
    EXPECT_TRUE(prompter.prompts().isEmpty());
    EXPECT_FALSE(startup->state().ready);
}

TEST_P(MainFormStartupTest, ASecondInstanceAsksTheFirstToComeForwardAndEnds)
{
    SingleInstanceLock first(folder.filePath(QStringLiteral("run")));
    // Holds the lock for the whole test. The guard in run() is a second object in the same
    // process, and it must be turned away just like one in another process.
    ASSERT_EQ(*first.claim(), IInstanceGuard::Claim::First);
    EXPECT_EQ(run(QStringLiteral("ADMIN")), MainFormStartup::Outcome::EndQuietly);
    EXPECT_EQ(raised, 1);
    // The check for a running instance comes before the login, so nobody is asked for a password
    // in vain.
    EXPECT_EQ(loginShown, 0);
    EXPECT_EQ(prompter.texts(), QStringList{starttexts::alreadyRunning()});
}

// Unlike the missing RMA group, which ends the start, this missing group leads to one box and the
// start still becomes ready.
TEST_P(MainFormStartupTest, AMissingStickyNotesRowAsksForTheUpdateAndTheStartGoesOn)
{
    putSettingsGroup(QStringLiteral("StickyNotes"), QString());
    EXPECT_EQ(run(QStringLiteral("ADMIN")), MainFormStartup::Outcome::Ready);
    EXPECT_EQ(prompter.texts(), QStringList{starttexts::updateStructure()});
}

// Four lines are stored and the limit is three, so 7, 3 and the unreadable line are kept and 9 is
// dropped. The unreadable line becomes -1 and still takes up one of the three places.
TEST_P(MainFormStartupTest, RecentInquiriesAreRebuiltInTheirStoredOrder)
{
    exec(QStringLiteral("INSERT INTO USERSETTINGS (USERS_ID, OPERID, [KEY], DATA) VALUES (1, 'ADMIN', 'RECENTINQ', :d)"),
         {{QStringLiteral(":d"), QStringLiteral("7\r\n3\r\nnot-a-number\r\n9\r\n")}});
    // The limit is read from the MYKELVARO group and applies even though UseMyKelvaro is False
    // there.
    putSettingsGroup(QStringLiteral("MYKELVARO"), QStringLiteral("UseMyKelvaro=False\r\nInqLastOpenedCount=3\r\n"));
    ASSERT_EQ(run(QStringLiteral("ADMIN")), MainFormStartup::Outcome::Ready);
    EXPECT_EQ(mainData->GetRecentInquiries(), QStringLiteral("7\r\n3\r\n-1\r\n"));
}

// Away from the queue screen the request is answered with a box and dropped, not stored for later.
TEST_P(MainFormStartupTest, ANewInquiryForAContactWaitsForTheQueueScreen)
{
    ASSERT_EQ(run(QStringLiteral("ADMIN")), MainFormStartup::Outcome::Ready);
    startup->setAtQueueScreen(false);
    startup->NewInquiryForContact("C-17");
    EXPECT_TRUE(events.requests().isEmpty());
    EXPECT_EQ(prompter.texts(), QStringList{starttexts::notAtQueueScreen()});
    startup->setAtQueueScreen(true);
    startup->NewInquiryForContact("C-17");
    // Exactly one: had the first request been kept, going back to the queue screen would have
    // produced two.
    ASSERT_EQ(events.requests().size(), 1);
    EXPECT_EQ(events.requests().first().contactId, QByteArray("C-17"));
    EXPECT_EQ(events.requests().first().caption, QStringLiteral("New Inquiry"));
}

KV_DB_INSTANTIATE(MainFormStartupTest);

} // namespace
} // namespace kvtest
