// The factories of an inquiry's dependent records and the small look-ups.

#include "rulesfixture.h"

#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// New dependent records are filled from four sources, and the tests change one at a time to show
// which wins: the arguments, the default item of a pick list, the settings and the logged-in user
// or clock. Rows are inserted straight into the database, and the rule book is then asked for a
// value or a fresh record. Tests that depend on list defaults empty the lists first, so that only
// their own items count. Several add a list or change a setting after the rule book exists, which
// shows that these are read on each call. Most kinds of record are also saved, to prove that the
// filled fields can be stored.
class Factories : public RulesTest {
protected:
    // Stores one list for a table and field, then its items under the new list's key. Each item is
    // a value and whether it is the default. Returns the list's key, or -1 when the list could not
    // be stored.
    int addList(const QString &table, const QString &field, const QList<std::pair<QString, bool>> &items)
    {
        auto list = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                               {{QStringLiteral("TABLE_NAME"), table}, {QStringLiteral("FIELD_NAME"), field}});
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // cannot be used in a function that returns int.
        EXPECT_TRUE(list.ok()) << list.error().toStdString();
        for (const auto &[value, isDefault] : items) {
            EXPECT_TRUE(db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                                   {{QStringLiteral("LISTS_ID"), list.value()},
                                    {QStringLiteral("FIELD_VAL"), value},
                                    {QStringLiteral("ISDEFAULT"), isDefault ? 1 : 0}})
                            .ok());
        }
        return int(list.valueOr(-1));
    }
    // Items go before the lists whose keys they carry. Afterwards a list default can come only
    // from what the test adds.
    void clearLists()
    {
        exec(QStringLiteral("DELETE FROM LISTITEM"));
        exec(QStringLiteral("DELETE FROM LISTS"));
    }
};

// An item counts only when it is flagged as default, so the single item Phone is not taken for
// want of another. A missing default and a missing list both give an empty string, not an error.
TEST_P(Factories, DefaultListValues)
{
    clearLists();
    addList(QStringLiteral("INQUIRY"), QStringLiteral("STATUS"), {{"Open", false}, {"Waiting", true}});
    addList(QStringLiteral("INQUIRY"), QStringLiteral("LINE"), {{"Phone", false}});
    // The apostrophe would end a string literal if the name were pasted into the SQL text
    // unescaped.
    addList(QStringLiteral("O'Brien"), QStringLiteral("X"), {{"quoted", true}});
    auto rules = makeRules(*mainData);
    EXPECT_EQ(rules->GetDefaultListValue(QStringLiteral("INQUIRY"), QStringLiteral("STATUS")), QStringLiteral("Waiting"));
    // Table and field names match in any letter case.
    EXPECT_EQ(rules->GetDefaultListValue(QStringLiteral("inquiry"), QStringLiteral("status")), QStringLiteral("Waiting"));
    EXPECT_EQ(rules->GetDefaultListValue(QStringLiteral("INQUIRY"), QStringLiteral("LINE")), QString()) << "no default item";
    EXPECT_EQ(rules->GetDefaultListValue(QStringLiteral("INQUIRY"), QStringLiteral("NOPE")), QString()) << "no list";
    EXPECT_EQ(rules->GetDefaultListValue(QStringLiteral("O'Brien"), QStringLiteral("X")), QStringLiteral("quoted"));
}

