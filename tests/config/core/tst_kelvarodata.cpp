// The data module over a real database on both engines: session values,
// statements, the administrator login, the contact-manager login and codes,
// and the script functions.

#include "configfixture.h"

#include <config/core/cmcodes.h>
#include <framework/framework.h>
#include <contract/linkmodules.h>
#include <registry/iniregistry.h>
#include <testlinkcontrol.h>
#include <foundation/legacyscrambler.h>
#include <passwords/userpasswords.h>
#include <secrets/secretbox.h>
#include <settings/kelvarosettings.h>

#include <QDir>
#include <QFile>
#include <QPointer>

using namespace kv::config;
using kvtest::config::ConfigTest;

// Exercises one TKelvaroData through its public calls, while the inherited fixture f supplies the
// database, users, setting groups, traced statements and reported messages. Most tests prepare
// rows or groups through f, call the data module, and then read the result back from the module or
// straight from the tables. Tests that need a contact-manager link build a second module through
// LinkedData, whose registry points at a test link. Results come in two layers: the outer one
// tells whether the call worked, the inner value what it found.
class KelvaroDataTest : public ConfigTest {};

TEST_P(KelvaroDataTest, SessionNamesIgnoreCaseAndEmptyRemoves)
{
    auto &d = f->data();
    EXPECT_EQ(d.GetSession(QStringLiteral("NEVERSET")), QString());
    d.SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("12"));
    EXPECT_EQ(d.GetSession(QStringLiteral("UserDeptId")), QStringLiteral("12"));
    d.SetSession(QStringLiteral("userdeptid"), QString());
    // GetSession gives an empty string for a missing name as well, so only the name list can show
    // that the entry was really removed.
    EXPECT_TRUE(d.sessionNames().isEmpty());

    auto held = std::make_unique<QObject>();
    // A QPointer turns null when its object is destroyed, which lets the test watch the object
    // after ownership has moved into the session.
    QPointer<QObject> first = held.get();
    d.SetSessionObj(QStringLiteral("A"), std::move(held));
    EXPECT_EQ(d.SessionObjCount(), 1);
    d.SetSessionObj(QStringLiteral("a"), std::make_unique<QObject>());
    EXPECT_TRUE(first.isNull()); // the old object of a held name is freed
    // Null removes the entry, just as an empty string does for text values.
    d.SetSessionObj(QStringLiteral("A"), nullptr);
    EXPECT_EQ(d.SessionObjCount(), 0);
}

TEST_P(KelvaroDataTest, ExecSqlOpensAnyStatementThatSaysSelect)
{
    auto &d = f->data();
    const qint64 dept = f->addDepartment(QStringLiteral("GONE"), QStringLiteral("Gone"));
    // The statement is a delete, but the word select in its subquery makes ExecSql open it and
    // return a row set. The count below proves that the delete still ran.
    auto rows = d.ExecSql(QStringLiteral("delete from depts where DEPTS_ID in (select DEPTS_ID from depts where DEPTID = :id)"),
                          {{QStringLiteral(":id"), QStringLiteral("GONE")}});
    ASSERT_TRUE(rows) << rows.error().toStdString();
    EXPECT_NE(rows.value(), nullptr);
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from depts where DEPTS_ID = :id"), {{QStringLiteral(":id"), dept}}).toInt(), 0);
    auto plain = d.ExecSql(QStringLiteral("update depts set DEPTNAME = DEPTNAME"));
    ASSERT_TRUE(plain);
    // Success with a null pointer means the statement ran without opening a row set, so callers
    // must test the pointer as well as the result.
    EXPECT_EQ(plain.value(), nullptr);
    auto none = d.CountSql(QStringLiteral("select DEPTS_ID from depts where DEPTID = :id"), {{QStringLiteral(":id"), QStringLiteral("NONE")}});
    ASSERT_TRUE(none);
    // No matching row is a count of 0, not an error.
    EXPECT_EQ(none.value(), 0);
}

