/*
 * Checks the XML request and response texts on their own, then drives TKvGmxLinkObj against an API
 * double that works on a GoldMineFolder database, and finally runs the link as a separate program.
 * The link finds the API object through a registry the tests write, so that entry must exist
 * before a login. Sessions belong to the whole process and are reset before each fixture test.
 * Many tests read gm.calls(), which returns the requests logged since it was last read, to prove
 * what was or was not sent. The program tests rely on a global environment that registers the
 * server first.
 */
#include <gmxlink/goldminedata.h>
#include <gmxlink/gmxrequest.h>
#include <gmxlink/kvgmxlinkobj.h>
#include <host/linkserverconnector.h>

#include <contract/linkmodules.h>
#include <registry/iniregistry.h>

#include <goldminesubject.h>
#include <linkconformance.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::cmlinks;
using namespace kv::cmlinks::gmx;
using kv::Result;

namespace kvtest {

namespace {

// The API object is found through the registry, as on an installed machine.
struct Installation {
    // Must stay above the registry, whose file path is taken from it during construction.
    QTemporaryDir dir;
    kv::registry::IniRegistry registry{dir.filePath(QStringLiteral("registry.ini"))};
    Installation()
    {
        // Points the API's class id at the double, so the link loads it by its normal route.
        EXPECT_TRUE(registry.writeString(classKey(goldMineDataClassId()), inprocServerValue(),
                                         QStringLiteral(KVTEST_GMXAPI))
                        .ok());
    }
};

// Links made here borrow the registry and report trace lines through this object, so they must not
// outlive the fixture. Tests keep them as locals, which ensures that.
class GmxLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sessions belong to the process: each test starts with none loaded.
        processSessions() = GmxSessionList();
    }

    // Without an argument the clock stays unset, which suits tests that write no times. Those that
    // do pass the fixed clock.
    std::unique_ptr<TKvGmxLinkObj> make(std::function<QDateTime()> now = {})
    {
        GmxEnvironment env;
        env.registry = &install.registry;
        // Lines from several links end up in one list, so a single check can cover the traffic of
        // all callers in a test.
        env.trace = [this](const QString &line) { traced << line; };
        env.now = std::move(now);
        env.format = kv::FormatSettings::us();
        return std::make_unique<TKvGmxLinkObj>(env);
    }
    // Both steps are expected to hold the value true. A refused login is false without being an
    // error, so the message is taken from ErrorResultString.
    std::unique_ptr<TKvGmxLinkObj> loggedIn(const QString &user = QStringLiteral("master"),
                                            const QString &password = QStringLiteral("secret"))
    {
        auto link = make(clock);
        EXPECT_TRUE(link->SetModuleConfiguration(gm.configuration()).valueOr(false));
        EXPECT_TRUE(link->Login(user, password).valueOr(false)) << link->ErrorResultString().value().toStdString();
        return link;
    }

    Installation install;
    GoldMineFolder gm;
    QStringList traced;
    std::function<QDateTime()> clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5)); };
};

// A null list shows as "<nil>", which keeps it apart from an empty one. The test for secondary
// contacts depends on the difference.
QStringList lines(const Result<StringsRef> &list)
{
    EXPECT_TRUE(list.ok());
    return list.ok() ? copyStrings(*list).value_or(QStringList{QStringLiteral("<nil>")}) : QStringList();
}

} // namespace

// --- request and response documents --------------------------------------------------

