/*
 * Exercises the GoldMine link object TKvGmLinkObj against a client library loaded from one fixed
 * folder, and then the same link as a separate program. The in-process tests build links that
 * share one GmProcess, send them to GoldMineFolder databases, and check both the answers and the
 * calls the folder logged. Reading calls() also starts a new log, so a discarded calls() marks the
 * point from which a test counts. For the program, a global environment must prepare a private
 * registry and register the server before the shared conformance suite asks a factory for link
 * objects.
 */
#include <gmlink/gmaccess.h>
#include <gmlink/kvgmlinkobj.h>
#include <host/linkserverconnector.h>

#include <contract/linkmodules.h>
#include <registry/iniregistry.h>

#include <goldminesubject.h>
#include <linkconformance.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::cmlinks;
using namespace kv::cmlinks::gm;

namespace kvtest {

namespace {

// Used twice: the fixture hands it to GmProcess directly, and the program finds the same folder
// through its LibraryFolder registry value.
const QString kLibraryFolder = QStringLiteral(KVTEST_GMCLIENT_DIR);

// Turns a string list result into something comparable. A null list becomes the single string
// "<nil>", so it cannot pass for an empty list; a failed result records a test failure and yields
// an empty list, letting the test go on.
QStringList lines(const kv::Result<StringsRef> &list)
{
    EXPECT_TRUE(list.ok()) << (list.ok() ? "" : list.error().toStdString());
    return list.ok() ? copyStrings(*list).value_or(QStringList{QStringLiteral("<nil>")}) : QStringList();
}

// Links made by one test share the fixture's process, which is what lets the tests watch sessions
// being reused and the login changing hands. Links are locals of the test body, so they are gone
// before these members are destroyed.
class GmLink : public ::testing::Test {
protected:
    // The clock stands still at 4 March 2026, 09:05, and the formats are US ones. Expected values
    // such as the time 09:05 and the date 3/15/2024 depend on both, not on the machine running the
    // test.
    std::unique_ptr<TKvGmLinkObj> make()
    {
        return std::make_unique<TKvGmLinkObj>(process, QStringLiteral("5.0.0.1"),
                                              [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5)); },
                                              kv::FormatSettings::us());
    }
    // Configures first, because the login needs the folders from the configuration. The extra text
    // is appended to the settings, so it has to bring its own leading line break. EXPECT is used
    // because ASSERT cannot return from a function with a result; after a failure the link is
    // still handed back.
    std::unique_ptr<TKvGmLinkObj> loggedIn(GoldMineFolder &folder, const QString &user = QStringLiteral("master"),
                                           const QString &password = QStringLiteral("secret"),
                                           const QString &extra = QString())
    {
        auto link = make();
        auto configured = link->SetModuleConfiguration(folder.configuration(extra));
        // A result can hold false without being an error, and then there is no error text to read;
        // hence the ok() test before error().
        EXPECT_TRUE(configured.valueOr(false)) << (configured.ok() ? "" : configured.error().toStdString());
        // A refused login is a value of false, not a failed result, so the reason comes from
        // ErrorResultString.
        auto in = link->Login(user, password);
        EXPECT_TRUE(in.valueOr(false)) << link->ErrorResultString().value().toStdString();
        return link;
    }

    GmProcess process{kLibraryFolder};
    GoldMineFolder gm;
};

} // namespace