TEST_P(KelvaroDataTest, TracingLogsStatementsNeverValues)
{
    auto login = f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword());
    ASSERT_TRUE(login);
    EXPECT_EQ(login.value(), LoginResult::Accepted);
    // Without this check an empty trace would let the loop below pass without testing anything.
    ASSERT_FALSE(f->traced().isEmpty());
    for (const QString &sql : f->traced()) {
        EXPECT_FALSE(sql.contains(f->adminPassword()));
        // The closing quote matters: a user name pasted into the SQL as a literal would end in
        // ADMIN', while a bound parameter leaves no such text.
        EXPECT_FALSE(sql.contains(QStringLiteral("ADMIN'")));
    }
}

TEST_P(KelvaroDataTest, LoginCases)
{
    auto &d = f->data();
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    const qint64 plainUser = f->addUser(QStringLiteral("JOE"), QStringLiteral("Joe"), dept, true, false);
    // The cheapest hash setting keeps the test quick; it has no bearing on which logins are
    // accepted.
    ASSERT_TRUE(kv::SetUserPassword(*f->database(), plainUser, QStringLiteral("pw"), kv::secrets::HashCost::Minimum));
    const qint64 noPassword = f->addUser(QStringLiteral("NOPW"), QStringLiteral("No password"), dept, true, true);
    ASSERT_GT(noPassword, 0);
    // A legacy scrambled password, typed in another letter case, is accepted once and replaced by a hash.
    const qint64 legacy = f->addUser(QStringLiteral("OLD"), QStringLiteral("Old"), dept, true, true);
    // Written straight into OPPASS, because SetUserPassword would store a hash and the legacy path
    // would never be reached. The scrambling takes the user name OLD as its second input, so the
    // text belongs to this user.
    ASSERT_TRUE(f->database()->execute(QStringLiteral("UPDATE USERS SET OPPASS = :p WHERE USERS_ID = :id"),
                                       {{QStringLiteral(":p"), kv::ScrambleText(QStringLiteral("SECRET"), QStringLiteral("OLD"), true)},
                                        {QStringLiteral(":id"), legacy}}));

    const qint64 plain = f->addUser(QStringLiteral("PLAIN"), QStringLiteral("Plain"), dept, true, true);
    // The third form of stored password: readable text in OPPASS, neither scrambled nor hashed.
    ASSERT_TRUE(f->database()->execute(QStringLiteral("UPDATE USERS SET OPPASS = 'Plain1' WHERE USERS_ID = :id"), {{QStringLiteral(":id"), plain}}));

    struct Case {
        const char *user;
        const char *password;
        LoginResult result;
        const char *message;
    };
    // Order counts. JOE gets NotSupervisor for the right and the wrong password alike, so the
    // answer doesn't reveal whether the password matched. ADMIN comes last because OperId is
    // checked after the loop. An empty message means that nothing may be reported, which also
    // holds for the unknown user.
    const Case cases[] = {
        {"NOBODY", "x", LoginResult::UnknownUser, ""},
        {"ADMIN", "wrong", LoginResult::WrongPassword, "Invalid Password"},
        {"JOE", "pw", LoginResult::NotSupervisor, "You must be a Supervisor to run KvConfig"},
        {"JOE", "wrong", LoginResult::NotSupervisor, "You must be a Supervisor to run KvConfig"},
        {"NOPW", "", LoginResult::Accepted, ""},
        {"OLD", "secret", LoginResult::Accepted, ""},
        {"PLAIN", "plain1", LoginResult::WrongPassword, "Invalid Password"}, // stored plain: exact only
        {"PLAIN", "Plain1", LoginResult::Accepted, ""},
        {"ADMIN", "secret-for-tests", LoginResult::Accepted, ""},
    };
    for (const Case &c : cases) {
        // Reports pile up across the cases, so the old size is the index of the first message this
        // case adds.
        const qsizetype before = f->reported().size();
        auto login = d.ValidLogin(QString::fromLatin1(c.user), QString::fromLatin1(c.password));
        // A refused login is still a successful call whose value says why; an error here would
        // mean that the check itself could not be done.
        ASSERT_TRUE(login) << c.user << ": " << login.error().toStdString();
        EXPECT_EQ(login.value(), c.result) << c.user;
        if (*c.message)
            EXPECT_EQ(f->reported().value(before), QString::fromLatin1(c.message)) << c.user;
        else
            EXPECT_EQ(f->reported().size(), before) << c.user;
    }
    EXPECT_EQ(d.OperId(), QStringLiteral("ADMIN"));
    // The accepted login of OLD emptied the scrambled column and filled the hash column, so the
    // old form can't be used again.
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT OPPASS FROM USERS WHERE USERS_ID = :id"), {{QStringLiteral(":id"), legacy}}).toString().isEmpty());
    EXPECT_FALSE(f->scalar(QStringLiteral("SELECT OPPASSHASH FROM USERS WHERE USERS_ID = :id"), {{QStringLiteral(":id"), legacy}}).toString().isEmpty());
}

