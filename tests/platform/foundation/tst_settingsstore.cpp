// The settings store over GlobalSettings, on SQLite and on PostgreSQL.
#include "foundationfixture.h"
#include "settingsschema.h"

#include <dbfixture.h>

#include <settings/globalsettingstable.h>
#include <settings/kelvarosettings.h>
#include <settings/usersettingstable.h>
#include <foundation/exceptionclasses.h>

#include <registry/iniregistry.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using fixture::at;

namespace {

// The TEST_P bodies below run on the engine isPg() reports, so every expectation has to hold on
// both. Rows go in by plain SQL through addRow, a store from makeStore works on them, and
// storedData and rowCount read the table again. What a store holds in memory and what the row
// holds are thus checked apart.
class SettingsStore : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // GoogleTest's skip and fatal macros only leave the function they stand in, so a skip
        // inside the base SetUp comes back here. Without this return the statements below would
        // still be sent.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString &sql : fixture::globalSettingsDdl(isPg()))
            exec(sql);
    }

    // Writes past the stores, as another program would, and gives no LastUser or LastChange. A
    // second call with the same key adds a second row, which the tests on duplicate keys rely on.
    void addRow(const QString &key, const QVariant &data)
    {
        // Key and text are bound as parameters, so line ends and quotes reach the table as they
        // stand.
        exec(QStringLiteral("INSERT INTO GlobalSettings (DataKey, Data) VALUES (:k, :d)"),
             {{QStringLiteral(":k"), key}, {QStringLiteral(":d"), data}});
    }

    // The stored text of the first row of the group; "<none>" without a row.
    QString storedData(const QString &key)
    {
        // Several rows may share a key, and SQL promises no order of its own. The ORDER BY makes
        // "first" mean the lowest GlobalSettings_ID.
        auto rows = db->query(QStringLiteral("SELECT Data FROM GlobalSettings WHERE DataKey = :k ORDER BY GlobalSettings_ID"),
                              {{QStringLiteral(":k"), key}});
        EXPECT_TRUE(rows.ok()) << rows.error().toStdString();
        if (!rows || (*rows)->isEmpty())
            return QStringLiteral("<none>");
        (*rows)->first();
        // A NULL in Data and an empty text both come back as an empty string, so a comparison with
        // QString() accepts either.
        return (*rows)->value(0).toString();
    }

    // Counts rows by key whatever their text. A failed query gives -1, which no expected count can
    // equal.
    int rowCount(const QString &key)
    {
        auto n = db->scalar(QStringLiteral("SELECT COUNT(*) FROM GlobalSettings WHERE DataKey = :k"),
                            {{QStringLiteral(":k"), key}});
        EXPECT_TRUE(n.ok()) << n.error().toStdString();
        return n ? n->toInt() : -1;
    }

    // Store is TConfigureKelvaroSettings or TKelvaroSettings, which differ in how they treat a
    // missing group and an empty value. Without an argument the store shares the fixture's
    // connection; a test with two workstations passes a second one. The null second argument
    // stands where the ServerPath tests hand in a registry.
    template <typename Store>
    std::unique_ptr<Store> makeStore(std::shared_ptr<db::Connection> connection = {})
    {
        auto store = std::make_unique<Store>(connection ? connection : db, nullptr);
        store->SetProgramName(QStringLiteral("KvScheduler"));
        // A fixed clock makes the stamp of a save predictable: LastChange can be compared with
        // exactly 14:07:09 on 5 March 2024.
        store->SetClock([] { return at(2024, 3, 5, 14, 7, 9); });
        return store;
    }
};

} // namespace

