// The billing-information dialog's model over a real database: the user box,
// the time rates a user may choose and the text they are shown with, a stored
// rate the user may not choose, a mapped rate through the window's provider,
// and OK, which refuses without writing anything and otherwise writes the
// whole entry.

#include "dialogsfixture.h"

#include <dialogs/billinginfomodel.h>

#include <gtest/gtest.h>

using kv::inquiry::BillingInfoModel;

namespace kvtest {
namespace {

// Answers each request with one fixed value and records the mappings it was asked for, so a test
// can check both what was requested and how often.
class MappedValues : public kv::inquiry::IFieldMappingProvider {
public:
    QString value;
    QStringList asked;
    QString GetMappedValue(const QString &mapping) override
    {
        asked << mapping;
        return value;
    }
};

class BillingInfo : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Existing pick lists and rates would mix with the rows a test adds and upset the exact
        // comparisons. The items go before the lists they refer to, so none is left pointing to a
        // missing list.
        exec(QStringLiteral("DELETE FROM LISTITEM"));
        exec(QStringLiteral("DELETE FROM LISTS"));
        exec(QStringLiteral("DELETE FROM RATES"));
    }
    // The extra columns carry the restrictions, such as RATERESTRICTED or RATEDEPTONLY; a rate
    // added without them has those columns unset. A failed insert is recorded and gives -1.
    int addRate(const QString &name, const QString &type, const QString &value, const kv::db::Params &extra = {})
    {
        kv::db::Params columns{{QStringLiteral("RATENAME"), name}, {QStringLiteral("RATETYPE"), type}, {QStringLiteral("RATEVALUE"), value}};
        columns.append(extra);
        auto key = db->insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"), columns);
        EXPECT_TRUE(key.ok()) << key.error().toStdString();
        return int(key.valueOr(-1));
    }
    // A new entry of 30 minutes starting at the fixture's clock, with raw, logged and billed
    // minutes in agreement. The action "Before" makes it visible whether a later step has
    // overwritten it.
    std::shared_ptr<kv::data::ITIMELOG> entry()
    {
        auto log = rules->NewTimeLog();
        log->SDATE().SetAsDateTime(kv::data::toTDateTime(clockNow));
        log->EDATE().SetAsDateTime(kv::data::toTDateTime(clockNow.addSecs(30 * 60)));
        log->RAWMINS().SetAsInteger(30);
        log->LOGMINS().SetAsInteger(30);
        log->BILLMINS().SetAsInteger(30);
        log->BILLABLE().SetAsBoolean(true);
        log->LOGACTION().SetAsString(QStringLiteral("Before"));
        return log;
    }
    static QStringList texts(const BillingInfoModel &model)
    {
        QStringList t;
        for (const auto &item : model.rates())
            t << item.text;
        return t;
    }
    // Hides the base fixture's snapshot for inquiries within this class. It compares values alone,
    // without the marks for unassigned, null or modified fields.
    static QStringList snapshot(kv::data::ITIMELOG &log)
    {
        QStringList values;
        auto &meta = dynamic_cast<kv::data::IMetaData &>(log);
        for (int i = 0; i < meta.FieldCount(); ++i)
            values << meta.FieldName(i) + QLatin1Char('=') + meta.FieldByIndex(i).Value().toString();
        return values;
    }
};

TEST_P(BillingInfo, UserBoxListsDepartmentsThenActiveOperators)
{
    addDept(QStringLiteral("ZSUPPORT"));
    // The names are chosen so that plain alphabetical order would put ZACTIVE before ZSUPPORT; the
    // department can come first only if the two groups are listed one after the other.
    const int active = addUser(QStringLiteral("ZACTIVE"), 0);
    addUser(QStringLiteral("ZGONE"), 0);
    exec(QStringLiteral("UPDATE USERS SET USERACTIVE = 1 WHERE USERS_ID = %1").arg(active));
    exec(QStringLiteral("UPDATE USERS SET USERACTIVE = 0 WHERE OPERID = 'ZGONE'"));
    BillingInfoModel model(services);
    const QStringList users = model.users();
    const int dept = int(users.indexOf(QStringLiteral("ZSUPPORT")));
    const int user = int(users.indexOf(QStringLiteral("ZACTIVE")));
    // indexOf gives -1 for a missing name, and a missing department would then pass the order
    // check below, so both must be found first.
    ASSERT_GE(dept, 0);
    ASSERT_GE(user, 0);
    EXPECT_LT(dept, user) << "departments come before operators";
    EXPECT_FALSE(users.contains(QStringLiteral("ZGONE"))) << "inactive operators are not offered";
}