TEST(GmxRequestText, RequestsAreWrittenAsGoldMineReadsThem)
{
    struct Case { GmxRequest request; QString text; };
    // Covers a request without data, which closes itself; one without a session, which omits the
    // attribute; and one with a declaration. The last value contains "]]>", which would end a
    // CDATA section early, so it is split: one section ends after "]]", the next begins with ">",
    // and a reader joins them to the original.
    const Case cases[] = {
        {GmxRequest(QStringLiteral("Logout"), 7), QStringLiteral("<GMAPI call=\"Logout\" SessionID=\"7\"/>")},
        {GmxRequest(QStringLiteral("Login"), std::nullopt).data(QStringLiteral("User"), QStringLiteral("A&B")),
         QStringLiteral("<GMAPI call=\"Login\"><data name=\"User\">A&amp;B</data></GMAPI>")},
        {GmxRequest(QStringLiteral("DS_Query"), 3).withDeclaration().cdata(QStringLiteral("SQL"), QStringLiteral("a<b")),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><GMAPI call=\"DS_Query\" SessionID=\"3\">"
                        "<data name=\"SQL\"><![CDATA[a<b]]></data></GMAPI>")},
        {GmxRequest(QStringLiteral("DB_Replace"), 1).cdata(QStringLiteral("NewValue"), QStringLiteral("x]]>y")),
         QStringLiteral("<GMAPI call=\"DB_Replace\" SessionID=\"1\"><data name=\"NewValue\">"
                        "<![CDATA[x]]]]><![CDATA[>y]]></data></GMAPI>")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.request.text(), c.text);
}

TEST(GmxResponseText, StatusRowsAndTheirAbsence)
{
    // Two elements could count as the rows: they are recognized by their name attribute in any
    // case, whatever their tag. The first one wins, so two rows are expected, and the one holding
    // Z is ignored.
    const auto full = parseResponse(QStringLiteral(
        "<GMAPI SessionID=\"12\"><status code=\"1\">DS4</status><data><x name=\"ROWS\"><r><f name=\"A\">1</f>"
        "<f name=\"B\">&lt;2&gt;</f></r><r><f name=\"A\">3</f></r></x><y name=\"Rows\"><r><f name=\"Z\">no</f></r>"
        "</y></data></GMAPI>"));
    EXPECT_TRUE(full.hasRoot && full.hasStatus && full.hasRows);
    EXPECT_EQ(full.sessionId, QStringLiteral("12"));
    EXPECT_EQ(full.code, QStringLiteral("1"));
    ASSERT_EQ(full.rows.size(), 2);
    // The field is found by "b" although it is written "B", and the entities come back as plain
    // characters.
    EXPECT_EQ(fieldValue(full.rows.at(0), QStringLiteral("b")), QStringLiteral("<2>"));

    const auto noData = parseResponse(QStringLiteral("<GMAPI><status code=\"01\">ok</status></GMAPI>"));
    EXPECT_TRUE(noData.hasStatus);
    // Missing rows are reported separately from the status, so an answer with a good code can
    // still be seen to carry no data.
    EXPECT_FALSE(noData.hasRows);
    EXPECT_EQ(statusNumber(noData.code), 1); // passes the status check, not the fetch check
    // A code that is not a number becomes -99 and so cannot be mistaken for success.
    EXPECT_EQ(statusNumber(QStringLiteral("x")), -99);
    EXPECT_FALSE(parseResponse(QStringLiteral("<OTHER/>")).hasRoot);
    // The root element was read before the text broke off, but an unfinished document counts as
    // having none.
    EXPECT_FALSE(parseResponse(QStringLiteral("<GMAPI><status code=\"1\">")).hasRoot);
}

// --- the link object against the API stand-in ----------------------------------------

TEST_F(GmxLink, SettingsNeedTheSystemAndGoldMineFolders)
{
    auto link = make();
    // The two settings are tested one at a time. Both problems are errors raised by the
    // configuration call, before any login is tried.
    const auto noSys = link->SetModuleConfiguration(QStringLiteral("GoldDir=/g"));
    ASSERT_FALSE(noSys.ok());
    EXPECT_EQ(noSys.error(), QStringLiteral("Invalid System directory"));
    const auto noGold = link->SetModuleConfiguration(QStringLiteral("SysDir=/s"));
    ASSERT_FALSE(noGold.ok());
    EXPECT_EQ(noGold.error(),
              QStringLiteral("Invalid GoldDir (GoldMine Error -5).  The GoldDir is where the CAL table should reside."));
}