TEST(GmClientLibraryLoader, OnlyThePinnedFolderIsSearched)
{
    // One object is loaded twice: the second call names a folder that does not exist and still
    // succeeds, because the library from the first call is kept.
    GmClientLibrary found;
    ASSERT_TRUE(found.load(kLibraryFolder).ok());
    EXPECT_EQ(found.libraryName(), QStringLiteral("GM5S32.DLL")) << "the newer names are not there";
    EXPECT_TRUE(found.load(QStringLiteral("/elsewhere")).ok()) << "a loaded library stays";

    struct Case { QString folder; const char *expected; };
    QTemporaryDir empty, impostor;
    // The copy has a file name the loader looks for but none of the functions. It must therefore
    // be reported as a missing function, not as a library that was not found.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KVTEST_NOT_A_CLIENT_LIBRARY), impostor.filePath(QStringLiteral("GM7S32.DLL"))));
    // Three ways of finding nothing share one message: no folder, a folder that is not absolute,
    // and a real but empty folder. The fourth case gets as far as opening a file.
    const Case cases[] = {
        {QString(), "Unable to locate the Goldmine third party support dll"},
        {QStringLiteral("relative/folder"), "Unable to locate the Goldmine third party support dll"},
        {empty.path(), "Unable to locate the Goldmine third party support dll"},
        {impostor.path(), "Function GMW_LoadBDE not found in GM7S32.DLL"},
    };
    for (const Case &c : cases) {
        // A new object for each case, since one that has loaded a library would accept the next
        // folder without looking.
        GmClientLibrary library;
        const auto loaded = library.load(c.folder);
        ASSERT_FALSE(loaded.ok()) << c.folder.toStdString();
        // Only the start of the message is compared, so text that follows it may vary.
        EXPECT_TRUE(loaded.error().startsWith(QLatin1String(c.expected))) << loaded.error().toStdString();
    }
}

TEST_F(GmLink, RefusedLoginsSayWhy)
{
    auto link = make();
    ASSERT_TRUE(link->SetModuleConfiguration(gm.configuration()).valueOr(false));
    // The fallback is true so that a failed result cannot pass for a refusal: only a genuine value
    // of false satisfies the comparison. Other checks here choose their fallback the same way.
    EXPECT_EQ(link->Login(QStringLiteral("master"), QStringLiteral("guess")).valueOr(true), false);
    EXPECT_EQ(link->ErrorResultString().value(),
              goldMineErrorText(QStringLiteral("The MASTER user does not have access to this contact (GoldMine Error -9)")));
    // Swaps the database path inside otherwise good settings and configures the same object again.
    // The settings are accepted; the bad folder only shows at the login that follows.
    ASSERT_TRUE(link->SetModuleConfiguration(gm.configuration().replace(gm.path(), QStringLiteral("/no/such/db")))
                    .valueOr(false));
    EXPECT_EQ(link->Login(QStringLiteral("master"), QStringLiteral("secret")).valueOr(true), false);
    EXPECT_TRUE(link->ErrorResultString().value().contains(
        QStringLiteral("Invalid CommonDir (GoldMine Error -6).  The CommonDir is where the Contact1 table should reside."
                       "If the \"/no/such/db\" CommonDir is a directory")));
    // Missing GoldDir is found while the settings are read, so this is a failed result and not a
    // false one.
    const auto noGold = link->SetModuleConfiguration(QStringLiteral("SysDir=/s"));
    ASSERT_FALSE(noGold.ok());
    EXPECT_TRUE(noGold.error().endsWith(QStringLiteral("The GoldDir is where the CAL table should reside.")));
}

TEST_F(GmLink, TheProcessLoginFollowsTheCallerBeingServed)
{
    GoldMineFolder other;
    auto first = loggedIn(gm);
    auto second = loggedIn(other, QStringLiteral("ann"), QStringLiteral("pw2"));
    // Throws away the calls made by the two logins. The process is now logged in as the second
    // caller, on the other folder.
    gm.calls();
    other.calls();
    EXPECT_EQ(first->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));
    EXPECT_EQ(second->LoadContact(QStringLiteral("A2"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0200"));
    // The first read had to bring the process back to this folder and the second had to take it to
    // the other one, so both logs show one engine load since the logins.
    EXPECT_EQ(gm.calls().count(QStringLiteral("GMW_LoadBDE")), 1);
    EXPECT_EQ(other.calls().count(QStringLiteral("GMW_LoadBDE")), 1);
    // A caller that has not logged in never reads through another's login.
    auto stranger = make();
    ASSERT_TRUE(stranger->SetModuleConfiguration(gm.configuration()).valueOr(false));
    const auto refused = stranger->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().endsWith(QStringLiteral("Unable to load the contact - not logged into Goldmine")));
    // Logging out puts the first caller in the stranger's position: its next read is an error, not
    // an empty value.
    EXPECT_TRUE(first->Logout().valueOr(false));
    EXPECT_FALSE(first->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).ok());
}