TEST_P(BillingInfo, TimeRatesAUserMayChoose)
{
    setGroup(QStringLiteral("ADVTIME"), QStringLiteral("USETIMEANDBILLING=-1\r\n"));
    const int d1 = addDept(QStringLiteral("D1"));
    const int d2 = addDept(QStringLiteral("D2"));
    const int agent = addUser(QStringLiteral("AGENT"), d1);
    // Each rate stands for one rule: free to all, restricted, tied to another department, tied to
    // the agent's own, and set by contract. The lower-case "vartime" shows that the type is
    // matched without regard to case, and the UNIT rate must not appear since it is not a time
    // rate.
    const int standard = addRate(QStringLiteral("Standard"), QStringLiteral("TIME"), QStringLiteral("90"));
    addRate(QStringLiteral("Night"), QStringLiteral("TIME"), QStringLiteral("120.5"), {{QStringLiteral("RATERESTRICTED"), 1}});
    const int other = addRate(QStringLiteral("Other desk"), QStringLiteral("TIME"), QStringLiteral("50"), {{QStringLiteral("RATEDEPTONLY"), d2}});
    addRate(QStringLiteral("Own desk"), QStringLiteral("TIME"), QStringLiteral("55"), {{QStringLiteral("RATEDEPTONLY"), d1}});
    addRate(QStringLiteral("By contract"), QStringLiteral("vartime"), QStringLiteral("60"));
    addRate(QStringLiteral("Cable"), QStringLiteral("UNIT"), QStringLiteral("3"));
    exec(QStringLiteral("UPDATE USERS SET DEFAULT_RATE_ID = %1 WHERE USERS_ID = %2").arg(standard).arg(agent));

    // The expected rates are in order of name. A TIME rate is shown as its name, three spaces and
    // the value with two decimals, so 120.5 reads "Night   120.50", while a VARTIME rate shows its
    // name alone. The supervisor has no default rate set here and gets the first row; the agent
    // gets the one stored in DEFAULT_RATE_ID.
    struct Case {
        const char *name;
        QString operId;
        QStringList rates;
        QString selected;
        QString rateText;
    };
    const Case cases[] = {
        {"supervisor sees every time rate", QStringLiteral("ADMIN"),
         {QStringLiteral("By contract"), QStringLiteral("Night   120.50"), QStringLiteral("Other desk   50.00"),
          QStringLiteral("Own desk   55.00"), QStringLiteral("Standard   90.00")},
         QStringLiteral("By contract"), QStringLiteral("60.00")},
        {"agent: no restricted or other department's rate, default chosen", QStringLiteral("AGENT"),
         {QStringLiteral("By contract"), QStringLiteral("Own desk   55.00"), QStringLiteral("Standard   90.00")},
         QStringLiteral("Standard   90.00"), QStringLiteral("90.00")},
    };
    for (const Case &c : cases) {
        // The services keep a plain pointer to this object, so it must live as long as the model
        // made from them.
        auto md = workstation(c.operId);
        kv::inquiry::DialogServices s = services;
        s.mainData = md.get();
        BillingInfoModel model(s);
        // Each model here that receives a time log is given its contract first, with null for
        // none. Keep that order when adding cases.
        model.SetContract(nullptr);
        EXPECT_TRUE(model.ratesShown()) << c.name;
        EXPECT_EQ(texts(model), c.rates) << c.name;
        // A negative index means that nothing is selected and would be out of range for at()
        // below.
        ASSERT_GE(model.selectedRate(), 0) << c.name;
        EXPECT_EQ(model.rates().at(model.selectedRate()).text, c.selected) << c.name;
        EXPECT_EQ(model.rateText(), c.rateText) << c.name;
    }

    // A stored entry with a rate the agent may not choose shows it, locked.
    auto md = workstation(QStringLiteral("AGENT"));
    exec(QStringLiteral("UPDATE USERS SET SEC_TMBILL_RATESELECT = 1 WHERE USERS_ID = %1").arg(agent));
    // Made again after the update so that it starts from the right just stored. Its pointer goes
    // into the services afterwards, because the former object is gone once md is replaced.
    md = workstation(QStringLiteral("AGENT"));
    kv::inquiry::DialogServices s = services;
    s.mainData = md.get();
    BillingInfoModel model(s);
    model.SetContract(nullptr);
    // The box is open before the entry is set, which shows that the lock found below comes from
    // the entry's rate and not from a missing right.
    EXPECT_TRUE(model.rateBoxEnabled());
    auto log = entry();
    // This rate belongs to D2 while the agent is in D1, so it is not in the agent's list. It is
    // shown by name without its amount, and the entry's own 48 is displayed rather than the 50 in
    // the rates table.
    log->RATES_ID().SetAsInteger(other);
    log->BILLRATE().SetAsString(QStringLiteral("48"));
    model.SetTimeLog(log);
    EXPECT_EQ(model.rates().at(model.selectedRate()).text, QStringLiteral("Other desk"));
    EXPECT_FALSE(model.rateBoxEnabled());
    EXPECT_EQ(model.rateText(), QStringLiteral("48.00")) << "the stored rate is shown";
}

