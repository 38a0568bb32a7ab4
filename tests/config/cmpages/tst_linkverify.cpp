// The verification run against the built-in contact manager and the test
// link module: the log, the database list handed on, the right and the wrong
// login, and what Save writes in each mode.

#include "cmpagestest.h"

#include <cmpages/cmpagenames.h>
#include <cmpages/linkpages.h>
#include <cmpages/linkverify.h>
#include <settings/kelvarosettings.h>

#include <QCoreApplication>

using namespace kv::config;
using kvtest::config::CMPagesTest;

namespace {

class LinkVerify : public CMPagesTest {
protected:
    // The verification page shown in `mode` and run.
    TCMLinkVerify *verify(const QString &mode)
    {
        // The mode is put into the session before the page opens, because the run starts by itself
        // and would otherwise begin without it.
        data().SetSession(QStringLiteral("CMLinkVerify_Mode"), mode);
        auto *page = open<TCMLinkVerify>(pages::cmLinkVerify());
        // The null goes back to the caller, whose ASSERT_NE ends the test. An ASSERT cannot stand
        // here, since it needs a function that returns void.
        if (!page)
            return nullptr;
        // Next is checked before any event is handled, so this is the state the page opens in. The
        // tests then look at what the run has made of it.
        EXPECT_FALSE(host().nextButton().enabled);
        // The run starts by itself once the page is shown.
        QCoreApplication::processEvents();
        // One pass of the event loop is enough for the whole run, so callers can read the log and
        // the result straight away.
        EXPECT_TRUE(page->hasRun());
        return page;
    }
};

TEST_P(LinkVerify, TheBuiltInManagerVerifiesAndReVerifyingSavesOnlyTheChoice)
{
    // The stored choice and the change below part ways on purpose: this one is in the database,
    // while Pending exists only in the settings held in memory. After Next, a Pending found in the
    // database would mean that VERIFYONLY had saved more than the choice.
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    data().Settings().SetSetting(QStringLiteral("CMLINK.SA"), QStringLiteral("Pending"), QStringLiteral("1"));
    auto *page = verify(QStringLiteral("VERIFYONLY"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->succeeded()) << page->logText().toStdString();
    const QString log = page->logText();
    // The comparison stops after "Module Name: ", so the test does not depend on what the built-in
    // link calls itself.
    EXPECT_TRUE(log.startsWith(QStringLiteral("Connecting to contact manager...\nRetrieving Module Information...\n  Module Name: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Initializing contact manager link...\nAttempting Login... Login Successful\n")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("+++ Contact Manager Connection Successful +++\n")));
    EXPECT_TRUE(host().nextButton().enabled);
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Next"));
    // The link is released at the end of the run, after a success as well as after a failure, as
    // the test with the wrong login shows.
    EXPECT_FALSE(data().linkLoaded());
    next();
    // The time and the tail of the text vary, so just the fixed opening and the user part are
    // compared.
    EXPECT_TRUE(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("LastVerified")).startsWith(QStringLiteral("Last Verified ")));
    EXPECT_TRUE(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("LastVerified")).contains(QStringLiteral(" by ADMIN on ")));
    // The module group was not saved.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.SA"), QStringLiteral("Pending")), QString());
    EXPECT_EQ(host().currentClassName(), pages::hub());
}