TEST_F(GmLink, ReleasedSessionsAreReused)
{
    // Declared before the links, so it is destroyed after them. The callback holds a reference to
    // it and may run once more when a link is released at the end of the test.
    QString label;
    process.sessionsChanged = [&] { label = process.sessionLabel(); };
    auto a = make();
    auto b = make();
    EXPECT_EQ(label, QStringLiteral("2 sessions, 2 active"));
    // The index has to be taken before the reset, which destroys the link that knows it.
    const int freed = a->sessionIndex();
    a.reset();
    // Releasing a link leaves its session in the total and lowers only the active count, from 2 to
    // 1. The next link takes the free slot, so the total stays at 2 instead of growing to 3.
    EXPECT_EQ(label, QStringLiteral("2 sessions, 1 active"));
    auto c = make();
    EXPECT_EQ(c->sessionIndex(), freed);
    EXPECT_EQ(label, QStringLiteral("2 sessions, 2 active"));
}

TEST_F(GmLink, FieldsSearchesAndContacts)
{
    auto link = loggedIn(gm);
    const QStringList fields = lines(link->GetFieldList());
    EXPECT_TRUE(fields.contains(QStringLiteral("Contact1.Phone1=C,25,Phone")));
    // The primary e-mail address is offered as a field of its own at the end of the list, under an
    // id that LoadContact accepts and UpdateContact refuses.
    EXPECT_EQ(fields.last(), QStringLiteral("KVGMLINK.PRIEMAIL=C, 35,Primary E-Mail Address"));
    // Fourteen entries give the indexes 0 to 13; the e-mail search further down uses 13.
    EXPECT_EQ(lines(link->GetSearchableFields()).size(), 14);

    // A hit is a run of 15 strings that starts with the account number, so a size of 15 means
    // exactly one contact. The apostrophe in the value must survive the search.
    const QStringList contains = lines(link->SearchContacts(1, 1, QStringLiteral("o'hara")));
    ASSERT_EQ(contains.size(), 15);
    EXPECT_EQ(contains.first(), QStringLiteral("A1"));
    const QStringList begins = lines(link->SearchContacts(0, 0, QStringLiteral("blue")));
    ASSERT_EQ(begins.size(), 15);
    EXPECT_EQ(begins.first(), QStringLiteral("A2"));

    // The whole address finds A1; the domain then A1 and A2.
    const QStringList email = lines(link->SearchEmailAddress(QStringLiteral("ann@example.com")));
    QStringList ids;
    // Steps from one account number to the next: three hits make 45 strings, and the ids stand at
    // 0, 15 and 30.
    for (int i = 0; i < email.size(); i += 15)
        ids << email.at(i);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("A1"), QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(lines(link->SearchContacts(13, 0, QStringLiteral("ann@example.com"))), email);

    gm.calls();
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.City")).valueOr(QString()),
              QStringLiteral("Cork"));
    // Two fields of one contact were read since the log was emptied, with a single open between
    // them.
    EXPECT_EQ(gm.calls().count(QStringLiteral("GMW_DB_Open")), 1) << "the table stays open for the next read";
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact2.UFIRSTBUY")).valueOr(QString()),
              QStringLiteral("3/15/2024"));
    // An unknown contact is a success with an empty value. The fallback "x" would show up if the
    // call had failed instead.
    EXPECT_EQ(link->LoadContact(QStringLiteral("NOPE"), QStringLiteral("Contact1.Phone1")).valueOr(QStringLiteral("x")),
              QString());
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("KVGMLINK.PRIEMAIL")).valueOr(QString()),
              QStringLiteral("ann@example.com"));

    // Seven strings for each person, with gaps kept as empty strings so the positions hold. Dan
    // Hill lacks a second phone number and an e-mail address, yet still fills seven places.
    EXPECT_EQ(lines(link->GetSecondaryContacts(QStringLiteral("A1"))),
              (QStringList{QStringLiteral("Cara Hill"), QStringLiteral("555-0111"), QStringLiteral("555-0112"),
                           QStringLiteral("Cork"), QStringLiteral("CO"), QStringLiteral("T12"),
                           QStringLiteral("cara@example.com"), QStringLiteral("Dan Hill"), QStringLiteral("555-0113"),
                           QString(), QStringLiteral("Cork"), QStringLiteral("CO"), QStringLiteral("T12"), QString()}));
}