TEST_P(BillingInfo, RatesStayHiddenWhenNotInUse)
{
    addRate(QStringLiteral("Standard"), QStringLiteral("TIME"), QStringLiteral("90"));
    // A time rate exists here, so it is the setting, not an empty table, that keeps the rates
    // hidden.
    BillingInfoModel off(services);
    off.SetContract(nullptr);
    EXPECT_FALSE(off.ratesShown());

    setGroup(QStringLiteral("ADVTIME"), QStringLiteral("USETIMEANDBILLING=-1\r\n"));
    exec(QStringLiteral("DELETE FROM RATES"));
    BillingInfoModel none(services);
    none.SetContract(nullptr);
    // With billing in use but no rates, the rate area stays visible and a label takes the place of
    // the box, telling the user why there is nothing to choose.
    EXPECT_TRUE(none.ratesShown());
    EXPECT_FALSE(none.rateBoxShown());
    EXPECT_EQ(none.billingLabel(), QStringLiteral("(Rates table does not contain time based rates)"));
}

TEST_P(BillingInfo, MappedRateComesFromTheProvider)
{
    setGroup(QStringLiteral("ADVTIME"), QStringLiteral("USETIMEANDBILLING=-1\r\n"));
    addRate(QStringLiteral("By site"), QStringLiteral("VARTIME"), QStringLiteral("60"), {{QStringLiteral("RATEMAPPING"), QStringLiteral("INQUIRY.SITE")}});
    struct Case {
        const char *name;
        QString mapped;
        QString rate;
    };
    // Spaces around a number are accepted, so " 75.5 " gives 75.50. Text that is no number falls
    // back to the RATEVALUE of the same rate, 60, shown as 60.00.
    const Case cases[] = {
        {"a number", QStringLiteral(" 75.5 "), QStringLiteral("75.50")},
        {"no number: the rate's own value", QStringLiteral("north"), QStringLiteral("60.00")},
    };
    for (const Case &c : cases) {
        BillingInfoModel model(services);
        model.SetContract(nullptr);
        model.SetTimeLog(entry());
        EXPECT_EQ(model.rateText(), QString()) << c.name << ": without the provider a mapped rate is not evaluated";
        MappedValues provider;
        provider.value = c.mapped;
        // Handing over the provider is enough to evaluate the rate already selected. The list
        // compared below has one entry, so the mapping must be asked for exactly once.
        model.SetFieldMappingProvider(&provider);
        EXPECT_EQ(provider.asked, QStringList{QStringLiteral("INQUIRY.SITE")}) << c.name;
        EXPECT_EQ(model.rateText(), c.rate) << c.name;
    }
}