TEST_F(GmxLink, FirstLoginLoadsTheEngineAndTheLastLogoutUnloadsIt)
{
    auto first = loggedIn();
    auto second = loggedIn(QStringLiteral("ann"), QStringLiteral("pw2"));
    // One request per caller: LoadBDE already returns a session, so the first login sends no
    // separate Login, and the second finds the engine loaded.
    EXPECT_EQ(gm.calls(), (QStringList{QStringLiteral("LoadBDE"), QStringLiteral("Login")}));
    EXPECT_TRUE(first->Logout().valueOr(false));
    EXPECT_TRUE(second->Logout().valueOr(false));
    // The first logout leaves another session open and sends only Logout. The second closes the
    // last one and sends only UnloadBDE.
    EXPECT_EQ(gm.calls(), (QStringList{QStringLiteral("Logout"), QStringLiteral("UnloadBDE")}));

    // User and password travel in upper case; the trace never holds the login request or a password.
    auto third = loggedIn();
    // The engine was unloaded, so the third login loads it again. The password was given as
    // "secret", which shows the change to upper case.
    EXPECT_TRUE(gm.lastRequest(QStringLiteral("LoadBDE")).contains(QStringLiteral("SECRET")));
    // Compares without regard to case, so neither the spelling typed nor the one sent may appear
    // in a line.
    for (const QString &line : traced) {
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET"), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("PW2"), Qt::CaseInsensitive)) << line.toStdString();
    }
}

TEST_F(GmxLink, ARefusedLoginIsFalseWithGoldMinesReason)
{
    auto link = make();
    ASSERT_TRUE(link->SetModuleConfiguration(gm.configuration()).valueOr(false));
    // With true as the fallback, a failed result would not pass for a refusal. The double answers
    // a wrong password with status 0, and its text becomes the reason.
    EXPECT_EQ(link->Login(QStringLiteral("master"), QStringLiteral("guess")).valueOr(true), false);
    EXPECT_EQ(link->ErrorResultString().valueOr(QString()), QStringLiteral("Invalid user name or password"));
}

TEST_F(GmxLink, AnObjectWithoutALoginNeverUsesAnotherCallersSession)
{
    auto owner = loggedIn();
    auto stranger = make();
    ASSERT_TRUE(stranger->SetModuleConfiguration(gm.configuration()).valueOr(false));
    // Drops the owner's login from the log, so the emptiness checked below speaks for the stranger
    // alone.
    gm.calls();
    EXPECT_FALSE(stranger->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).ok());
    auto *twins = queryInterface<IOrvContactManagerSessions>(stranger.get());
    ASSERT_TRUE(twins);
    // Passes an index that is valid but belongs to another object. The link must notice that
    // itself, and it answers with the Refused kind.
    const auto borrowed = twins->LoadContact(owner->currentSessionIndex(), QStringLiteral("A1"),
                                             QStringLiteral("Contact1.Phone1"));
    ASSERT_FALSE(borrowed.ok());
    EXPECT_TRUE(borrowed.failedWith(kv::ErrorKind::Refused));
    // Neither attempt got as far as a request, so no data was fetched and then withheld.
    EXPECT_TRUE(gm.calls().isEmpty());
    // The owner reaches its own session through the twins.
    auto *own = queryInterface<IOrvContactManagerSessions>(owner.get());
    EXPECT_EQ(own->LoadContact(owner->currentSessionIndex(), QStringLiteral("A1"), QStringLiteral("Contact1.Phone1"))
                  .valueOr(QString()),
              QStringLiteral("555-0100"));
}