TEST_P(SettingsStore, NamesAndValuesOfLines)
{
    // The first "=" ends the name and the rest is value, so "b=2=3" is the name b with the value
    // "2=3". The look-ups below use other letter case for group and name on purpose.
    addRow(QStringLiteral("GRP"), QStringLiteral("A=1\r\nb=2=3\r\nE=\r\n"));
    auto store = makeStore<TConfigureKelvaroSettings>();
    EXPECT_EQ(store->GetSetting(QStringLiteral("GRP"), QStringLiteral("B")), QStringLiteral("2=3"));
    EXPECT_EQ(store->GetSetting(QStringLiteral("grp"), QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(store->GetSetting(QStringLiteral("GRP"), QStringLiteral("c")), QString());
    EXPECT_EQ(store->GetSettingDef(QStringLiteral("GRP"), QStringLiteral("c"), QStringLiteral("x")), QStringLiteral("x"));
    // A stored "E=" counts as empty: the default wins.
    EXPECT_EQ(store->GetSettingDef(QStringLiteral("GRP"), QStringLiteral("E"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_P(SettingsStore, LineEndsOnReadingAndWriting)
{
    // One text mixes all three kinds of line end: LF after a=1, CR after b=2, CRLF after c=3, and
    // none after d. It must still split into four lines.
    addRow(QStringLiteral("ENDS"), QStringLiteral("a=1\nb=2\rc=3\r\nd"));
    auto store = makeStore<TConfigureKelvaroSettings>();
    EXPECT_EQ(store->GetSettingGroup(QStringLiteral("ENDS")),
              (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("c=3"), QStringLiteral("d")}));
    EXPECT_EQ(store->GetSetting(QStringLiteral("ENDS"), QStringLiteral("c")), QStringLiteral("3"));
    // Nothing was edited, yet the save writes the row in one form: every line, the last included,
    // now ends in CRLF.
    store->SaveSettings(QStringLiteral("ENDS"));
    EXPECT_EQ(storedData(QStringLiteral("ENDS")), QStringLiteral("a=1\r\nb=2\r\nc=3\r\nd\r\n"));
}

TEST_P(SettingsStore, SetSettingInTheBaseStoreKeepsEmptyLines)
{
    addRow(QStringLiteral("GRP"), QStringLiteral("Alpha=1\r\n"));
    auto store = makeStore<TConfigureKelvaroSettings>();
    // In this store an empty value is still a setting: "Alpha=1" becomes "Alpha=" and the unknown
    // name is added as "New=". The client store's test below expects the opposite for the same
    // call.
    store->SetSetting(QStringLiteral("GRP"), QStringLiteral("ALPHA"), QString());
    store->SetSetting(QStringLiteral("GRP"), QStringLiteral("New"), QString());
    // The stored spelling of a name stays.
    EXPECT_EQ(store->GetSettingGroupText(QStringLiteral("GRP")), QStringLiteral("Alpha=\r\nNew=\r\n"));
    store->SetSetting(QStringLiteral("GRP"), QStringLiteral("alpha"), QStringLiteral("2"));
    EXPECT_EQ(store->GetSettingGroup(QStringLiteral("GRP")).first(), QStringLiteral("Alpha=2"));
    // Nothing reaches the table before SaveSettings.
    EXPECT_EQ(storedData(QStringLiteral("GRP")), QStringLiteral("Alpha=1\r\n"));
}

TEST_P(SettingsStore, SetSettingInTheClientStoreRemovesEmptyValues)
{
    addRow(QStringLiteral("GRP"), QStringLiteral("Alpha=1\r\nBeta=2\r\n"));
    auto store = makeStore<TKelvaroSettings>();
    // Here an empty value removes the line, so Alpha is gone and the Beta line moves to the front.
    // Gamma is not in the group yet and is added at the end.
    store->SetSetting(QStringLiteral("GRP"), QStringLiteral("ALPHA"), QString());
    store->SetSetting(QStringLiteral("GRP"), QStringLiteral("beta"), QStringLiteral("3"));
    store->SetSetting(QStringLiteral("GRP"), QStringLiteral("Gamma"), QStringLiteral("4"));
    // The client writes the name as passed.
    EXPECT_EQ(store->GetSettingGroupText(QStringLiteral("GRP")), QStringLiteral("beta=3\r\nGamma=4\r\n"));
}

TEST_P(SettingsStore, ClientStoreRefusesAMissingGroup)
{
    auto store = makeStore<TKelvaroSettings>();
    try {
        store->SetSetting(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD"), QStringLiteral("MAPI"));
        // Reached only when SetSetting returns normally. Without it, a store that quietly accepted
        // the missing group would pass the test.
        FAIL() << "a group without a row must raise";
    } catch (const EFatalConfigurationError &e) {
        EXPECT_EQ(e.message(), EFatalConfigurationError::prefix()
                                   + QStringLiteral("\r\nUnable to locate the POSTOFFICE settings group"));
    }
    // The refused call must not leave a half-made group in memory, or later look-ups would find an
    // empty group where they should raise.
    EXPECT_FALSE(store->IsGroupLoaded(QStringLiteral("POSTOFFICE")));
    EXPECT_THROW(store->GetSetting(QStringLiteral("POSTOFFICE"), QStringLiteral("x")), EFatalConfigurationError);
    // Saving does not create the row either; the count of 0 below confirms it. In this store a
    // group has to exist in the table before it can be changed.
    EXPECT_THROW(store->SaveSettings(QStringLiteral("POSTOFFICE")), EFatalConfigurationError);
    // GetSettingDef turns the missing group into the caller's default, where GetSetting raises for
    // the same group.
    EXPECT_EQ(store->GetSettingDef(QStringLiteral("POSTOFFICE"), QStringLiteral("x"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(rowCount(QStringLiteral("POSTOFFICE")), 0);

    // The configuration utility's store treats it as an empty group instead.
    auto base = makeStore<TConfigureKelvaroSettings>();
    // The look-up alone is enough to make the group count as loaded here, with an empty result in
    // place of an exception. That is what lets this store build new groups that a later save
    // inserts.
    EXPECT_EQ(base->GetSetting(QStringLiteral("POSTOFFICE"), QStringLiteral("x")), QString());
    EXPECT_TRUE(base->IsGroupLoaded(QStringLiteral("POSTOFFICE")));
}

// A group without a row is read once: every later look-up (the client asks
// for WORKFLOW, PROMPTS, ADVTIME ... on every open and save) is answered from
// memory, default included, until the store's usual refresh reads it again.
TEST_P(SettingsStore, ClientStoreRemembersAnAbsentGroupUntilRefreshed)
{
    // The client store keeps "absent" as a state of its own, beside "loaded". The test follows one
    // group from absent to loaded by LoadSettings, a second by LoadAllSettings, and a third that
    // stays absent.
    auto store = makeStore<TKelvaroSettings>();
    // The connection's own counter is read before and after, so the test sees statements really
    // sent and not just the answers given.
    const quint64 before = db->statementsSent();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(store->GetSettingDef(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW"), QStringLiteral("-1")),
                  QStringLiteral("-1"));
        // The group is spelled in lower case here and in capitals around it. Were the absent
        // groups remembered by exact spelling, this call would send a second statement.
        EXPECT_THROW(store->GetSetting(QStringLiteral("workflow"), QStringLiteral("DEFAULT")), EFatalConfigurationError);
        EXPECT_THROW(store->GetSettingGroup(QStringLiteral("WORKFLOW")), EFatalConfigurationError);
    }
    // Five rounds of three look-ups make fifteen calls, and only the first may reach the database.
    // The default and both exceptions have to come from what the store remembers.
    EXPECT_EQ(db->statementsSent() - before, 1u) << "the absent group was asked for again";
    EXPECT_TRUE(store->IsGroupAbsent(QStringLiteral("Workflow")));
    EXPECT_FALSE(store->IsGroupLoaded(QStringLiteral("WORKFLOW")));

    // Another program creates the group: seen after LoadSettings ...
    addRow(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=0\r\n"));
    // The row exists by now, but the store still answers with the default: a remembered absence is
    // not checked again until something reloads the group.
    EXPECT_EQ(store->GetSettingDef(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW"), QStringLiteral("-1")),
              QStringLiteral("-1"));
    store->LoadSettings(QStringLiteral("WORKFLOW"));
    EXPECT_FALSE(store->IsGroupAbsent(QStringLiteral("WORKFLOW")));
    EXPECT_EQ(store->GetSetting(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW")), QStringLiteral("0"));

    // ... or LoadAllSettings, which forgets every absent group.
    EXPECT_EQ(store->GetSettingDef(QStringLiteral("PROMPTS"), QStringLiteral("Flag1Prompt"), QStringLiteral("Red")),
              QStringLiteral("Red"));
    EXPECT_TRUE(store->IsGroupAbsent(QStringLiteral("PROMPTS")));
    addRow(QStringLiteral("PROMPTS"), QStringLiteral("Flag1Prompt=Urgent\r\n"));
    // The PROMPTS row was added after the store had noted the group as absent. Loading everything
    // must drop that note as well, or the old default "Red" would hide the stored "Urgent".
    store->LoadAllSettings();
    EXPECT_FALSE(store->IsGroupAbsent(QStringLiteral("PROMPTS")));
    EXPECT_EQ(store->GetSettingDef(QStringLiteral("PROMPTS"), QStringLiteral("Flag1Prompt"), QStringLiteral("Red")),
              QStringLiteral("Urgent"));

    // A refresh that still finds no row keeps the fault and remembers it again.
    EXPECT_THROW(store->LoadSettings(QStringLiteral("ADVTIME")), EFatalConfigurationError);
    // Taken after the refresh, so the statement the refresh itself sent is not counted against the
    // look-up that follows.
    const quint64 afterRefresh = db->statementsSent();
    // Setting a value also trusts the remembered absence: it raises without a statement, and the
    // count below shows that no row was made.
    EXPECT_THROW(store->SetSetting(QStringLiteral("ADVTIME"), QStringLiteral("X"), QStringLiteral("1")), EFatalConfigurationError);
    EXPECT_EQ(db->statementsSent(), afterRefresh);
    EXPECT_EQ(rowCount(QStringLiteral("ADVTIME")), 0);
}

TEST_P(SettingsStore, SaveInsertsAMissingRowWithStamp)
{
    // No user is set on this store yet, so the first save stamps the row with the program name,
    // "KvScheduler" cut to "KvSchedu".
    auto store = makeStore<TConfigureKelvaroSettings>();
    // Quotes, a semicolon and two dashes all mean something in SQL. The value must come back from
    // the table character for character.
    store->SetSetting(QStringLiteral("NEWGROUP"), QStringLiteral("Key"), QStringLiteral("it's \"quoted\"; --"));
    store->SaveSettings(QStringLiteral("NEWGROUP"));
    auto rows = db->query(QStringLiteral("SELECT DataKey, Data, LastUser, LastChange FROM GlobalSettings"));
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    // An ASSERT, because the lines after it read the row: with no row there would be nothing to
    // position on.
    ASSERT_EQ((*rows)->rowCount(), 1);
    (*rows)->first();
    EXPECT_EQ((*rows)->value(0).toString(), QStringLiteral("NEWGROUP"));
    EXPECT_EQ((*rows)->value(1).toString(), QStringLiteral("Key=it's \"quoted\"; --\r\n"));
    EXPECT_EQ((*rows)->value(2).toString(), QStringLiteral("KvSchedu")); // first eight characters of the program
    EXPECT_EQ((*rows)->value(3).toDateTime(), at(2024, 3, 5, 14, 7, 9));

    // Once a user is set, LastUser takes that name instead of the program's. The second save must
    // also find the row it inserted before, so the count stays at 1.
    store->SetCurrentUser(QStringLiteral("JDOE"));
    store->SetSetting(QStringLiteral("NEWGROUP"), QStringLiteral("Key"), QStringLiteral("2"));
    store->SaveSettings(QStringLiteral("NEWGROUP"));
    EXPECT_EQ(rowCount(QStringLiteral("NEWGROUP")), 1);
    // No WHERE is needed, since the table holds a single row at this point.
    auto user = db->scalar(QStringLiteral("SELECT LastUser FROM GlobalSettings"));
    ASSERT_TRUE(user.ok());
    EXPECT_EQ(user->toString(), QStringLiteral("JDOE"));
}

TEST_P(SettingsStore, SavingAGroupEmptiedOfAllLinesClearsItsRow)
{
    // The group is emptied in the two ways the client store offers: an empty value for One, and
    // DeleteSetting with another spelling for Two.
    addRow(QStringLiteral("LIST"), QStringLiteral("One=1\r\nTwo=2\r\n"));
    auto store = makeStore<TKelvaroSettings>();
    store->SetSetting(QStringLiteral("LIST"), QStringLiteral("One"), QString());
    store->DeleteSetting(QStringLiteral("LIST"), QStringLiteral("two"));
    ASSERT_TRUE(store->GetSettingGroup(QStringLiteral("LIST")).isEmpty());
    // A group without lines still has to be written. If the save skipped it as nothing to do, the
    // row would keep One and Two.
    store->SaveSettings(QStringLiteral("LIST"));
    // The removed settings must not come back on the next load.
    EXPECT_EQ(storedData(QStringLiteral("LIST")), QString());
    // A fresh store has nothing in memory and must read the row. Its GetSetting gives an empty
    // string and does not raise, because the row is still there: an empty group is not an absent
    // one.
    auto other = makeStore<TKelvaroSettings>();
    EXPECT_TRUE(other->GetSettingGroup(QStringLiteral("LIST")).isEmpty());
    EXPECT_EQ(other->GetSetting(QStringLiteral("LIST"), QStringLiteral("One")), QString());
}

TEST_P(SettingsStore, LinesWithoutEqualsSignAndDeleting)
{
    addRow(QStringLiteral("GRP"), QStringLiteral("plain line\r\nName=1\r\nname2=2\r\n"));
    auto store = makeStore<TConfigureKelvaroSettings>();
    // A line without "=" has no name and no value, so looking it up by its text gives an empty
    // string.
    EXPECT_EQ(store->GetSetting(QStringLiteral("GRP"), QStringLiteral("plain line")), QString());
    // The whole name before the "=" is compared, ignoring case: "NAME" removes "Name=1" and leaves
    // "name2=2", which merely starts the same.
    store->DeleteSetting(QStringLiteral("GRP"), QStringLiteral("NAME"));
    // Deleting a name that is not in the group changes nothing and raises nothing.
    store->DeleteSetting(QStringLiteral("GRP"), QStringLiteral("missing"));
    EXPECT_EQ(store->GetSettingGroupText(QStringLiteral("GRP")), QStringLiteral("plain line\r\nname2=2\r\n"));
    // Only the whole line names a line without "=".
    store->DeleteSetting(QStringLiteral("GRP"), QStringLiteral("PLAIN LINE"));
    EXPECT_EQ(store->GetSettingGroupText(QStringLiteral("GRP")), QStringLiteral("name2=2\r\n"));
}

TEST_P(SettingsStore, CachedGroupsAndReloading)
{
    addRow(QStringLiteral("GRP"), QStringLiteral("A=1\r\n"));
    auto store = makeStore<TConfigureKelvaroSettings>();
    EXPECT_EQ(store->GetSetting(QStringLiteral("GRP"), QStringLiteral("A")), QStringLiteral("1"));
    // Changes the row behind the store's back, as another program would.
    exec(QStringLiteral("UPDATE GlobalSettings SET Data = :d"), {{QStringLiteral(":d"), QStringLiteral("A=2\r\n")}});
    // Served from memory until reloaded.
    EXPECT_EQ(store->GetSetting(QStringLiteral("GRP"), QStringLiteral("A")), QStringLiteral("1"));
    // This value exists in memory only. The reload below replaces the group's lines with the
    // stored text, so A turns to 2 and B is lost; changes worth keeping have to be saved before a
    // reload.
    store->SetSetting(QStringLiteral("GRP"), QStringLiteral("B"), QStringLiteral("unsaved"));
    store->LoadSettings(QStringLiteral("grp"));
    EXPECT_EQ(store->GetSetting(QStringLiteral("GRP"), QStringLiteral("A")), QStringLiteral("2"));
    EXPECT_EQ(store->GetSetting(QStringLiteral("GRP"), QStringLiteral("B")), QString());
}

TEST_P(SettingsStore, LiveGroupListAndWholeText)
{
    addRow(QStringLiteral("SACFLAYOUT"), QStringLiteral("x=1\r\n"));
    auto store = makeStore<TConfigureKelvaroSettings>();
    // The returned reference is the store's own list, not a copy. A line appended to it is found
    // by the next look-up without any call to SetSetting.
    QStringList &lines = store->GetSettingGroup(QStringLiteral("SACFLAYOUT"));
    lines << QStringLiteral("y=2");
    EXPECT_EQ(store->GetSetting(QStringLiteral("sacflayout"), QStringLiteral("y")), QStringLiteral("2"));
    // The middle line contains an "=", yet the text is no list of settings. Since every line
    // already ends in CRLF, setting, saving and reading it back must give the identical text.
    const QString xml = QStringLiteral("<layout>\r\n  <field name=\"a\"/>\r\n</layout>\r\n");
    // Replaces the whole group: both x=1 from the table and the appended y=2 are gone afterwards.
    store->SetSettingGroupText(QStringLiteral("SACFLAYOUT"), xml);
    store->SaveSettings(QStringLiteral("SACFLAYOUT"));
    EXPECT_EQ(storedData(QStringLiteral("SACFLAYOUT")), xml);
}

TEST_P(SettingsStore, AllGroupsAndDeletingAGroup)
{
    addRow(QStringLiteral("ONE"), QStringLiteral("a=1\r\n"));
    addRow(QStringLiteral("TWO"), QStringLiteral("b=2\r\n"));
    auto store = makeStore<TKelvaroSettings>();
    store->LoadAllSettings();
    EXPECT_TRUE(store->IsGroupLoaded(QStringLiteral("one")));
    EXPECT_TRUE(store->IsGroupLoaded(QStringLiteral("TWO")));
    store->SetSetting(QStringLiteral("ONE"), QStringLiteral("a"), QStringLiteral("10"));
    store->SetSetting(QStringLiteral("TWO"), QStringLiteral("b"), QStringLiteral("20"));
    // One call writes back both changed groups, each to its own row.
    store->SaveAllSettings();
    EXPECT_EQ(storedData(QStringLiteral("ONE")), QStringLiteral("a=10\r\n"));
    EXPECT_EQ(storedData(QStringLiteral("TWO")), QStringLiteral("b=20\r\n"));

    // Deleting a group takes effect at once in the table and in memory; no save follows.
    // Afterwards the client store treats the group like any other without a row and raises.
    store->DeleteSettingGroup(QStringLiteral("one"));
    EXPECT_EQ(rowCount(QStringLiteral("ONE")), 0);
    EXPECT_FALSE(store->IsGroupLoaded(QStringLiteral("ONE")));
    EXPECT_THROW(store->GetSetting(QStringLiteral("ONE"), QStringLiteral("a")), EFatalConfigurationError);
}

TEST_P(SettingsStore, TheFirstOfSeveralRowsIsTheGroup)
{
    addRow(QStringLiteral("DUP"), QStringLiteral("v=first\r\n"));
    addRow(QStringLiteral("DUP"), QStringLiteral("v=second\r\n"));
    auto store = makeStore<TConfigureKelvaroSettings>();
    EXPECT_EQ(store->GetSetting(QStringLiteral("DUP"), QStringLiteral("v")), QStringLiteral("first"));
    store->SetSetting(QStringLiteral("DUP"), QStringLiteral("v"), QStringLiteral("third"));
    // The save goes to the row the value was read from, the one with the lowest id. The count of 2
    // shows that duplicates are neither merged nor added to.
    store->SaveSettings(QStringLiteral("DUP"));
    EXPECT_EQ(storedData(QStringLiteral("DUP")), QStringLiteral("v=third\r\n"));
    EXPECT_EQ(rowCount(QStringLiteral("DUP")), 2);
}

TEST_P(SettingsStore, GroupNamesWithQuotesAreData)
{
    auto store = makeStore<TConfigureKelvaroSettings>();
    // Pasted into a statement, the quotes in this name would end the literal early. It has to
    // travel as a bound value, on the insert as well as on the later read.
    const QString group = QStringLiteral("O'B' OR 1=1");
    store->SetSetting(group, QStringLiteral("k"), QStringLiteral("v"));
    store->SaveSettings(group);
    EXPECT_EQ(rowCount(group), 1);
    // A second store proves that the name was stored in full, since it can know the value only
    // from the table.
    auto again = makeStore<TKelvaroSettings>();
    EXPECT_EQ(again->GetSetting(group, QStringLiteral("K")), QStringLiteral("v"));
}

TEST_P(SettingsStore, DatabaseErrorsAreNotTakenForMissingGroups)
{
    // With the table gone, the query for a group fails, which is different from finding no row.
    exec(QStringLiteral("DROP TABLE GlobalSettings"));
    auto store = makeStore<TKelvaroSettings>();
    // Only a configuration fault becomes the default; a failing query passes on.
    EXPECT_THROW(store->GetSettingDef(QStringLiteral("GRP"), QStringLiteral("x"), QStringLiteral("d")), Exception);
    // The check above accepts the general Exception, so this second call looks at the kind.
    // Handlers are tried from top to bottom, so the configuration error is named first.
    try {
        store->GetSettingDef(QStringLiteral("GRP"), QStringLiteral("x"), QStringLiteral("d"));
    } catch (const EFatalConfigurationError &) {
        FAIL() << "a database error must not look like a configuration fault";
    } catch (const Exception &) {
    }
}

TEST_P(SettingsStore, TwoWorkstationsWriteDifferentGroups)
{
    addRow(QStringLiteral("SHARED"), QStringLiteral("base=0\r\n"));
    // A connection of its own, so that the two stores share nothing but the database.
    auto second = testDb->connect();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    auto ws1 = makeStore<TKelvaroSettings>(db);
    auto ws2 = makeStore<TConfigureKelvaroSettings>(*second);
    ws1->SetCurrentUser(QStringLiteral("ANN"));
    ws2->SetCurrentUser(QStringLiteral("BOB"));
    // Both load the shared group, then each saves a group of its own.
    EXPECT_EQ(ws1->GetSetting(QStringLiteral("SHARED"), QStringLiteral("base")), QStringLiteral("0"));
    EXPECT_EQ(ws2->GetSetting(QStringLiteral("SHARED"), QStringLiteral("base")), QStringLiteral("0"));
    // WS2ONLY has no row yet, so the configuration utility's store has to create it; the client
    // store ws1 would refuse.
    ws2->SetSetting(QStringLiteral("WS2ONLY"), QStringLiteral("b"), QStringLiteral("2"));
    ws1->SetSetting(QStringLiteral("SHARED"), QStringLiteral("a"), QStringLiteral("1"));
    ws2->SaveSettings(QStringLiteral("WS2ONLY"));
    ws1->SaveSettings(QStringLiteral("SHARED"));
    EXPECT_EQ(storedData(QStringLiteral("SHARED")), QStringLiteral("base=0\r\na=1\r\n"));
    EXPECT_EQ(storedData(QStringLiteral("WS2ONLY")), QStringLiteral("b=2\r\n"));
    // Each sees the other's group once it loads it.
    ws2->LoadSettings(QStringLiteral("SHARED"));
    EXPECT_EQ(ws2->GetSetting(QStringLiteral("SHARED"), QStringLiteral("a")), QStringLiteral("1"));
    // ws1 has not asked for this group before, so the first look-up reads the table. Had it asked
    // before the row existed, it would have remembered the group as absent.
    EXPECT_EQ(ws1->GetSetting(QStringLiteral("WS2ONLY"), QStringLiteral("b")), QStringLiteral("2"));
    // The same group saved by both: the whole text of the last save wins.
    ws1->SetSetting(QStringLiteral("SHARED"), QStringLiteral("a"), QStringLiteral("from ws1"));
    // ws2 last loaded SHARED when a was 1, and it adds c to that copy. Its save comes second and
    // writes "base=0, a=1, c=from ws2", so the "from ws1" written just before is gone. Saves do
    // not merge lines.
    ws2->SetSetting(QStringLiteral("SHARED"), QStringLiteral("c"), QStringLiteral("from ws2"));
    ws1->SaveSettings(QStringLiteral("SHARED"));
    ws2->SaveSettings(QStringLiteral("SHARED"));
    EXPECT_EQ(storedData(QStringLiteral("SHARED")), QStringLiteral("base=0\r\na=1\r\nc=from ws2\r\n"));
    auto last = db->scalar(QStringLiteral("SELECT LastUser FROM GlobalSettings WHERE DataKey = 'SHARED'"));
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(last->toString(), QStringLiteral("BOB"));
}

// The table's rows one statement at a time, beneath the store.
TEST_P(SettingsStore, TableRowsByKeyExactOrIgnoringCase)
{
    // Three rows in two spellings, in this order, so that "Layout" with the text "first" has the
    // lowest id and the replacements below have three rows to count.
    addRow(QStringLiteral("Layout"), QStringLiteral("first"));
    addRow(QStringLiteral("LAYOUT"), QStringLiteral("second"));
    addRow(QStringLiteral("Layout"), QStringLiteral("third"));
    GlobalSettingsTable table(*db);
    using Match = GlobalSettingsTable::KeyMatch;
    struct Case {
        QString key;
        Match match;
        QString data; // "<none>": no row
    };
    // The key column itself ignores letter case on both engines, so the
    // first row of either spelling is the group either way.
    const Case cases[] = {
        {QStringLiteral("Layout"), Match::Exact, QStringLiteral("first")},
        {QStringLiteral("LAYOUT"), Match::Exact, QStringLiteral("first")},
        {QStringLiteral("layout"), Match::IgnoringCase, QStringLiteral("first")},
        {QStringLiteral("O'B' OR 1=1"), Match::Exact, QStringLiteral("<none>")},
        {QStringLiteral("O'B' OR 1=1"), Match::IgnoringCase, QStringLiteral("<none>")},
    };
    for (const Case &c : cases) {
        // Adds the key to any failure message inside the loop, where the line number alone would
        // not tell which case failed.
        SCOPED_TRACE(c.key.toStdString());
        // The result has two layers: ok() says whether the query ran, and the optional inside says
        // whether a row was found. A missing group is therefore a success without a value.
        auto data = table.groupData(c.key, c.match);
        ASSERT_TRUE(data.ok()) << data.error().toStdString();
        EXPECT_EQ(data->value_or(QStringLiteral("<none>")), c.data);
    }
    auto has = table.hasGroup(QStringLiteral("LAYOUT"));
    ASSERT_TRUE(has.ok());
    EXPECT_TRUE(*has);
    has = table.hasGroup(QStringLiteral("OTHER"));
    ASSERT_TRUE(has.ok());
    EXPECT_FALSE(*has);

    // Replacing a group's data changes every row of it, and only those.
    addRow(QStringLiteral("OTHER"), QStringLiteral("kept"));
    // The count covers both spellings: two "Layout" rows and one "LAYOUT". The OTHER row added
    // just before must keep its text.
    auto changed = table.replaceGroupData(QStringLiteral("layout"), QStringLiteral("all"), Match::IgnoringCase);
    ASSERT_TRUE(changed.ok()) << changed.error().toStdString();
    EXPECT_EQ(*changed, 3);
    // The match is left to its default here, and still three rows change, because the column
    // compares without regard to case.
    changed = table.replaceGroupData(QStringLiteral("Layout"), QStringLiteral("exact"));
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(*changed, 3);
    EXPECT_EQ(storedData(QStringLiteral("LAYOUT")), QStringLiteral("exact"));
    EXPECT_EQ(storedData(QStringLiteral("OTHER")), QStringLiteral("kept"));
    // No matching row is a success with a count of 0, and no row is added. A caller that wants the
    // row to exist has to look at the count.
    changed = table.replaceGroupData(QStringLiteral("NONE"), QStringLiteral("x"));
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(*changed, 0);
}

TEST_P(SettingsStore, TableRowsAddedStampedOrNotAndListed)
{
    GlobalSettingsTable table(*db);
    // addGroup returns the id of the new row, which replaceRowStamped and deleteRow use further
    // down. B goes in before A so that the order by id and the order by key differ.
    auto plain = table.addGroup(QStringLiteral("B"), QStringLiteral("b=1\r\n"));
    ASSERT_TRUE(plain.ok()) << plain.error().toStdString();
    auto stamped = table.addGroupStamped(QStringLiteral("A"), QStringLiteral("a=1\r\n"), QStringLiteral("ANN"),
                                         at(2024, 3, 5, 14, 7, 9));
    ASSERT_TRUE(stamped.ok()) << stamped.error().toStdString();
    // Returns the two stamp columns as raw values, not as text or date, so that a NULL can be told
    // from an empty value.
    auto stamp = [&](const QString &key) {
        auto rows = db->query(QStringLiteral("SELECT LastUser, LastChange FROM GlobalSettings WHERE DataKey = :k"),
                              {{QStringLiteral(":k"), key}});
        EXPECT_TRUE(rows.ok());
        (*rows)->first();
        return std::make_pair((*rows)->value(0), (*rows)->value(1));
    };
    // Adding without a stamp leaves both columns NULL; no default user or time is filled in.
    EXPECT_TRUE(stamp(QStringLiteral("B")).first.isNull());
    EXPECT_TRUE(stamp(QStringLiteral("B")).second.isNull());
    EXPECT_EQ(stamp(QStringLiteral("A")).first.toString(), QStringLiteral("ANN"));
    EXPECT_EQ(stamp(QStringLiteral("A")).second.toDateTime(), at(2024, 3, 5, 14, 7, 9));

    // Addresses the row by its id instead of its key, and replaces text, user and time together.
    ASSERT_TRUE(table.replaceRowStamped(*plain, QStringLiteral("b=2\r\n"), QStringLiteral("BOB"), at(2025, 1, 2, 3, 4, 5)).ok());
    EXPECT_EQ(storedData(QStringLiteral("B")), QStringLiteral("b=2\r\n"));
    EXPECT_EQ(stamp(QStringLiteral("B")).first.toString(), QStringLiteral("BOB"));
    EXPECT_EQ(stamp(QStringLiteral("B")).second.toDateTime(), at(2025, 1, 2, 3, 4, 5));

    // The variant by key reports how many rows it changed. B's stamp is read again below to show
    // that the other group was left alone.
    auto restamped = table.replaceGroupDataStamped(QStringLiteral("A"), QStringLiteral("a=2\r\n"), QStringLiteral("CAT"),
                                                   at(2026, 6, 7, 8, 9, 10));
    ASSERT_TRUE(restamped.ok()) << restamped.error().toStdString();
    EXPECT_EQ(*restamped, 1);
    EXPECT_EQ(storedData(QStringLiteral("A")), QStringLiteral("a=2\r\n"));
    EXPECT_EQ(stamp(QStringLiteral("A")).first.toString(), QStringLiteral("CAT"));
    EXPECT_EQ(stamp(QStringLiteral("A")).second.toDateTime(), at(2026, 6, 7, 8, 9, 10));
    EXPECT_EQ(stamp(QStringLiteral("B")).first.toString(), QStringLiteral("BOB"));

    auto byId = table.groupNames(GlobalSettingsTable::Order::ById);
    ASSERT_TRUE(byId.ok());
    EXPECT_EQ(*byId, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    auto byKey = table.groupNames(GlobalSettingsTable::Order::ByKey);
    ASSERT_TRUE(byKey.ok());
    EXPECT_EQ(*byKey, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    auto all = table.allRows();
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 2u);
    // The rows come in the order of their ids, so B with the id returned by addGroup stands first
    // although A sorts before it by key.
    EXPECT_EQ(all->at(0).id, *plain);
    EXPECT_EQ(all->at(0).key, QStringLiteral("B"));
    EXPECT_EQ(all->at(1).data, QStringLiteral("a=2\r\n"));

    ASSERT_TRUE(table.deleteRow(*plain).ok());
    EXPECT_EQ(rowCount(QStringLiteral("B")), 0);
    EXPECT_EQ(rowCount(QStringLiteral("A")), 1);
}

TEST_P(SettingsStore, TableErrorsArePassedOn)
{
    exec(QStringLiteral("DROP TABLE GlobalSettings"));
    GlobalSettingsTable table(*db);
    // The table class reports a failed query in its result and does not throw. A failure must not
    // look like an optional without a value, or the caller would take it for a missing group.
    EXPECT_FALSE(table.groupData(QStringLiteral("X")).ok());
    EXPECT_FALSE(table.hasGroup(QStringLiteral("X")).ok());
    EXPECT_FALSE(table.groupNames(GlobalSettingsTable::Order::ByKey).ok());
    EXPECT_FALSE(table.replaceGroupData(QStringLiteral("X"), QStringLiteral("x")).ok());
}

TEST_P(SettingsStore, UserRowsReadFirstWrittenWholeAndAddedOnce)
{
    // This table is made here and dropped again at the end of the test. citext and COLLATE NOCASE
    // give both engines text columns that ignore case, and the brackets let SQLite take KEY, a
    // keyword, as a column name.
    exec(isPg() ? QStringLiteral("CREATE TABLE USERSETTINGS (DATA citext, FLAGS integer, KEY citext, OPERID citext,"
                                 " TEMPID integer, USERS_ID integer,"
                                 " USERSETTINGS_ID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY)")
                : QStringLiteral("CREATE TABLE USERSETTINGS (DATA TEXT COLLATE NOCASE, FLAGS INTEGER, [KEY] VARCHAR(12) COLLATE NOCASE,"
                                 " OPERID VARCHAR(8) COLLATE NOCASE,"
                                 " TEMPID INTEGER, USERS_ID INTEGER, USERSETTINGS_ID INTEGER PRIMARY KEY AUTOINCREMENT)"));
    UserSettingsTable table(*db);
    // A user without a row is a normal answer: the query succeeds and the optional is empty.
    auto none = table.data(7, QStringLiteral("RECENTINQ"));
    ASSERT_TRUE(none.ok()) << none.error().toStdString();
    EXPECT_FALSE(none->has_value());

    // The first write adds the row; the next ones replace its text.
    ASSERT_TRUE(table.write(7, QStringLiteral("ann"), QStringLiteral("RECENTINQ"), QStringLiteral("1\r\n")).ok());
    ASSERT_TRUE(table.write(7, QStringLiteral("ann"), QStringLiteral("RECENTINQ"), QStringLiteral("2\r\n1\r\n")).ok());
    // The key is the same but the user is another, so this must become a row of its own and leave
    // user 7's text alone.
    ASSERT_TRUE(table.write(8, QStringLiteral("bob"), QStringLiteral("RECENTINQ"), QStringLiteral("it's bob's\r\n")).ok());
    EXPECT_EQ(table.data(7, QStringLiteral("RECENTINQ"))->value_or(QString()), QStringLiteral("2\r\n1\r\n"));
    EXPECT_EQ(table.data(8, QStringLiteral("RECENTINQ"))->value_or(QString()), QStringLiteral("it's bob's\r\n"));
    auto count = db->scalar(QStringLiteral("SELECT COUNT(*) FROM USERSETTINGS"));
    ASSERT_TRUE(count.ok());
    // Three writes give two rows: the second write for user 7 replaced the text "1" with "2, 1"
    // and added nothing.
    EXPECT_EQ(count->toInt(), 2);

    // By operator, as the database tools and the outbound accounts address a row.
    auto entries = table.entries();
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ(entries->at(0).key, QStringLiteral("RECENTINQ"));
    EXPECT_EQ(table.dataOfOperator(QStringLiteral("bob"), QStringLiteral("RECENTINQ"))->value_or(QString()),
              QStringLiteral("it's bob's\r\n"));
    // The replacing call changes an existing row or none; for an unknown operator it reports 0.
    // Only the write calls add a row.
    EXPECT_EQ(*table.replaceDataOfOperator(QStringLiteral("nobody"), QStringLiteral("RECENTINQ"), QStringLiteral("x")), 0);
    // The first call adds the row and the second replaces its text. Both pass 7 as the user id, so
    // the row can afterwards be read by id as well as by operator.
    ASSERT_TRUE(table.writeOfOperator(QStringLiteral("ann"), 7, QStringLiteral("SmtpAccounts"), QStringLiteral("{}")).ok());
    ASSERT_TRUE(table.writeOfOperator(QStringLiteral("ann"), 7, QStringLiteral("SmtpAccounts"), QStringLiteral("{\"a\":1}")).ok());
    EXPECT_EQ(table.data(7, QStringLiteral("SmtpAccounts"))->value_or(QString()), QStringLiteral("{\"a\":1}"));

    exec(QStringLiteral("DROP TABLE USERSETTINGS"));
    EXPECT_FALSE(table.data(7, QStringLiteral("RECENTINQ")).ok());
    EXPECT_FALSE(table.write(7, QStringLiteral("ann"), QStringLiteral("RECENTINQ"), QStringLiteral("x")).ok());
}

// Supplies the parameters for the TEST_P bodies above, which GoogleTest does not run without an
// instantiation.
KV_DB_INSTANTIATE(SettingsStore);

// The server folder, from the registry stand-in or forced.
class ServerPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its folder. The folder is new for each test, so the registry starts without any values.
        ASSERT_TRUE(dir.isValid());
        registry = std::make_unique<registry::IniRegistry>(dir.filePath(QStringLiteral("registry.ini")));
    }
    // Declared before registry and so destroyed after it: the registry object is gone before the
    // folder that holds its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<registry::IniRegistry> registry;
};

TEST_F(ServerPath, Table)
{
    const QString key = registry::productKey();
    // GetServerPath needs the registry and no database, so the connection can be null. The steps
    // below share this store and registry, and each one changes the ServerDir value the next call
    // sees.
    TConfigureKelvaroSettings store(nullptr, registry.get());
    try {
        store.GetServerPath();
        FAIL() << "no installation key";
    } catch (const EFatalConfigurationError &e) {
        EXPECT_EQ(e.message(), EFatalConfigurationError::prefix()
                                   + QStringLiteral("\r\nUnable to locate the \\SOFTWARE\\Orvanel\\Kelvaro 5 registry "
                                                    "key\r\nQuenlix Kelvaro may not be property installed."));
    }

    // The folder is named but not created. The message expected below shows it with a "/" at its
    // end, so the separator is added before the folder is reported.
    const QString missing = dir.filePath(QStringLiteral("nowhere"));
    ASSERT_TRUE(registry->writeString(key, registry::serverDirValue(), missing).ok());
    try {
        store.GetServerPath();
        FAIL() << "the folder does not exist";
    } catch (const EFatalConfigurationError &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\r\nThe \"") + missing
                                         + QStringLiteral("/\" directory specified in the ServerDir registry value "
                                                          "does not exist")))
            << e.message().toStdString();
    }

    // A blank value names no folder (it is not taken as the root folder).
    ASSERT_TRUE(registry->writeString(key, registry::serverDirValue(), QString()).ok());
    // With a separator simply appended, an empty value would turn into "/", a folder that exists.
    // The blank has to be refused before that.
    EXPECT_THROW(store.GetServerPath(), EFatalConfigurationError);

    const QString server = dir.filePath(QStringLiteral("Server"));
    ASSERT_TRUE(QDir().mkpath(server));
    ASSERT_TRUE(registry->writeString(key, registry::serverDirValue(), server).ok());
    // A missing "/" at the end is added, and the next value, which already has one, gets no
    // second. Callers can append a file name directly in both cases.
    EXPECT_EQ(store.GetServerPath(), server + QLatin1Char('/'));
    ASSERT_TRUE(registry->writeString(key, registry::serverDirValue(), server + QLatin1Char('/')).ok());
    EXPECT_EQ(store.GetServerPath(), server + QLatin1Char('/'));
    // Not cached: every call asks the registry again.
    ASSERT_TRUE(registry->writeString(key, registry::serverDirValue(), missing).ok());
    EXPECT_THROW(store.GetServerPath(), EFatalConfigurationError);
}

TEST_F(ServerPath, ForcedFolderNeedsNoRegistry)
{
    // With neither connection nor registry, an answer can come only from the forced folder. No
    // folder is created here either, so a forced path is returned without the check that a
    // registry value gets.
    TConfigureKelvaroSettings store(nullptr, nullptr);
    store.ForceServerPath(QStringLiteral("/srv/kelvaro"));
    EXPECT_EQ(store.GetServerPath(), QStringLiteral("/srv/kelvaro/"));
    // The drive "C:" is dropped and each backslash becomes "/". The one at the end already serves
    // as the closing separator, so none is added.
    store.ForceServerPath(QStringLiteral("C:\\Kelvaro\\Server\\"));
    // A Windows-style folder names the same local folder as everywhere else.
    EXPECT_EQ(store.GetServerPath(), QStringLiteral("/Kelvaro/Server/"));
}