TEST_P(BillingInfo, OkRefusesWithoutWritingAndOtherwiseWritesTheEntry)
{
    // With ALLOW_BLANK 0 and VALID_ENTRY 1 the action must be one of the list's items; "Phone
    // support" is the only one.
    auto list = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                           {{QStringLiteral("TABLE_NAME"), QStringLiteral("TIMELOG")},
                            {QStringLiteral("FIELD_NAME"), QStringLiteral("ACTION")},
                            {QStringLiteral("ALLOW_BLANK"), 0},
                            {QStringLiteral("VALID_ENTRY"), 1}});
    ASSERT_TRUE(list.ok());
    ASSERT_TRUE(db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                           {{QStringLiteral("LISTS_ID"), list.value()}, {QStringLiteral("FIELD_VAL"), QStringLiteral("Phone support")}})
                    .ok());
    using Field = BillingInfoModel::Field;
    struct Case {
        const char *name;
        QString action;
        QString logged; // typed; empty: as shown
        QString billed;
        Field refused;
        QString message;
    };
    // Each refused row has a single bad field. The second types 30 as billed minutes so that the
    // "x" in the logged minutes is the one thing wrong. A billed "-5" is a number below zero and
    // is refused at the Billed field, whereas "lots" is no number and gives Field::Other with a
    // different message. The last row matches the list in another case and is stored as typed.
    const Case cases[] = {
        {"action not in the list", QStringLiteral("Lunch"), {}, {}, Field::Action,
         QStringLiteral("Your current Kelvaro settings prevent the \"Action\" field from accepting entries that are not in the list")},
        {"logged no number", QStringLiteral("Phone support"), QStringLiteral("x"), QStringLiteral("30"), Field::Logged,
         QStringLiteral("Logged minutes must have a valid positive number")},
        {"billed negative", QStringLiteral("Phone support"), {}, QStringLiteral("-5"), Field::Billed,
         QStringLiteral("Billed minutes must be greater than or equal to zero")},
        {"billed no number", QStringLiteral("Phone support"), {}, QStringLiteral("lots"), Field::Other,
         QStringLiteral("Your Billing entry must have a value of 0 \r\nor better to complete this task.")},
        {"all well", QStringLiteral("phone support"), QStringLiteral("45"), {}, Field::None, {}},
    };
    for (const Case &c : cases) {
        // The prompter is shared by the cases, so an earlier message would otherwise count against
        // this one.
        prompter.clear();
        auto log = entry();
        // Taken before the model sees the entry, so it also covers SetTimeLog and the typing, not
        // just the refused OK.
        const QStringList before = snapshot(*log);
        BillingInfoModel model(services);
        model.SetContract(nullptr);
        model.SetTimeLog(log);
        if (!c.logged.isEmpty())
            model.entry()->TypeLogged(c.logged);
        if (!c.billed.isEmpty())
            model.entry()->TypeBilled(c.billed);
        EXPECT_EQ(model.accept(QStringLiteral("TBAKER"), c.action, QStringLiteral("Called back twice")), c.refused) << c.name;
        if (c.refused != Field::None) {
            EXPECT_EQ(prompter.texts(), QStringList{c.message}) << c.name;
            EXPECT_EQ(snapshot(*log), before) << c.name << ": a refused OK writes nothing";
            continue;
        }
        EXPECT_TRUE(prompter.texts().isEmpty()) << c.name;
        EXPECT_EQ(log->OPERID().AsString(), QStringLiteral("TBAKER")) << c.name;
        EXPECT_EQ(log->LOGACTION().AsString(), QStringLiteral("phone support")) << c.name;
        EXPECT_EQ(log->BILLNOTES().AsString(), QStringLiteral("Called back twice")) << c.name;
        EXPECT_EQ(log->LOGMINS().AsInteger(), 45) << c.name;
        // This test leaves USETIMEANDBILLING unset, so no rate applies and there is nothing to
        // compute an amount from.
        EXPECT_TRUE(log->BILLAMNT().IsNull()) << c.name << ": without rates no billed amount";
    }
}

TEST_P(BillingInfo, EditTimeShowsTheNewTimesAndWritesThemOnlyOnOk)
{
    auto log = entry();
    BillingInfoModel model(services);
    model.SetContract(nullptr);
    model.SetTimeLog(log);
    EXPECT_EQ(model.startText(), QStringLiteral("12/17/2026 at 10:00:00 AM"));
    const QDateTime start(QDate(2026, 12, 17), QTime(9, 0));
    // 31 minutes and 1 second: a started minute counts in full, so the text below and the stored
    // RAWMINS both say 32.
    model.EditTime(start, start.addSecs(31 * 60 + 1));
    EXPECT_EQ(model.startText(), QStringLiteral("12/17/2026 at 9:00:00 AM"));
    EXPECT_EQ(model.entry()->RawText(), QStringLiteral("Actual time spent is 32 minutes"));
    // The model already shows 9:00 while the record still holds 10:00; the new times reach the
    // record through accept.
    EXPECT_EQ(kv::data::fromTDateTime(log->SDATE().AsDateTime()), clockNow) << "not written before OK";
    // The fixture has removed the pick lists, so any action text is accepted, "Visit" included.
    ASSERT_EQ(model.accept(QStringLiteral("ADMIN"), QStringLiteral("Visit"), QString()), BillingInfoModel::Field::None);
    EXPECT_EQ(kv::data::fromTDateTime(log->SDATE().AsDateTime()), start);
    EXPECT_EQ(log->RAWMINS().AsInteger(), 32);
    EXPECT_TRUE(log->BILLNOTES().IsNull()) << "empty notes are stored as null";
}

// The TEST_P bodies above need this to get the parameters they run with; without it none of them
// would run.
KV_DB_INSTANTIATE(BillingInfo);

} // namespace
} // namespace kvtest