TEST_F(GmxLink, DatabaseListAndSwitching)
{
    auto link = loggedIn();
    EXPECT_EQ(lines(link->GetDatabaseList()),
              (QStringList{QStringLiteral("Main=") + gm.path(), QStringLiteral("Sql=MSSQL:GMSQL:dbo"),
                           QStringLiteral("Drive=C:\\GM\\Other")}));
    gm.calls();
    EXPECT_TRUE(link->SelectDatabase(gm.path()).valueOr(false));
    EXPECT_TRUE(gm.calls().isEmpty()) << "the current database needs no request";
    GoldMineFolder other;
    // Taken before the switch: a caller holding this index must still be able to use it
    // afterwards.
    const int session = link->currentSessionIndex();
    EXPECT_TRUE(link->SelectDatabase(other.path()).valueOr(false));
    // The switch logs out of the old folder and logs in to the new one. The engine stays loaded
    // throughout, so neither UnloadBDE nor LoadBDE appears.
    EXPECT_EQ(gm.calls(), QStringList{QStringLiteral("Logout")});
    EXPECT_EQ(other.calls(), QStringList{QStringLiteral("Login")});
    EXPECT_EQ(link->currentSessionIndex(), session) << "the same session moves to the other database";
}

TEST_F(GmxLink, FieldListWithoutDefinitionsIsTheEmailLineAlone)
{
    // The line that remains is supplied by the link itself, so it does not depend on the
    // definitions table.
    gm.exec(QStringLiteral("DELETE FROM CONTUDEF"));
    auto link = loggedIn();
    EXPECT_EQ(lines(link->GetFieldList()), QStringList{QStringLiteral("KVGMLINK.PRIEMAIL=C,35,Primary E-Mail Address")});
}

TEST_F(GmxLink, EmailSearchLooksForTheAddressThenTheDomain)
{
    auto link = loggedIn();
    const QStringList hits = lines(link->SearchEmailAddress(QStringLiteral("ann@example.com")));
    // The address: A1's alias record (in ADDRESS1) and its own; then the
    // domain: A1's alias again and A2's work address. A contact matched twice
    // is listed twice.
    QStringList ids;
    // Four hits make 60 strings, with account numbers at 0, 15, 30 and 45.
    for (int i = 0; i < hits.size(); i += 15)
        ids << hits.at(i);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("A1"), QStringLiteral("A1"), QStringLiteral("A1"), QStringLiteral("A2")}));
    // Search field 13 has to give the same hits in the same order, duplicates included.
    EXPECT_EQ(lines(link->SearchContacts(13, 0, QStringLiteral("ann@example.com"))), hits);
    gm.calls();
    (void)link->SearchEmailAddress(QStringLiteral("@example.com"));
    // Nothing stands before the "@", so only the domain search runs. It costs one query and then
    // one more for each of its two matches, three in total.
    EXPECT_EQ(gm.calls().count(QStringLiteral("DS_Query")), 1 + 2) << "searched once, plus one query per match";
}

TEST_F(GmxLink, SearchValuesCannotLeaveTheirLiteral)
{
    auto link = loggedIn();
    // The apostrophe belongs to the company searched for and must reach the database as part of
    // the value.
    const QStringList hits = lines(link->SearchContacts(1, 1, QStringLiteral("o'hara")));
    ASSERT_EQ(hits.size(), 15);
    EXPECT_EQ(hits.at(0), QStringLiteral("A1"));
    // If the quote ended the literal, the condition would hold for every contact. As plain text it
    // matches none.
    EXPECT_TRUE(lines(link->SearchContacts(1, 1, QStringLiteral("x' OR '1'='1"))).isEmpty());
}

TEST_F(GmxLink, ASearchSeesAtMost101Contacts)
{
    QString values;
    // Builds one INSERT with 150 rows. The comma is left out before the first; arg then replaces
    // all three places marked %2, so row 0 reads ('m0','M0','Many Co','Person 0').
    for (int i = 0; i < 150; ++i)
        values += QStringLiteral("%1('m%2','M%2','Many Co','Person %2')").arg(i ? "," : "").arg(i);
    gm.exec(QStringLiteral("INSERT INTO CONTACT1 (RECID, ACCOUNTNO, COMPANY, CONTACT) VALUES ") + values);
    auto link = loggedIn();
    // All 150 new companies begin with the text searched for, but 101 contacts of 15 strings are
    // returned, 1515 in all. The case of the letters does not matter.
    EXPECT_EQ(lines(link->SearchContacts(0, 0, QStringLiteral("many"))).size(), 101 * 15);
}

