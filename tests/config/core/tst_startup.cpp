// The start-up: the first page for each command line, the one-time ticket,
// the login page, the hub and the configuration select page, and the
// settings binder, on both engines.

#include "configfixture.h"

#include <config/core/entrymenu.h>
#include <config/core/loginpage.h>
#include <config/core/pagenames.h>
#include <config/core/settingsbinder.h>
#include <config/core/startup.h>
#include <settings/kelvarosettings.h>
#include <ticket/ticket.h>
#include <ticketfixture.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kv::config;
using kvtest::config::ConfigTest;

// Suite for the tests that need a database and a wizard host, both reached through the fixture
// object f of ConfigTest. Each TEST_P below runs once for each engine named at the end of the
// file, so SQL and expected texts have to hold on both.
class StartupTest : public ConfigTest {
protected:
    // Looks the id up by OPERID instead of assuming a number. The tickets below are issued for
    // this id together with the name ADMIN.
    qint64 adminId() const { return f->scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = 'ADMIN'")).toLongLong(); }
};

// A plain TEST: parsing and the switch table need neither a database nor a host, so this runs once
// and not per engine.
TEST(StartCommandLine, SwitchesAndTheTicketOption)
{
    // The option and the path after it are taken out of the list. The switch and the user id
    // therefore keep positions 0 and 1, and ticketPath alone carries "/run/t/abc".
    const StartCommand c = parseCommandLine({QStringLiteral("/kelvaro"), QStringLiteral("ADMIN"), QStringLiteral("--ticket"),
                                             QStringLiteral("/run/t/abc")});
    EXPECT_EQ(c.parameters, (QStringList{QStringLiteral("/kelvaro"), QStringLiteral("ADMIN")}));
    EXPECT_EQ(c.ticketPath, QStringLiteral("/run/t/abc"));
    // The switches are spelled in mixed case because the match ignores case. Two of them, /kelvaro
    // and /INITIAL, lead to the same hub. A switch that is not known gives an empty page name,
    // which chooseFirstPage turns into the login page, as the /OTHER case of the next test shows.
    const std::pair<const char *, QString> switches[] = {
        {"/BBSCONFIG", pages::bbsMaintenance()}, {"/Scheduler", pages::servicesMenu()}, {"/mkv", pages::myKelvaro()},
        {"/kelvaro", pages::hub()},              {"/INITIAL", pages::hub()},            {"/OTHER", QString()}};
    for (const auto &[s, page] : switches)
        EXPECT_EQ(pageForSwitch(QString::fromLatin1(s)), page) << s;
}

// Every case passes a null ticket office, so the only way past the login page here is a user who
// can start without a password. The cases share one f->data() with no logout between them: the
// login cases come after successful starts, which shows that an earlier start does not decide a
// later page.
TEST_P(StartupTest, FirstPageForEachCommandLine)
{
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    // NOPW must be stored before the loop, since chooseFirstPage looks the user up in the
    // database. ADMIN needs no such step because the fixture's data already holds it.
    f->addUser(QStringLiteral("NOPW"), QStringLiteral("No password"), dept, true, true);
    // The arguments are those after the program name; page is the class name expected from
    // chooseFirstPage.
    struct Case {
        QStringList args;
        QString page;
    };
    // NOPW opens the hub with two parameters but gets the login page with four, so the number of
    // parameters decides there and not the user. In the same way NOPW with /OTHER shows that a
    // good user does not make up for an unknown switch, and the empty list stands for a start
    // without arguments.
    const Case cases[] = {
        {{QStringLiteral("/KELVARO"), QStringLiteral("NOPW")}, pages::hub()},
        {{QStringLiteral("/kelvaro"), QStringLiteral("NOPW")}, pages::hub()},
        {{QStringLiteral("/BBSCONFIG"), QStringLiteral("NOPW")}, pages::bbsMaintenance()},
        // A supervisor with a password cannot start without it or a ticket.
        {{QStringLiteral("/KELVARO"), QStringLiteral("ADMIN")}, pages::login()},
        // A password on the command line is refused: no login is tried.
        {{QStringLiteral("/KELVARO"), QStringLiteral("ADMIN"), f->adminPassword()}, pages::login()},
        {{QStringLiteral("/KELVARO"), QStringLiteral("NOPW"), QString(), QStringLiteral("more")}, pages::login()},
        {{QStringLiteral("/OTHER"), QStringLiteral("NOPW")}, pages::login()},
        {{}, pages::login()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseFirstPage(f->data(), parseCommandLine(c.args), nullptr, f->prompter()), c.page)
            << c.args.join(QLatin1Char(' ')).toStdString();
}

// Follows one ticket through its life: issued, redeemed for the hub, its file removed, then
// refused when the same command line comes again.
TEST_P(StartupTest, ATicketIsAcceptedOnce)
{
    QTemporaryDir folder;
    // The office joins two things, a ledger of issued tickets and a folder of ticket files. The
    // ledger uses the same connection as f->data(), so the office that redeems a ticket finds the
    // record made when it was issued.
    kv::ticket::TicketOffice office(kvtest::ticketLedger(f->data().connection()), folder.filePath(QStringLiteral("tickets")));
    // A ticket is bound to a program name and to a user. Both must fit when it is redeemed; the
    // next test changes one at a time.
    auto issued = office.issue(QStringLiteral("KvConfig"), {adminId(), QStringLiteral("ADMIN")});
    ASSERT_TRUE(issued) << issued.error().toStdString();
    // Without the ticket these two parameters end at the login page, because ADMIN has a password.
    // Reaching the hub is therefore the work of the ticket alone.
    const QStringList args{QStringLiteral("/KELVARO"), QStringLiteral("ADMIN"), kv::ticket::ticketOption(), issued->path};
    EXPECT_EQ(chooseFirstPage(f->data(), parseCommandLine(args), &office, f->prompter()), pages::hub());
    EXPECT_EQ(f->data().OperId(), QStringLiteral("ADMIN"));
    // Redeeming takes the file away, so the second try below starts with a path that no longer
    // exists.
    EXPECT_FALSE(QFile::exists(issued->path));
    // The same ticket again: refused, the login page comes.
    f->prompter().clear();
    EXPECT_EQ(chooseFirstPage(f->data(), parseCommandLine(args), &office, f->prompter()), pages::login());
    // The prompter was cleared after the first start, so this one prompt belongs to the refused
    // second try: the user is told, and told once.
    EXPECT_EQ(f->prompter().prompts().size(), 1);
}

// Two refusals with an office that did issue the tickets: first the program is wrong and the user
// right, then the program is right and the user wrong.
TEST_P(StartupTest, ATicketForAnotherUserOrProgramIsRefused)
{
    QTemporaryDir folder;
    kv::ticket::TicketOffice office(kvtest::ticketLedger(f->data().connection()), folder.filePath(QStringLiteral("tickets")));
    // Right user, wrong program: the start-up redeems tickets for KvConfig, as the test above
    // shows, and this one was issued for KvTemplates.
    auto other = office.issue(QStringLiteral("KvTemplates"), {adminId(), QStringLiteral("ADMIN")});
    ASSERT_TRUE(other);
    EXPECT_EQ(chooseFirstPage(f->data(), parseCommandLine({QStringLiteral("/KELVARO"), QStringLiteral("ADMIN"),
                                                           kv::ticket::ticketOption(), other->path}),
                              &office, f->prompter()),
              pages::login());
    // A fresh ticket for the right program, so that only the user differs in the second half.
    auto forAdmin = office.issue(QStringLiteral("KvConfig"), {adminId(), QStringLiteral("ADMIN")});
    ASSERT_TRUE(forAdmin);
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    // BOSS is added the same way as NOPW, who may start without a password. The login page is
    // still expected, so a refused ticket must not fall back to the start without a password.
    f->addUser(QStringLiteral("BOSS"), QStringLiteral("Boss"), dept, true, true);
    EXPECT_EQ(chooseFirstPage(f->data(), parseCommandLine({QStringLiteral("/KELVARO"), QStringLiteral("BOSS"),
                                                           kv::ticket::ticketOption(), forAdmin->path}),
                              &office, f->prompter()),
              pages::login());
    // Checked after both tries: neither refusal may leave a user logged in behind the login page.
    EXPECT_FALSE(f->data().loggedIn());
}

// A ticket file for the supervisor that some process of the user made in the
// ticket folder (well-formed, private, named after its token) but that no
// logged-in program recorded in this database: the login page comes.
TEST_P(StartupTest, AForgedTicketNeverOpensTheHub)
{
    QTemporaryDir folder;
    const QString tickets = folder.filePath(QStringLiteral("tickets"));
    // This office writes its file into the folder that the real office reads, but records it in a
    // separate file ledger. Path, program and user all fit, so the missing database record is the
    // only reason left for a refusal.
    const kv::ticket::TicketOffice forger(kvtest::fileTicketLedger(folder.filePath(QStringLiteral("elsewhere"))), tickets);
    auto forged = forger.issue(QStringLiteral("KvConfig"), {adminId(), QStringLiteral("ADMIN")});
    ASSERT_TRUE(forged) << forged.error().toStdString();
    // Same folder as above, but with the ledger of the program's own database, which has no entry
    // for the ticket.
    kv::ticket::TicketOffice office(kvtest::ticketLedger(f->data().connection()), tickets);
    EXPECT_EQ(chooseFirstPage(f->data(), parseCommandLine({QStringLiteral("/KELVARO"), QStringLiteral("ADMIN"),
                                                           kv::ticket::ticketOption(), forged->path}),
                              &office, f->prompter()),
              pages::login());
    EXPECT_FALSE(f->data().loggedIn());
    ASSERT_EQ(f->prompter().prompts().size(), 1);
    // The texts are joined so that the reason is found in whichever one carries it. Checking the
    // wording matters: a refusal for another reason, such as an unreadable file, would also give
    // the login page.
    EXPECT_TRUE(f->prompter().texts().join(QLatin1Char('|')).contains(QStringLiteral("not issued by a logged-in program")))
        << f->prompter().texts().join(QLatin1Char('|')).toStdString();
}

// Takes the page through a refused and an accepted login, using the host's buttons as a user
// would, because the page sets their captions and state.
TEST_P(StartupTest, LoginPageRefusesThenOpensTheHub)
{
    auto *login = f->show<TfrmLoginKelvaro>(pages::login(), false);
    ASSERT_NE(login, nullptr);
    auto &host = f->host();
    EXPECT_EQ(host.nextButton().caption, QStringLiteral("Ok"));
    EXPECT_FALSE(host.nextButton().enabled);
    EXPECT_EQ(host.backButton().caption, QStringLiteral("Cancel"));
    EXPECT_TRUE(host.backButton().isCancel);
    // The id is turned to upper case on entry. It alone enables Ok: no password has been set at
    // this point, so an empty one can be submitted.
    login->setUserId(QStringLiteral("admin"));
    EXPECT_EQ(login->userId(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(host.nextButton().enabled);
    login->setPassword(QStringLiteral("wrong"));
    // A refusal speaks on two channels: the user sees only "Invalid Login", while the exact reason
    // goes to the reported list. Both fields are then emptied, which disables Ok again.
    host.btnNextClick();
    EXPECT_EQ(f->prompter().texts(), QStringList{QStringLiteral("Invalid Login")});
    EXPECT_EQ(f->reported(), QStringList{QStringLiteral("Invalid Password")});
    EXPECT_TRUE(login->userId().isEmpty());
    EXPECT_TRUE(login->password().isEmpty());
    EXPECT_FALSE(host.nextButton().enabled);
    // Both values have to be entered anew, since the refusal cleared the id as well as the
    // password.
    login->setUserId(QStringLiteral("ADMIN"));
    login->setPassword(f->adminPassword());
    host.btnNextClick();
    EXPECT_EQ(host.currentClassName(), pages::hub());
    // The hub marks itself and hides Back: the login page cannot come back.
    EXPECT_EQ(host.pageStack(), QStringList{QStringLiteral("#TEntryMenuForm")});
    EXPECT_FALSE(host.backButton().visible);
}

// The host only records the wish to close, so the test can read it without the test program
// ending.
TEST_P(StartupTest, CancelOnTheLoginPageEndsTheProgram)
{
    f->show<TfrmLoginKelvaro>(pages::login(), false);
    f->host().btnPrevClick();
    EXPECT_TRUE(f->host().closeRequested());
}

TEST_P(StartupTest, HubShowsTheContactManagerAndCounts)
{
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    f->addUser(QStringLiteral("A1"), QStringLiteral("A1"), dept, true);
    f->addUser(QStringLiteral("I1"), QStringLiteral("I1"), dept, false);
    // A USERS row with a name but no OPERID. The counts below stay at two active and one inactive
    // user, so such a row must fall into neither group.
    ASSERT_TRUE(f->database()->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), {{QStringLiteral("OPNAME"), QStringLiteral("A template")}}));

    // code and verified are the stored settings; the other members are what the hub must make of
    // them. cmPage is the page name that the hub leaves in the session under CMLINKMENU.
    struct Case {
        QString code;
        QString verified;
        QString label;
        bool welcome;
        bool areas;
        QString cmPage;
        bool reVerify;
    };
    // The page follows the verification: std goes straight to the menu, while GMS reaches it only
    // with a LastVerified value and otherwise goes to the selection. The unknown XYZ gets the
    // label for no contact manager, yet hides the welcome and enables the areas, because those two
    // depend on a code being set and not on its being known.
    const Case cases[] = {
        {QString(), QString(), TEntryMenuForm::noContactManager(), true, false, QStringLiteral("TCMLINKSELECT"), false},
        {QStringLiteral("std"), QString(), QStringLiteral("Contact Manager: Standalone"), false, true, QStringLiteral("TCMLINKMENU"), false},
        {QStringLiteral("GMS"), QString(), QStringLiteral("Contact Manager: GoldMine (SQL)"), false, true, QStringLiteral("TCMLINKSELECT"), false},
        {QStringLiteral("GMS"), QStringLiteral("Verified 2026-03-04"), QStringLiteral("Contact Manager: GoldMine (SQL)"), false, true,
         QStringLiteral("TCMLINKMENU"), true},
        {QStringLiteral("XYZ"), QString(), TEntryMenuForm::noContactManager(), false, true, QStringLiteral("TCMLINKSELECT"), false},
    };
    for (const Case &c : cases) {
        // Builds the group text as stored, one key=value per line with CR LF between them. No code
        // gives an empty group, the state of a new installation.
        QString group = c.code.isEmpty() ? QString() : QStringLiteral("ContactManager=") + c.code;
        if (!c.verified.isEmpty())
            group += QStringLiteral("\r\nLastVerified=") + c.verified;
        // The group has to be set before the hub is shown, as each round shows the hub anew to
        // pick up the changed setting.
        f->setGroup(QStringLiteral("CONTACTMGR"), group);
        auto *hub = f->show<TEntryMenuForm>(pages::hub(), false);
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(hub->contactManagerLabel(), c.label) << c.code.toStdString();
        EXPECT_EQ(hub->welcomeVisible(), c.welcome) << c.code.toStdString();
        EXPECT_EQ(hub->areasEnabled(), c.areas) << c.code.toStdString();
        EXPECT_EQ(hub->reVerifyVisible(), c.reVerify) << c.code.toStdString();
        EXPECT_EQ(f->data().GetSession(QStringLiteral("CMLINKMENU")), c.cmPage) << c.code.toStdString();
        // The demo folder has one department and its supervisor.
        EXPECT_EQ(hub->userCounts(), QStringLiteral("2 Departments containing\r\n2 Active users\r\n1 Inactive users"));
    }
}

TEST_P(StartupTest, HubButtonsOpenTheirPagesAndServicesFollowTheSchedulerIni)
{
    auto *hub = f->show<TEntryMenuForm>(pages::hub(), false);
    ASSERT_NE(hub, nullptr);
    // The page is worked out at each call from the ini file: the same hub object gives a new
    // answer after each write below. No file and an empty compname both mean not installed; only a
    // filled compname opens the services menu.
    EXPECT_EQ(hub->servicesPage(), pages::servicesNotInstalled());
    QFile ini(f->serverDir() + QStringLiteral("KVSCHEDULER.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[installed]\r\ncompname=\r\n");
    // Closing flushes the text to disk. Without it the hub could read an empty or partial file.
    ini.close();
    EXPECT_EQ(hub->servicesPage(), pages::servicesNotInstalled());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[installed]\r\ncompname=SERVER1\r\n");
    ini.close();
    EXPECT_EQ(hub->servicesPage(), pages::servicesMenu());

    // From here on the hub pointer must not be used: the host replaces the page and releases the
    // old one later. That is why the next hub is fetched from currentPage().
    hub->openUsersAndDepartments();
    EXPECT_EQ(f->host().currentClassName(), pages::usersDepts());
    f->host().btnNextClick(); // "&Main"
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
    qobject_cast<TEntryMenuForm *>(f->host().currentPage())->openPriorities();
    EXPECT_EQ(f->host().currentClassName(), pages::priorities());
    f->host().btnNextClick(); // the seam page's one button goes back
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
    f->host().btnNextClick(); // "&Exit"
    EXPECT_TRUE(f->host().closeRequested());
}

TEST_P(StartupTest, ConfigSelectNeedsASelection)
{
    f->show<TEntryMenuForm>(pages::hub(), false);
    auto *select = f->show<TConfigSelectForm>(pages::configSelect(), true);
    ASSERT_NE(select, nullptr);
    EXPECT_FALSE(f->host().nextButton().enabled);
    // Called on the page itself because the host's Next button is disabled. This tests the page's
    // own guard, not the button's.
    select->NextPageEvent(); // nothing selected: only marks the page
    EXPECT_EQ(f->host().currentClassName(), pages::configSelect());
    EXPECT_TRUE(f->host().pageStack().contains(QStringLiteral("#TConfigSelectForm")));
    // A selection does two things: it enables Next and fixes its target. Index 2 leads to the page
    // that the /mkv switch also opens.
    select->select(2);
    EXPECT_TRUE(f->host().nextButton().enabled);
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), pages::myKelvaro());
}

TEST_P(StartupTest, SettingsBinderWritesOnlyOnSave)
{
    // Count holds a text that is no integer, to show that a bad value is treated like a missing
    // one.
    f->setGroup(QStringLiteral("TESTPAGE"), QStringLiteral("Flag=True\r\nCount=x\r\nName=abc"));
    SettingsBinder binder(f->data().Settings());
    // Each binding names group, key, kind and the value to use when the store has none. All
    // bindings come before load(), which fills them.
    binder.bind(QStringLiteral("TESTPAGE"), QStringLiteral("Flag"), SettingsBinder::Kind::Boolean, false);
    binder.bind(QStringLiteral("TESTPAGE"), QStringLiteral("Count"), SettingsBinder::Kind::Integer, 7);
    binder.bind(QStringLiteral("TESTPAGE"), QStringLiteral("Name"), SettingsBinder::Kind::Text);
    binder.bind(QStringLiteral("OTHER"), QStringLiteral("Absent"), SettingsBinder::Kind::Boolean, true);
    binder.load();
    // Group and key are found whatever their case. Of the four values, Flag and Name come from the
    // store, while Count falls back to 7 because "x" is not a number, and Absent to true because
    // its group has no such key.
    EXPECT_EQ(binder.value(QStringLiteral("testpage"), QStringLiteral("flag")), QVariant(true));
    EXPECT_EQ(binder.value(QStringLiteral("TESTPAGE"), QStringLiteral("Count")), QVariant(7));
    EXPECT_EQ(binder.value(QStringLiteral("TESTPAGE"), QStringLiteral("Name")), QVariant(QStringLiteral("abc")));
    EXPECT_EQ(binder.value(QStringLiteral("OTHER"), QStringLiteral("Absent")), QVariant(true));
    // A key that was not bound is refused with false, so a misspelt key shows up at the call.
    EXPECT_FALSE(binder.set(QStringLiteral("TESTPAGE"), QStringLiteral("Unbound"), 1));
    ASSERT_TRUE(binder.set(QStringLiteral("TESTPAGE"), QStringLiteral("Flag"), false));
    // Memory only until Save.
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE DATAKEY = 'TESTPAGE'")).toString().contains(QStringLiteral("Flag=True")));
    // save() returns the groups it wrote. OTHER is bound too but was not changed, so it is missing
    // from the list, and its default is not written to the store.
    EXPECT_EQ(binder.save(), QStringList{QStringLiteral("TESTPAGE")});
    // Booleans are written as digits although the word True is understood on reading, so a changed
    // flag also changes its stored form.
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE DATAKEY = 'TESTPAGE'")).toString().contains(QStringLiteral("Flag=0")));
    EXPECT_FALSE(binder.modified());
}

// A page's Save names its groups: each is written, also one
// whose keys did not change (it may hold what an earlier page set in memory).
TEST_P(StartupTest, SettingsBinderSavesEveryNamedGroup)
{
    f->setGroup(QStringLiteral("FIRSTG"), QStringLiteral("A=1"));
    f->setGroup(QStringLiteral("SECONDG"), QStringLiteral("B=1"));
    SettingsBinder binder(f->data().Settings());
    binder.bind(QStringLiteral("FIRSTG"), QStringLiteral("A"), SettingsBinder::Kind::Integer, 0);
    binder.load();
    ASSERT_TRUE(binder.set(QStringLiteral("FIRSTG"), QStringLiteral("A"), 2));
    // Set in the settings directly, past the binder, which has no binding for SECONDG. The value 3
    // exists only in memory until the group is written.
    f->data().Settings().SetSetting(QStringLiteral("SECONDG"), QStringLiteral("B"), QStringLiteral("3"));
    // Both ways of changing a value end here: A=2 comes from the binder and B=3 from memory.
    // Writing only the groups with changed bindings would leave B=1 in the database.
    binder.saveGroups({QStringLiteral("SECONDG"), QStringLiteral("FIRSTG")});
    EXPECT_FALSE(binder.modified());
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE DATAKEY = 'FIRSTG'")).toString().contains(QStringLiteral("A=2")));
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE DATAKEY = 'SECONDG'")).toString().contains(QStringLiteral("B=3")));
}

// Without this the TEST_P cases above would have no engine to run on. The name generator puts the
// engine into each test's name.
INSTANTIATE_TEST_SUITE_P(Engines, StartupTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