TEST_F(GmLink, UpdatesWriteOrSayWhyNot)
{
    auto link = loggedIn(gm);
    EXPECT_TRUE(link->UpdateContact(QStringLiteral("A1"), QStringLiteral("Contact1.City"), QStringLiteral("Galway"))
                    .valueOr(false));
    // Asks the database itself, so a value merely remembered by the link would not satisfy the
    // check.
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT CITY FROM CONTACT1 WHERE ACCOUNTNO = 'A1'")),
              QStringList{QStringLiteral("Galway")});
    EXPECT_FALSE(link->UpdateContact(QStringLiteral("A1"), QStringLiteral("KVGMLINK.PRIEMAIL"), QStringLiteral("x"))
                     .valueOr(true));
    // A contact that is not there changes nothing, not even the record the seek stopped at.
    EXPECT_FALSE(link->UpdateContact(QStringLiteral("A0"), QStringLiteral("Contact1.City"), QStringLiteral("Nowhere"))
                     .valueOr(true));
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT COUNT(*) FROM CONTACT1 WHERE CITY = 'Nowhere'")), QStringList{QStringLiteral("0")});
    // Makes the replace step return 0. Unlike the two refusals above, which are values of false,
    // this comes back as an error that names the field.
    gm.fail(QStringLiteral("GMW_DB_Replace"), QStringLiteral("0"));
    const auto failed = link->UpdateContact(QStringLiteral("A1"), QStringLiteral("Contact1.City"), QStringLiteral("X"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), goldMineErrorText(QStringLiteral("Unable to replace field \"City\"Goldmine Error # 0")));
}

TEST_F(GmLink, ActivitiesAndThePerCallerClock)
{
    // Both callers use the same database but keep their own time setting: one a fixed 08:00, the
    // other the clock's 09:05.
    auto fixed = loggedIn(gm, QStringLiteral("master"), QStringLiteral("secret"), QStringLiteral("\r\nACT_TIME=08:00"));
    auto actual = loggedIn(gm, QStringLiteral("ann"), QStringLiteral("pw2"), QStringLiteral("\r\nACT_TIME=ACTUAL"));
    // An empty id asks for a new entry, and the id of that entry is returned. Passing it back, as
    // the next call does, changes the entry in place and returns the same id.
    const QString id = fixed->PutActivity(QString(), QStringLiteral("A1"), false, QStringLiteral("n1"),
                                          QStringLiteral("Hara Trading"), QStringLiteral("r1"), QString())
                           .valueOr(QString());
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(fixed->PutActivity(id, QStringLiteral("A1"), false, QStringLiteral("n2"), QString(), QStringLiteral("r2"),
                                 QString())
                  .valueOr(QString()),
              id);
    // An id that matches no entry leads to a new one, here for A2.
    ASSERT_TRUE(actual->PutActivity(QStringLiteral("gone"), QStringLiteral("A2"), false, QString(), QString(),
                                    QString(), QString())
                    .ok());
    // Columns are joined by "|". A1 carries the second call's notes and reference with the fixed
    // time; A2 has the clock's time, and its empty notes and reference leave three bars in a row.
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT ACCOUNTNO, ONTIME, NOTES, REF, USERID FROM CAL ORDER BY ACCOUNTNO")),
              (QStringList{QStringLiteral("A1|08:00|n2|r2|HELPDESK"), QStringLiteral("A2|09:05|||HELPDESK")}));
    // With the flag set to true the entry leaves CAL and a history record takes its place, so no
    // id comes back. The one row left in CAL is A2's.
    EXPECT_EQ(fixed->PutActivity(id, QStringLiteral("A1"), true, QStringLiteral("done"), QString(), QStringLiteral("r3"),
                                 QString())
                  .valueOr(QStringLiteral("x")),
              QString());
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT COUNT(*) FROM CAL")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT USERID, SRECTYPE, ONTIME, NOTES, RESULTCODE FROM CONTHIST")),
              QStringList{QStringLiteral("helpdesk|T|08:00|done|FIN")});
}