TEST_P(Factories, NamesBehindIds)
{
    auto cat = db->insert(QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY_ID"), {{QStringLiteral("CATNAME"), QStringLiteral("Printers")}});
    auto prod = db->insert(QStringLiteral("PROD"), QStringLiteral("PROD_ID"),
                           {{QStringLiteral("CATEGORY_ID"), cat.value()}, {QStringLiteral("PRODDESC"), QStringLiteral("Laser 5")},
                            {QStringLiteral("PRODCODE"), QStringLiteral("L5")}});
    // A product whose category does not exist: the look-up has to cope with a broken reference as
    // well as with an unknown product, and both give an empty name.
    auto orphan = db->insert(QStringLiteral("PROD"), QStringLiteral("PROD_ID"),
                             {{QStringLiteral("CATEGORY_ID"), 99999}, {QStringLiteral("PRODDESC"), QStringLiteral("Lost")}});
    auto rules = makeRules(*mainData);
    EXPECT_EQ(rules->GetProductCategoryName(int(prod.value())), QStringLiteral("Printers"));
    EXPECT_EQ(rules->GetProductDescription(int(prod.value())), QStringLiteral("Laser 5"));
    EXPECT_EQ(rules->GetProductCategoryName(int(orphan.value())), QString());
    EXPECT_EQ(rules->GetProductCategoryName(99999), QString());
    EXPECT_EQ(rules->GetProductDescription(99999), QString());
    // The key is taken from the database instead of being fixed here, so the test relies on at
    // least one stored priority.
    const int priority = db->scalar(QStringLiteral("SELECT MIN(PRIORITY_ID) FROM PRIORITY")).value().toInt();
    EXPECT_FALSE(rules->GetPriorityDescription(priority).isEmpty());
    EXPECT_EQ(rules->GetPriorityDescription(99999), QString());
}

TEST_P(Factories, LookupRate)
{
    auto rules = makeRules(*mainData);
    // The default sits between two entries for the same code, to show that it neither ends the
    // search nor replaces a match. For A the entries 10.00 and 12.25 both match, since case is
    // ignored, and the last one stands.
    const QString table = QStringLiteral("<rates><rate code=\"A\" rate=\"10.00\"/><rate default=\"-1\" rate=\"5.50\"/>"
                                         "<rate code=\"a\" rate=\"12.25\"/><rate code=\"B\" rate=\"7\"/></rates>");
    EXPECT_EQ(rules->LookupRate(QStringLiteral("A"), table), QStringLiteral("12.25")) << "the later match wins";
    EXPECT_EQ(rules->LookupRate(QStringLiteral("b"), table), QStringLiteral("7"));
    EXPECT_EQ(rules->LookupRate(QStringLiteral("Z"), table), QStringLiteral("5.50")) << "the default";
    // Without a default entry an unknown code gives an empty string, which a caller can tell from
    // a rate of zero.
    EXPECT_EQ(rules->LookupRate(QStringLiteral("Z"), QStringLiteral("<rates><rate code=\"A\" rate=\"1\"/></rates>")), QString());
    // Broken XML throws, so it cannot be mistaken for a code without a rate.
    EXPECT_THROW(rules->LookupRate(QStringLiteral("A"), QStringLiteral("<rates><rate")), kv::Exception);
}

TEST_P(Factories, LinksAndLaunchers)
{
    auto rules = makeRules(*mainData);
    // Uses a launcher already in the database, so the test holds whatever keys those rows have.
    const int token = db->scalar(QStringLiteral("SELECT MIN(LINKTOKEN) FROM LINKLAUNCH")).value().toInt();
    const int launcher = db->scalar(QStringLiteral("SELECT LINKLAUNCH_ID FROM LINKLAUNCH WHERE LINKTOKEN = :t"),
                                    {{QStringLiteral(":t"), token}})
                             .value()
                             .toInt();
    EXPECT_EQ(rules->GetLinkLaunchId(token), launcher);
    try {
        rules->GetLinkLaunchId(987654);
        // FAIL records the failure and returns from the test; it is reached only when nothing was
        // thrown.
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Lst.Count is zero"));
    }
    // The user and the date are not arguments: they come from the login and the injected clock.
    auto link = rules->NewLink(12, QStringLiteral("C-1"));
    EXPECT_EQ(link->INQUIRY_ID().AsInteger(), 12);
    EXPECT_EQ(link->ConID().AsString(), QStringLiteral("C-1"));
    EXPECT_EQ(link->LINKUSER().AsString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(kv::data::fromTDateTime(link->LINKDATE().AsDateTime()), clockNow);
    // Keys of 0 and below, and an empty contact key, leave the columns unassigned, so a link can
    // be made before its inquiry has a key.
    for (int id : {0, -1}) {
        auto bare = rules->NewLink(id, QString());
        EXPECT_TRUE(bare->INQUIRY_ID().IsUnassigned()) << id;
        EXPECT_TRUE(bare->ConID().IsUnassigned()) << id;
    }
    kv::data::SaveObject(QStringLiteral("Links"), link);
    // Saving writes the new key back into the object that was passed in.
    EXPECT_GT(link->LINKS_ID().AsInteger(), 0);
}

TEST_P(Factories, KnownIssue)
{
    clearLists();
    // The counter holds the last number used: 41 is raised to 42, and that becomes the name.
    exec(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = 41 WHERE TABLE_NAME = 'BUGS'"));
    auto rules = makeRules(*mainData);
    auto bug = rules->NewBug();
    EXPECT_EQ(bug->BUGNAME().AsString(), QStringLiteral("42"));
    // -1 stands for no product chosen yet.
    EXPECT_EQ(bug->PROD_ID().AsInteger(), -1);
    EXPECT_EQ(bug->ISSUETYPE().AsInteger(), 0);
    EXPECT_EQ(bug->LOGBY().AsString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(bug->OWNER().AsString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(bug->STATUS().AsString(), QString()) << "no list default";
    kv::data::SaveObject(QStringLiteral("Bugs"), bug);
    // Added while the rule book is already in use. The next record picks it up, so the default is
    // not remembered from the first call.
    addList(QStringLiteral("BUGS"), QStringLiteral("STATUS"), {{"New", true}});
    EXPECT_EQ(rules->NewBug()->STATUS().AsString(), QStringLiteral("New"));
}

TEST_P(Factories, Return)
{
    clearLists();
    auto cat = db->insert(QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY_ID"), {{QStringLiteral("CATNAME"), QStringLiteral("Scanners")}});
    ASSERT_TRUE(db->insert(QStringLiteral("PROD"), QStringLiteral("PROD_ID"),
                           {{QStringLiteral("CATEGORY_ID"), cat.value()}, {QStringLiteral("PRODCODE"), QStringLiteral("SC1")}})
                    .ok());
    // The two returns below draw 7 and then 8 from this counter.
    exec(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = 6 WHERE TABLE_NAME = 'RMA'"));
    auto rules = makeRules(*mainData);
    // The pattern is filled piece by piece: 26 and 12 from the clock's year and month, SMI from
    // the first three letters of Smith in capitals, and 7 padded to four digits, giving
    // R2612-SMI-0007.
    auto rma = rules->NewRma(QStringLiteral("Smith"), QStringLiteral("Acme"), QStringLiteral("1-0012"), QStringLiteral("SC1"),
                             QStringLiteral("R<YER2><MTH2>-<CON3>-<RID4>"));
    EXPECT_EQ(rma->RMANO().AsString(), QStringLiteral("R2612-SMI-0007"));
    // The caller passes only the product code; the category is found through the product's row.
    EXPECT_EQ(rma->CATEGORY().AsString(), QStringLiteral("Scanners"));
    EXPECT_EQ(rma->CUSTNAME().AsString(), QStringLiteral("Smith"));
    EXPECT_EQ(rma->CUSTCOM().AsString(), QStringLiteral("Acme"));
    EXPECT_EQ(rma->PRODUCT().AsString(), QStringLiteral("SC1"));
    EXPECT_EQ(rma->RMAUSER().AsString(), QStringLiteral("ADMIN")) << "no owner default: the logged-in user";
    EXPECT_EQ(rma->STATUS().AsString(), QString());
    kv::data::SaveObject(QStringLiteral("RMA"), rma);

    // A default owner in the list takes precedence over the logged-in user, who was the fallback
    // for the first return.
    addList(QStringLiteral("RMA"), QStringLiteral("OWNER"), {{"RETURNS", true}});
    addList(QStringLiteral("RMA"), QStringLiteral("STATUS"), {{"Awaiting", true}});
    // Empty names and an unknown product still make a return. The pattern's number has no width
    // here, so 8 is not padded.
    auto second = rules->NewRma(QString(), QString(), QString(), QStringLiteral("UNKNOWN"), QStringLiteral("<RID>"));
    EXPECT_EQ(second->RMANO().AsString(), QStringLiteral("8"));
    EXPECT_EQ(second->RMAUSER().AsString(), QStringLiteral("RETURNS"));
    EXPECT_EQ(second->STATUS().AsString(), QStringLiteral("Awaiting"));
    EXPECT_TRUE(second->CATEGORY().IsUnassigned()) << "an unknown product has no category";
}

TEST_P(Factories, TimeLogAndAudit)
{
    clearLists();
    // Sets the billed minimum and the fallback action text, both of which go into a new time log.
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("MinimumTimeBilled=15\r\nDefaultActionPrompt=Called"));
    auto rules = makeRules(*mainData);
    auto log = rules->NewTimeLog();
    EXPECT_EQ(log->OPERID().AsString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(log->BILLMINS().AsInteger(), 15);
    EXPECT_EQ(log->LOGACTION().AsString(), QStringLiteral("Called"));
    EXPECT_EQ(kv::data::fromTDateTime(log->SDATE().AsDateTime()), clockNow);
    // The end is the start plus the billed minimum: 15 minutes, or 900 seconds, later.
    EXPECT_EQ(kv::data::fromTDateTime(log->EDATE().AsDateTime()), clockNow.addSecs(15 * 60));
    addList(QStringLiteral("TIMELOG"), QStringLiteral("ACTION"), {{"Remote session", true}});
    EXPECT_EQ(rules->NewTimeLog()->LOGACTION().AsString(), QStringLiteral("Remote session")) << "the list default wins";

    // Changed under the same rule book, which reads the setting again. A minimum that is too large
    // is refused with an exception, not cut down to fit.
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("MinimumTimeBilled=70000"));
    try {
        rules->NewTimeLog();
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Result.Billmins.AsInteger is greater than allowed"));
    }

    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("MinimumTimeBilled=5"));
    auto saved = rules->NewTimeLog();
    // Logged and billed minutes differ, 12 against 5, so that the audit checks would notice if the
    // two were swapped.
    saved->LOGMINS().SetAsInteger(12);
    saved->BILLABLE().SetAsBoolean(true);
    // This inquiry is never saved; the audit only needs its number, contact key and company.
    auto inquiry = kv::data::As<kv::data::IINQUIRY>(kv::data::NewObject(QStringLiteral("Inquiry")));
    inquiry->INQNO().SetAsString(QStringLiteral("3-0001"));
    inquiry->ConID().SetAsString(QStringLiteral("77"));
    inquiry->CONCOM().SetAsString(QStringLiteral("Acme"));
    // Kinds 0 and 1 have a letter of their own, while 2 stands for a kind without one and gives an
    // empty code.
    const std::pair<int, const char *> kinds[] = {{0, "D"}, {1, "E"}, {2, ""}};
    for (const auto &[kind, code] : kinds) {
        auto audit = rules->NewTimeLogAudit(saved, kind, inquiry);
        EXPECT_EQ(audit->AUDITCODE().AsString(), QLatin1String(code)) << kind;
        EXPECT_EQ(audit->AUDITOPER().AsString(), QStringLiteral("ADMIN"));
        EXPECT_EQ(audit->AUDITOLDLOG().AsInteger(), 12);
        EXPECT_EQ(audit->AUDITOLDBILLMINS().AsInteger(), 5);
        EXPECT_TRUE(audit->AUDITOLDBILLFLAG().AsBoolean());
        // The old end comes from the time log, made with a minimum of 5. Setting the logged
        // minutes to 12 did not move it.
        EXPECT_EQ(kv::data::fromTDateTime(audit->AUDITOLDEND().AsDateTime()), clockNow.addSecs(5 * 60));
        EXPECT_EQ(audit->AUDITINQNO().AsString(), QStringLiteral("3-0001"));
        EXPECT_EQ(audit->AuditConID().AsString(), QStringLiteral("77"));
        EXPECT_EQ(audit->AUDITCONCOM().AsString(), QStringLiteral("Acme"));
        // A row without a code has to be storable too, so the save is part of each round.
        kv::data::SaveObject(QStringLiteral("TimeLogAudit"), audit);
    }
}

// Without the instantiation GoogleTest would have no parameters to run these tests with.
KV_DB_INSTANTIATE(Factories);

} // namespace
} // namespace kvtest