TEST_P(KelvaroDataTest, ContactManagerLoginIsSealedAndTheDirtyFlagFollowsWrites)
{
    auto &d = f->data();
    ASSERT_TRUE(d.ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
    EXPECT_FALSE(d.CmUserPassChanged());
    // The setter compares before it marks a change, so writing back the current value leaves the
    // flag down.
    d.setCMUser(d.CMUser()); // the same value: not a change
    EXPECT_FALSE(d.CmUserPassChanged());
    d.setCMUser(QStringLiteral("cmadmin"));
    d.setCMPassword(QStringLiteral("cm-secret"));
    EXPECT_TRUE(d.CmUserPassChanged());
    ASSERT_TRUE(d.UpdateLoggedInCMLogin());
    // Saving does not lower the flag; it stays up until the next login reads the stored values.
    EXPECT_TRUE(d.CmUserPassChanged());
    // Read directly from the table, since the CMPassword getter returns the opened text and would
    // hide how it is stored.
    const QString stored = f->scalar(QStringLiteral("SELECT OP_CM_PASSWORD_PROT FROM USERS WHERE OPERID = 'ADMIN'")).toString();
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("cm-secret")));
    // The next login reads it back and clears the flag.
    ASSERT_TRUE(d.ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
    EXPECT_EQ(d.CMUser(), QStringLiteral("cmadmin"));
    EXPECT_EQ(d.CMPassword(), QStringLiteral("cm-secret"));
    EXPECT_FALSE(d.CmUserPassChanged());
}

TEST_P(KelvaroDataTest, ModuleDataKeyAndLinkErrors)
{
    auto &d = f->data();
    struct Case {
        const char *code;
        const char *group;
        const char *module;
    };
    // Codes are matched with exact case. STD gives group CMLINK.SA and module KvStandAloneLink,
    // while std is treated like the unknown XYZ: no group, and the code itself comes back as the
    // module name.
    const Case cases[] = {{"STD", "CMLINK.SA", "KvStandAloneLink"}, {"GMW", "CMLINK.GM", "KvGmLink"},
                          {"ACT2013", "CMLINK.ADN", "KvActLink"},  {"OLK", "CMLINK.TS", "KvOlkLink"},
                          {"std", "", "std"},                       {"XYZ", "", "XYZ"}};
    for (const Case &c : cases) {
        f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=") + QString::fromLatin1(c.code));
        EXPECT_EQ(d.ModuleDataKey(), QString::fromLatin1(c.group)) << c.code;
        EXPECT_EQ(linkModuleName(QString::fromLatin1(c.code)), QString::fromLatin1(c.module)) << c.code;
    }
    // An empty group leaves no contact-manager code, so loading ends with an error and no link is
    // kept.
    f->setGroup(QStringLiteral("CONTACTMGR"), QString());
    auto link = d.LoadCurrentCMLink(true);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), QStringLiteral("The contact manager is not configured properly."));
    EXPECT_FALSE(d.linkLoaded());
}