TEST_F(GmLink, DatabaseListAndSwitching)
{
    auto link = loggedIn(gm);
    EXPECT_EQ(lines(link->GetDatabaseList()),
              (QStringList{QStringLiteral("Main=") + gm.path(), QStringLiteral("Sql=MSSQL:GMSQL:dbo"),
                           QStringLiteral("Drive=C:\\GM\\Other"), QStringLiteral("Gone=")}));
    const auto selected = link->SelectDatabaseByIndex(0);
    ASSERT_TRUE(selected.ok()) << selected.error().toStdString();
    EXPECT_TRUE(*selected);
    GoldMineFolder other;
    // Moves to the other folder without a new Login from the test, so the link has to reuse the
    // user and password it already has.
    EXPECT_TRUE(link->SelectDatabase(other.path()).valueOr(false));
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));
    // This log was never emptied, so the count covers both the switch and the read: the engine was
    // loaded once, and the read did not load it again.
    EXPECT_EQ(other.calls().count(QStringLiteral("GMW_LoadBDE")), 1);
}

// --- the KvGmLink program, out of process ------------------------------------------

namespace {

// The test framework runs SetUp before the first test, so the registration is in place when the
// conformance suite creates its objects.
class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Has to come first: the registry object below and the program started after it must both
        // use the private folder.
        useOwnRuntimeAndRegistry(m_dir.path());
        kv::registry::IniRegistry registry;
        ASSERT_TRUE(registry.writeString(kv::registry::productKey() + QStringLiteral("\\KvGmLink"),
                                         QStringLiteral("LibraryFolder"), kLibraryFolder)
                        .ok());
        // Waits for the program to finish registering itself. Without that entry the factory could
        // not resolve the class id.
        ASSERT_EQ(QProcess::execute(QStringLiteral(KVTEST_KVGMLINK), {QStringLiteral("/REGSERVER")}), 0);
    }

private:
    QTemporaryDir m_dir;
};

// Exists for its initializer, which runs before main starts the tests. The framework takes
// ownership of the environment and deletes it, so nothing here does.
const auto *const kProgramEnvironment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// The registry is declared before the factory built on it, and so is destroyed after it.
struct GmProgramSubject : ConformanceSubject {
    GoldMineFolder gm;
    kv::registry::IniRegistry registry;
    std::unique_ptr<LinkObjectFactory> factory;
    LinkRef create() override
    {
        auto created = factory->createObject(kvGmLinkClassId());
        EXPECT_TRUE(created.ok()) << created.error().toStdString();
        return created.valueOr(LinkRef());
    }
};

// The subject is created first because the factory is given its registry, which must stay at one
// address. The connector is installed before anyone can call create, as it is what reaches objects
// in another process.
std::unique_ptr<ConformanceSubject> makeProgramSubject()
{
    auto s = std::make_unique<GmProgramSubject>();
    s->factory = std::make_unique<LinkObjectFactory>(s->registry);
    installLinkServerConnector(*s->factory);
    describeGoldMine(*s, s->gm);
    return s;
}

} // namespace

// Passes the function, not a subject. This line runs during static initialization, before the
// environment has prepared the registry, so building a subject has to wait.
INSTANTIATE_TEST_SUITE_P(KvGmLink, LinkConformance, ::testing::Values(SubjectParam{"Program", makeProgramSubject}),
                         SubjectParamName());

} // namespace kvtest