TEST_P(LinkVerify, TheBuiltInManagerRefusesSettingsWithoutTheContactKey)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // The group holds a name mapping but no MAP_ContactId, the one key the refusal has to name in
    // the log.
    f->setGroup(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_ConName=CONTACTNAME"));
    auto *page = verify(QStringLiteral("VERIFYONLY"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->succeeded());
    EXPECT_TRUE(page->logText().contains(QStringLiteral("MAP_ContactId"))) << page->logText().toStdString();
    // The refusal is the last entry of the log, so the run stopped there and did not go on to a
    // login.
    EXPECT_EQ(page->log().last().style, TCMLinkVerify::Style::Error);
    EXPECT_FALSE(host().nextButton().enabled);
}

TEST_P(LinkVerify, TheTestLinkWithTheRightLoginSavesTheModuleGroupAndListsItsDatabases)
{
    // The stored group starts out empty and the choice is made in memory below. Whatever the
    // database holds after Next was therefore written by Save.
    f->setGroup(QStringLiteral("CONTACTMGR"), QString());
    link(QStringLiteral("KvActLink"));
    auto &s = data().Settings();
    s.SetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager"), QStringLiteral("ACT2013"));
    s.SetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("DotNetVersion"), QStringLiteral("4.0"));
    s.SetSetting(QStringLiteral("CMLINK.ADN"), QStringLiteral("CMDB_Path"), QStringLiteral("/srv/act/contacts.pad"));
    // The test link accepts cmuser with this password and refuses "wrong", which the next test
    // uses.
    data().TestCMUserPass(QStringLiteral("cmuser"), QStringLiteral("secret"));
    auto *page = verify(QStringLiteral("CONFIGURELINK"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->succeeded()) << page->logText().toStdString();
    const QString log = page->logText();
    EXPECT_TRUE(log.contains(QStringLiteral("  Module Name: KvTestLink\n  Module Version: 1.0.0.0\n")));
    // The log shows just the part before the equals sign: the entry "Main=/data/main" appears as "
    // Database: Main".
    EXPECT_TRUE(log.contains(QStringLiteral("Contact Manager Link Supports Multiple Databases\n Database: Main\n Database: Archive\n")));
    // The session gets the full entries, name and path, with a tab after each one, the last
    // included. That is the format databaseListText() builds.
    EXPECT_EQ(data().GetSession(QStringLiteral("CMLinkVerify_DatabaseList")), QStringLiteral("Main=/data/main\tArchive=/data/archive\t"));
    // " Login Successful" completes the login line, in the success style.
    bool found = false;
    // The search starts at 1 because a hit also looks at the entry before it, which must have been
    // left without a line end for the two to read as one line.
    for (int i = 1; i < page->log().size(); ++i)
        if (page->log().at(i).text == QStringLiteral(" Login Successful")) {
            found = true;
            EXPECT_EQ(page->log().at(i).style, TCMLinkVerify::Style::Success);
            EXPECT_FALSE(page->log().at(i - 1).lineEnd);
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Save"));
    // This one is an ASSERT, as a disabled Next would make the checks of the stored values below
    // fail without telling why.
    ASSERT_TRUE(host().nextButton().enabled);
    next();
    // CONFIGURELINK saves the module's group as well as CONTACTMGR, where VERIFYONLY leaves the
    // module's group alone.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ADN"), QStringLiteral("CMDB_Path")), QStringLiteral("/srv/act/contacts.pad"));
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("ACT2013"));
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("DotNetVersion")), QStringLiteral("4.0"));
    EXPECT_FALSE(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("LastVerified")).isEmpty());
    EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu());
    EXPECT_EQ(data().GetSession(QStringLiteral("CMLINKMENU")), QStringLiteral("TCMLINKMENU"));
}

TEST_P(LinkVerify, AWrongLoginIsLoggedAsAnErrorAndNothingIsSaved)
{
    // STD is stored while ACT is chosen in memory, so the check at the end can tell a kept choice
    // from an overwritten one.
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    link(QStringLiteral("KvActClassicLink"));
    data().Settings().SetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager"), QStringLiteral("ACT"));
    data().Settings().SetSetting(QStringLiteral("CMLINK.ACT"), QStringLiteral("CMDB_Path"), QStringLiteral("/srv/act/contacts.dbf"));
    data().TestCMUserPass(QStringLiteral("cmuser"), QStringLiteral("wrong"));
    auto *page = verify(QStringLiteral("CONFIGURELINK"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->succeeded());
    const QString log = page->logText();
    // No line break stands between "Login..." and "ERROR:", since the login line is still open
    // when the refusal arrives. The link's own reason follows on a line of its own.
    EXPECT_TRUE(log.endsWith(QStringLiteral("Attempting Login...ERROR: Unable to connect to the contact manager.\nLogin refused for cmuser.\n")))
        << log.toStdString();
    EXPECT_EQ(page->log().last().style, TCMLinkVerify::Style::Error);
    EXPECT_FALSE(host().nextButton().enabled);
    // Next is disabled here, so pressing it must neither leave the page nor save anything.
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmLinkVerify());
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("STD"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ACT"), QStringLiteral("CMDB_Path")), QString());
    EXPECT_FALSE(data().linkLoaded());
}

TEST_P(LinkVerify, SettingsTheLinkRefusesAreLoggedWithItsReason)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMC"));
    f->setGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("Broken=1"));
    link(QStringLiteral("KvGmLink"));
    // The login is a right one, so the failure can only come from the settings.
    data().TestCMUserPass(QStringLiteral("cmuser"), QStringLiteral("secret"));
    auto *page = verify(QStringLiteral("VERIFYONLY"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->succeeded());
    // The log ends right after the initializing step: settings that are refused stop the run
    // before a login is attempted.
    EXPECT_TRUE(page->logText().endsWith(QStringLiteral("Initializing contact manager link...\nThe settings name no GoldMine folder.\n")))
        << page->logText().toStdString();
}