TEST_P(KelvaroDataTest, ScriptFunctionsAreMadeOnceAndFound)
{
    auto &d = f->data();
    // The first request creates the document when the settings hold none.
    auto doc = d.GetXMLScriptFunctions();
    ASSERT_TRUE(doc) << doc.error().toStdString();
    EXPECT_EQ(doc->documentElement().tagName(), QStringLiteral("KVScripts"));
    EXPECT_FALSE(TKelvaroData::FindScriptFunction(doc.value(), QStringLiteral("getpriority")).isNull());
    EXPECT_FALSE(TKelvaroData::FindScriptFunction(doc.value(), QStringLiteral("billnewinquiry")).isNull());
    // An unknown name gives a null element rather than an error, so callers have to test isNull
    // before using the result.
    EXPECT_TRUE(TKelvaroData::FindScriptFunction(doc.value(), QStringLiteral("other")).isNull());
    // Stored: the group holds the document now.
    f->data().Settings().ReloadGroup(QStringLiteral("KVScripts"));
    EXPECT_TRUE(d.Settings().GetSettingGroupText(QStringLiteral("KVScripts")).contains(QStringLiteral("billnewinquiry")));
}

TEST_P(KelvaroDataTest, MarkerFilesRecordTheConfiguredLink)
{
    // Set before create is called, because the marker file is written while the new module starts.
    // GMS leads to KVGMLINK.DAT and must not leave the file of another link.
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMS"));
    kv::config::TKelvaroData::Options o;
    o.serverFolder = kv::ServerFolder::fromStored(f->serverDir());
    // No database is passed, so this module has to find and open it through the server folder
    // alone.
    auto again = TKelvaroData::create(o);
    ASSERT_TRUE(again) << again.error().toStdString();
    EXPECT_TRUE(QFile::exists(f->serverDir() + QStringLiteral("KVGMLINK.DAT")));
    EXPECT_FALSE(QFile::exists(f->serverDir() + QStringLiteral("KVOLLINK.DAT")));
}

// Each TEST_P above and below runs once per engine, with the engine in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, KelvaroDataTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

TEST(KelvaroDataStart, ADatabaseThatCannotBeOpenedEndsTheStart)
{
    QTemporaryDir dir;
    // The folder exists but holds no configuration, so the start gets past the folder check and
    // fails at the database. The second case has no server folder at all and ends with its own
    // message.
    QDir(dir.path()).mkpath(QStringLiteral("Configuration"));
    kv::config::TKelvaroData::Options o;
    o.serverFolder = kv::ServerFolder::fromStored(dir.path());
    auto data = TKelvaroData::create(o);
    EXPECT_FALSE(data);
    kv::config::TKelvaroData::Options none;
    auto noFolder = TKelvaroData::create(none);
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error(), QStringLiteral("Unable to configure from this machine.  Please install a Kelvaro client first"));
}

namespace {
// A data module whose registry names the test link module as the standalone link.
struct LinkedData {
    explicit LinkedData(kvtest::config::ConfigFolders &f) : registry(dir.filePath(QStringLiteral("registry.ini")))
    {
        (void)kv::cmlinks::registerInprocLinkModule(registry, QStringLiteral("KvStandAloneLink"), kvtest::testLinkClassId(),
                                                    QStringLiteral(KVTEST_TESTLINK));
        TKelvaroData::Options o;
        o.serverFolder = kv::ServerFolder::fromStored(f.serverDir());
        o.registry = &registry;
        // Shares the fixture's open database, so groups set through f are the ones this module
        // reads. If create fails, data stays null, which is why the tests check it before use.
        auto made = TKelvaroData::create(o, f.database());
        if (made)
            data = std::move(made.value());
    }
    // Member order matters. The registry file lives in dir, so dir must be constructed first, and
    // data keeps a pointer to the registry, so it is declared last and destroyed first.
    QTemporaryDir dir;
    kv::registry::IniRegistry registry;
    std::unique_ptr<TKelvaroData> data;
};
} // namespace