TEST_F(GmxLink, LoadContactReadsARecordOnceAndShowsDates)
{
    auto link = loggedIn();
    // Done before the log is emptied, so that its own queries are not counted below.
    ASSERT_FALSE(lines(link->GetFieldList()).isEmpty());
    gm.calls();
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.City")).valueOr(QString()),
              QStringLiteral("Cork"));
    // The second field came from the record already read for the first.
    EXPECT_EQ(gm.calls().count(QStringLiteral("DS_Query")), 1);
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact2.UFIRSTBUY")).valueOr(QString()),
              QStringLiteral("3/15/2024"));
    // A value that is not a real date is shown in its plain form rather than as month, day and
    // year.
    EXPECT_EQ(link->LoadContact(QStringLiteral("A2"), QStringLiteral("Contact2.UFIRSTBUY")).valueOr(QString()),
              QStringLiteral("00000000"));
    // A well-formed id for a column that does not exist gives an empty value, and the call still
    // succeeds.
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.NoSuchColumn")).valueOr(QStringLiteral("x")),
              QString());
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("KVGMLINK.PRIEMAIL")).valueOr(QString()),
              QStringLiteral("ann@example.com"));
    gm.calls();
    // Here the table part is not a name at all, and the id is turned away before a query is built
    // from it.
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1;DROP TABLE X.Phone1")).valueOr(QStringLiteral("x")),
              QString());
    EXPECT_TRUE(gm.calls().isEmpty()) << "a field id that names no column never reaches GoldMine";
}

TEST_F(GmxLink, UpdateContactWritesThroughTheRecordSteps)
{
    auto link = loggedIn();
    // Puts the record in the link's memory first. The read after the update then proves that the
    // old value is no longer used.
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));
    gm.calls();
    EXPECT_TRUE(link->UpdateContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1"), QStringLiteral("555-9"))
                    .valueOr(false));
    // Has to be asked before calls() below, which empties the log. The account number is the key
    // because the contact is looked up by it.
    EXPECT_TRUE(gm.lastRequest(QStringLiteral("DB_SetOrder")).contains(QStringLiteral(">CONTACC<")));
    // The order is binding: the sort order decides which column the seek uses, and the seek
    // decides which record the replace changes. Unlock and close follow so that nothing stays
    // held.
    EXPECT_EQ(gm.calls(), (QStringList{QStringLiteral("DB_Open"), QStringLiteral("DB_SetOrder"), QStringLiteral("DB_Seek"),
                                       QStringLiteral("DB_Replace"), QStringLiteral("DB_Unlock"), QStringLiteral("DB_Close")}));
    EXPECT_EQ(link->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-9"));

    // A date typed the US way, month first, must be stored as year, month, day: 4/1/2025 becomes
    // 20250401.
    EXPECT_TRUE(link->UpdateContact(QStringLiteral("A1"), QStringLiteral("Contact2.UFIRSTBUY"), QStringLiteral("4/1/2025"))
                    .valueOr(false));
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT UFIRSTBUY FROM CONTACT2 WHERE ACCOUNTNO = 'A1'")),
              QStringList{QStringLiteral("20250401")});

    gm.calls();
    // Refused with false and a reason, without a failed result and without a request.
    EXPECT_EQ(link->UpdateContact(QStringLiteral("A1"), QStringLiteral("KVGMLINK.PRIEMAIL"), QStringLiteral("x@y"))
                  .valueOr(true),
              false);
    EXPECT_EQ(link->ErrorResultString().valueOr(QString()),
              QStringLiteral("Updating the primary e-mail field can only be performed from within GoldMine."));
    EXPECT_TRUE(gm.calls().isEmpty());

    // A status from the API that is not success does become an error. Its text names the step, the
    // field, the code and the API's own message.
    gm.fail(QStringLiteral("DB_Replace"), QStringLiteral("-7"));
    const auto refused = link->UpdateContact(QStringLiteral("A1"), QStringLiteral("Contact1.City"), QStringLiteral("X"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), QStringLiteral("(DB_Replace City) GoldMine Error: Goldmine Error -7 : Injected failure"));
}