TEST_P(LinkVerify, ALinkThatCannotBeMadeIsReportedAndNextStaysOff)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=ACT"));
    link(QString());
    // Earlier prompts are dropped so that the count below covers this run alone.
    f->prompter().clear();
    auto *page = verify(QStringLiteral("VERIFYONLY"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->succeeded());
    // The failure reaches the user as one prompt, and it is still an ordinary failed run: verify()
    // has seen hasRun() turn true.
    ASSERT_EQ(f->prompter().prompts().size(), 1);
    EXPECT_FALSE(host().nextButton().enabled);
}

TEST_P(LinkVerify, TheFolderModeMovesOnToTheFolderList)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=OLK"));
    link(QStringLiteral("KvOlkLink"));
    data().TestCMUserPass(QStringLiteral("cmuser"), QStringLiteral("secret"));
    // The pages are shown by hand instead of through verify(), which goes on using the
    // verification page after the run. In this mode the run itself leaves that page for the folder
    // list.
    data().SetSession(QStringLiteral("CMLinkVerify_Mode"), QStringLiteral("OUTLOOKFOLDERS"));
    host().ShowPage(pages::hub(), false);
    host().ShowPage(pages::cmLinkSelect(), true);
    host().ShowPage(pages::cmLinkVerify(), true);
    QCoreApplication::processEvents();
    auto *folders = current<TCMOutlookFolders>();
    ASSERT_NE(folders, nullptr);
    // The list offers the same entries that the run collects as databases, path included.
    EXPECT_EQ(folders->items(QStringLiteral("lstFolders")), (QStringList{"Main=/data/main", "Archive=/data/archive"}));
    // The value has one flag for each item in list order, so false, true picks the second,
    // "Archive=/data/archive", which is stored below as DefaultDatabase.
    folders->setValue(QStringLiteral("lstFolders"), QVariantList{false, true});
    next();
    // The folder list leads back to the verification, which has to run a second time before
    // anything is saved. The event loop must therefore turn once more before the last Next.
    ASSERT_EQ(host().currentClassName(), pages::cmLinkVerify());
    QCoreApplication::processEvents();
    next();
    EXPECT_EQ(stored(QStringLiteral("CMLINK.TS"), QStringLiteral("DefaultDatabase")), QStringLiteral("Archive=/data/archive"));
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("OLK"));
    EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu());
}

TEST_P(LinkVerify, ALinkServerProgramIsVerifiedWithTheRightLoginAndRefusesTheWrongOne)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=ACT2013"));
    f->setGroup(QStringLiteral("CMLINK.ADN"), QStringLiteral("CMDB_Path=/srv/act/contacts.pad"));
    linkServer(QStringLiteral("KvActLink"));
    // The wrong password comes first, because the Next after the loop needs the page in the state
    // of a successful run. It also shows that a refused login does not spoil the following run.
    for (const auto &[password, ok] : {std::pair{QStringLiteral("wrong"), false}, std::pair{QStringLiteral("secret"), true}}) {
        data().TestCMUserPass(QStringLiteral("cmuser"), password);
        auto *page = verify(QStringLiteral("VERIFYONLY"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->succeeded(), ok) << page->logText().toStdString();
        // The module information is read before the login, so the name is in the log on both
        // passes.
        EXPECT_TRUE(page->logText().contains(QStringLiteral("  Module Name: KvTestLink\n"))) << page->logText().toStdString();
        EXPECT_EQ(page->logText().contains(QStringLiteral("Login refused for cmuser.")), !ok);
        EXPECT_EQ(host().nextButton().enabled, ok);
        // No link is carried over from one pass to the next; the second begins with none loaded.
        EXPECT_FALSE(data().linkLoaded());
    }
    next();
    // The group was set up without LastVerified, so a value here was written by Next.
    EXPECT_FALSE(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("LastVerified")).isEmpty());
}

TEST(LinkVerifyTexts, TheDatabaseListDropsBlankLinesAndTrimsTheRest)
{
    // Trimming works on the ends of an entry only: "  One = /a " becomes "One = /a", with the
    // blanks around the equals sign kept. The null and the blank entry add nothing, not even a
    // tab, and an entry without an equals sign is accepted.
    EXPECT_EQ(TCMLinkVerify::databaseListText({QStringLiteral("  One = /a "), QString(), QStringLiteral("   "), QStringLiteral("Two")}),
              QStringLiteral("One = /a\tTwo\t"));
    // With no entries there is no closing tab either.
    EXPECT_EQ(TCMLinkVerify::databaseListText({}), QString());
}

// Every LinkVerify test runs once for each engine, since what Save writes goes through the real
// database.
INSTANTIATE_TEST_SUITE_P(Engines, LinkVerify, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