TEST_P(KelvaroDataTest, TheStandaloneLinkGetsOneDatabaseLineAndIsCached)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // Two entries for the same key in different letter case, with an unrelated one between them.
    // Loading must replace both with a single CMDB_Path line for the current database and pass
    // Other=1 through untouched.
    f->setGroup(QStringLiteral("CMLINK.SA"), QStringLiteral("cmdb_path=old\r\nOther=1\r\nCMDB_Path=older"));
    LinkedData linked(*f);
    ASSERT_NE(linked.data, nullptr);
    auto &d = *linked.data;
    // Sets the login that the next load with true will use. The test link accepts this pair and
    // refuses the password wrong in the next test.
    d.TestCMUserPass(QStringLiteral("cmuser"), QStringLiteral("secret"));
    auto link = d.LoadCurrentCMLink(true);
    ASSERT_TRUE(link) << link.error().toStdString();
    // The test link offers an extra interface that hands back the configuration text it was given,
    // so the check sees what arrived at the link.
    auto *control = kv::cmlinks::queryInterface<kvtest::ITestLinkControl>(link.value());
    ASSERT_NE(control, nullptr);
    const QStringList lines = control->configuration().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QStringLiteral("CMDB_Path"), Qt::CaseInsensitive).size(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("CMDB_Path=FILE NAME=") + d.KelvaroDB().dataLink().fileName));
    EXPECT_TRUE(lines.contains(QStringLiteral("Other=1")));
    // Cached: the same object, nothing configured again.
    auto again = d.LoadCurrentCMLink(true);
    ASSERT_TRUE(again);
    // Comparing the pointers shows that the second load made no new object.
    EXPECT_EQ(again.value(), link.value());
    d.UnloadCMLink();
    EXPECT_FALSE(d.linkLoaded());
}

TEST_P(KelvaroDataTest, ARefusedContactManagerLoginIsReported)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    LinkedData linked(*f);
    ASSERT_NE(linked.data, nullptr);
    auto &d = *linked.data;
    d.TestCMUserPass(QStringLiteral("cmuser"), QStringLiteral("wrong"));
    auto link = d.LoadCurrentCMLink(true);
    ASSERT_FALSE(link);
    // The error carries both the module's own sentence and the text from the link, so the user
    // sees who refused and why.
    EXPECT_TRUE(link.error().contains(QStringLiteral("The contact manager refused the login of cmuser.")));
    EXPECT_TRUE(link.error().contains(QStringLiteral("Login refused for cmuser.")));
    // A link whose login failed is not cached; otherwise the next load would hand it out as if it
    // were logged in.
    EXPECT_FALSE(d.linkLoaded());
    // Without the login the object is made and kept; a later login asks no more.
    auto plain = d.LoadCurrentCMLink(false);
    ASSERT_TRUE(plain) << plain.error().toStdString();
    EXPECT_TRUE(d.LoadCurrentCMLink(true));
}

TEST_P(KelvaroDataTest, TableModulesAreRegisteredByNameInAnyCase)
{
    // Mixed spellings on purpose: the lookup must find a type whatever letter case the caller
    // uses.
    for (const char *name : {"reports", "bbspost", "CMTRANSLATE", "QUEUE_VIEWS", "USERSETTINGS", "Rates"})
        EXPECT_NE(kv::data::GetObjectType(QString::fromLatin1(name)), nullptr) << name;
    // A lower bound, so that registering further tables does not break the test.
    EXPECT_GE(kv::data::RegisteredObjectTypes().size(), 50);
}