TEST_F(GmxLink, SecondaryContactsCarryTheirEmail)
{
    auto link = loggedIn();
    EXPECT_EQ(lines(link->GetSecondaryContacts(QStringLiteral("A1"))),
              (QStringList{QStringLiteral("Cara Hill"), QStringLiteral("555-0111"), QStringLiteral("555-0112"),
                           QStringLiteral("Cork"), QStringLiteral("CO"), QStringLiteral("T12"),
                           QStringLiteral("cara@example.com"), QStringLiteral("Dan Hill"), QStringLiteral("555-0113"),
                           QString(), QStringLiteral("Cork"), QStringLiteral("CO"), QStringLiteral("T12"), QString()}));
    // A contact without such records gives an empty list, which differs from the null list below.
    EXPECT_TRUE(lines(link->GetSecondaryContacts(QStringLiteral("A2"))).isEmpty());
    gm.fail(QStringLiteral("DS_Fetch"), QStringLiteral("-3"));
    // A failed fetch still leaves the result itself successful. The null list signals the trouble,
    // and callers have to ask for the reason separately.
    EXPECT_EQ(lines(link->GetSecondaryContacts(QStringLiteral("A1"))), QStringList{QStringLiteral("<nil>")});
    EXPECT_EQ(link->ErrorResultString().valueOr(QString()), QStringLiteral("Goldmine Error -3 : Injected failure"));
}

TEST_F(GmxLink, ActivitiesFollowTheInquiry)
{
    auto link = loggedIn();
    // New pending entry: ten field writes, then NOTES and REF; the id comes back.
    const QString id = link->PutActivity(QString(), QStringLiteral("A1"), false, QStringLiteral("notes 1"),
                                         QStringLiteral("Hara Trading"), QStringLiteral("Inquiry #42: Open"),
                                         QStringLiteral("desc"))
                           .valueOr(QString());
    ASSERT_FALSE(id.isEmpty());
    // The first ten columns are the fields written once, at creation. Times and dates come from
    // the fixed clock, as 09:05 and 20260304.
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT USERID, ACCOUNTNO, RECTYPE, COMPANY, ACTVCODE, CREATEBY, CREATEAT, "
                                     "CREATEON, ONTIME, ONDATE, NOTES, REF FROM CAL")),
              QStringList{QStringLiteral("helpdesk|A1|T|Hara Trading|HLP|HELPDESK|09:05|20260304|09:05|20260304|"
                                         "notes 1|Inquiry #42: Open")});
    // The same entry again: only NOTES and REF change.
    gm.calls();
    // A change in place returns no id, so the caller must keep the one it received at creation.
    // The company is empty here and, not being written, stays as it was.
    EXPECT_EQ(link->PutActivity(id, QStringLiteral("A1"), false, QStringLiteral("notes 2"), QString(),
                                QStringLiteral("ref 2"), QString())
                  .valueOr(QStringLiteral("x")),
              QString());
    // Two writes instead of twelve show that the entry was found and reused.
    EXPECT_EQ(gm.calls().count(QStringLiteral("DB_Replace")), 2);
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT NOTES, REF FROM CAL")), QStringList{QStringLiteral("notes 2|ref 2")});
    // Finished: the history record is filed and the entry removed.
    EXPECT_EQ(link->PutActivity(id, QStringLiteral("A1"), true, QStringLiteral("done"), QString(),
                                QStringLiteral("ref 3"), QString())
                  .valueOr(QStringLiteral("x")),
              QString());
    EXPECT_TRUE(gm.rows(QStringLiteral("SELECT * FROM CAL")).isEmpty());
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT SRECTYPE, NOTES, REF, RESULTCODE FROM CONTHIST")),
              QStringList{QStringLiteral("T|done|ref 3|FIN")});
    // An entry that is gone gets a new one; a finished one that is gone files history only.
    EXPECT_FALSE(link->PutActivity(QStringLiteral("R-gone"), QStringLiteral("A1"), false, QStringLiteral("n"), QString(),
                                   QString(), QString())
                     .valueOr(QString())
                     .isEmpty());
    EXPECT_TRUE(link->PutActivity(QStringLiteral("R-gone"), QStringLiteral("A1"), true, QStringLiteral("n"), QString(),
                                  QString(), QString())
                    .ok());
    // One record from finishing the real entry and one from finishing the entry that was gone.
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT COUNT(*) FROM CONTHIST")), QStringList{QStringLiteral("2")});
    // Seek code 2 on finishing: history written, then the call fails with the seek error.
    gm.fail(QStringLiteral("DB_Seek"), QStringLiteral("2"));
    const auto failed = link->PutActivity(QStringLiteral("R-any"), QStringLiteral("A1"), true, QString(), QString(),
                                          QString(), QString());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("(DB_Seek) GoldMine Error: Goldmine Error 2 : Injected failure"));
    // The third record shows the order of work: history is filed before the entry is looked for.
    // The double's own "not found" is status 3, which the link accepts as a missing entry, while
    // status 2 is an error.
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT COUNT(*) FROM CONTHIST")), QStringList{QStringLiteral("3")});
}

TEST_F(GmxLink, AFixedActivityTimeGoesIntoEveryNewEntry)
{
    auto link = make(clock);
    ASSERT_TRUE(link->SetModuleConfiguration(gm.configuration(QStringLiteral("\r\nACT_TIME=08:00"))).valueOr(false));
    ASSERT_TRUE(link->Login(QStringLiteral("master"), QStringLiteral("secret")).valueOr(false));
    // Changes the setting after the login, to a word instead of a time. The entries written below
    // still carry 08:00, and the clock's 09:05 appears nowhere.
    ASSERT_TRUE(link->SetModuleConfiguration(gm.configuration(QStringLiteral("\r\nACT_TIME=active"))).valueOr(false));
    ASSERT_TRUE(link->PutActivity(QString(), QStringLiteral("A1"), false, QString(), QString(), QString(), QString()).ok());
    // The same with the finished flag, so the time is checked for a history record as well as for
    // a pending entry.
    ASSERT_TRUE(link->PutActivity(QString(), QStringLiteral("A1"), true, QString(), QString(), QString(), QString()).ok());
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT ONTIME FROM CAL")), QStringList{QStringLiteral("08:00")});
    EXPECT_EQ(gm.rows(QStringLiteral("SELECT ONTIME FROM CONTHIST")), QStringList{QStringLiteral("08:00")});
}

TEST_F(GmxLink, AFailedApiCallFailsTheOperation)
{
    auto link = loggedIn();
    // Makes the double fail the call itself rather than answer with a status. The text then
    // reaches the caller unchanged, without the "Goldmine Error" wording used for status codes.
    gm.fail(QStringLiteral("DS_Query"), QStringLiteral("HRESULT"));
    const auto failed = link->SearchContacts(0, 0, QStringLiteral("a"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("Injected failure"));
}

// --- the KvGmxLink program, out of process --------------------------------------------

namespace {

// Each test process: its own runtime folder (its own server) and its own
// registry, which the server it starts reads too.
class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Comes before the registry object is created, since that object and the server process
        // must agree on where the registry is.
        useOwnRuntimeAndRegistry(m_dir.path());
        kv::registry::IniRegistry registry;
        // The same entry the fixture writes, but in the registry the server reads: it is the
        // server process that loads the API object here.
        ASSERT_TRUE(registry.writeString(classKey(goldMineDataClassId()), inprocServerValue(),
                                         QStringLiteral(KVTEST_GMXAPI))
                        .ok());
        QProcess::execute(QStringLiteral(KVTEST_KVGMXLINK), {QStringLiteral("/REGSERVER")});
    }

private:
    // Lives as long as the environment, so the folder is still there while the tests and their
    // server use it.
    QTemporaryDir m_dir;
};

// The variable is there for its initializer, which registers the environment before main runs. The
// test framework owns and deletes it.
const auto *const kProgramEnvironment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

struct GmxProgramSubject : ConformanceSubject {
    GoldMineFolder gm;
    kv::registry::IniRegistry registry; // the user's, written by /REGSERVER
    // Built on the registry above and declared after it, so it is destroyed first.
    std::unique_ptr<LinkObjectFactory> factory;
    // A failure is recorded and an empty reference returned, as the interface leaves no room for
    // an error.
    LinkRef create() override
    {
        auto created = factory->createObject(kvGmxLinkClassId());
        EXPECT_TRUE(created.ok()) << created.error().toStdString();
        return created.valueOr(LinkRef());
    }
};

// The factory is given the subject's own registry, so the subject must exist first. Installing the
// connector afterwards lets the factory reach classes that live in another process.
std::unique_ptr<ConformanceSubject> makeProgramSubject()
{
    auto s = std::make_unique<GmxProgramSubject>();
    s->factory = std::make_unique<LinkObjectFactory>(s->registry);
    installLinkServerConnector(*s->factory);
    describeGoldMine(*s, s->gm);
    return s;
}

} // namespace

// Hands over the function so that subjects are built when tests run. At this point, during static
// initialization, the server is not registered yet.
INSTANTIATE_TEST_SUITE_P(KvGmxLink, LinkConformance, ::testing::Values(SubjectParam{"Program", makeProgramSubject}),
                         SubjectParamName());

// Uses no fixture: both links come from the registered program and meet in one server process,
// where the session list is shared.
TEST(KvGmxLinkProgram, TwoCallersWithDifferentLoginsStayApart)
{
    GoldMineFolder gm;
    kv::registry::IniRegistry registry;
    LinkObjectFactory factory(registry);
    installLinkServerConnector(factory);
    auto first = factory.createObject(kvGmxLinkClassId());
    auto second = factory.createObject(kvGmxLinkClassId());
    ASSERT_TRUE(first.ok() && second.ok());
    for (auto *link : {&*first, &*second})
        ASSERT_TRUE(queryInterface<IOrvModuleConfiguration>(*link)->SetModuleConfiguration(gm.configuration()).valueOr(false));
    // Plain pointers into objects that first and second keep alive, so those two must stay in
    // scope until the end.
    auto *a = queryInterface<IOrvContactManager>(*first);
    auto *b = queryInterface<IOrvContactManager>(*second);
    ASSERT_TRUE(a->Login(QStringLiteral("master"), QStringLiteral("secret")).valueOr(false));
    // This Login comes after the other caller has loaded the engine, so the refusal concerns the
    // password alone.
    EXPECT_FALSE(b->Login(QStringLiteral("ann"), QStringLiteral("wrong")).valueOr(true));
    // The refused caller has no session and cannot read through the other's.
    EXPECT_FALSE(b->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).ok());
    EXPECT_EQ(a->LoadContact(QStringLiteral("A1"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));
    ASSERT_TRUE(b->Login(QStringLiteral("ann"), QStringLiteral("pw2")).valueOr(false));
    // The whole log from the start: the first caller's LoadBDE, the second's refused Login, two
    // rounds of query, fetch and close for the first caller's one read, and the second's good
    // Login. The read that was turned away left no trace. LoadBDE appears once, so both callers
    // share one loaded engine.
    EXPECT_EQ(gm.calls(), (QStringList{QStringLiteral("LoadBDE"), QStringLiteral("Login"), QStringLiteral("DS_Query"),
                                       QStringLiteral("DS_Fetch"), QStringLiteral("DS_Close"), QStringLiteral("DS_Query"),
                                       QStringLiteral("DS_Fetch"), QStringLiteral("DS_Close"), QStringLiteral("Login")}));
}

} // namespace kvtest
