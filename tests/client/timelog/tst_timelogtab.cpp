// The inquiry's time-log tab without widgets, over the demo help desk on
// SQLite and PostgreSQL: what the grid lists and how it sorts, New through
// either time-entry dialog, Properties with and without the edit audit, and
// Delete with its audit row, its reason check and the minutes a timed
// contract gets back.

#include <rmafixture.h>

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <timelog/timelogtab.h>

#include <framework/framework.h>
#include <linkclient/contract.h>
#include <tables/kelvarodminterfaces.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using kv::inquiry::EntryResult;
using kv::timelog::AuditReasonModel;
using kv::timelog::TimeLogTabModel;

namespace kvtest {
namespace {

// A contract of a given kind that only counts what it is charged.
class CountingContract : public kv::cmlinks::ITimedContract {
public:
    kv::cmlinks::TContractKind Kind() const override { return kv::cmlinks::TContractKind::Timed; }
    QString ContactId() const override { return {}; }
    QString AltContactId() const override { return {}; }
    QString GetName() const override { return QStringLiteral("Timed Contract"); }
    QDateTime GetEndDate() const override { return {}; }
    QDateTime GetModifiedDate() const override { return {}; }
    QDateTime GetStartDate() const override { return {}; }
    // Nothing is saved: a charge or credit changes the counter at once, so the tests can check it
    // without a call to Update.
    void Update() override {}
    void SetEndDate(const QDateTime &) override {}
    void SetStartDate(const QDateTime &) override {}
    bool IsValid() const override { return true; }
    std::function<void()> SavePoint() override { return [] {}; }
    // This word ends up in the question the tab asks before a credit, as in "add 45 Minutes back".
    QString GetUnitName() const override { return QStringLiteral("Minutes"); }
    // Derived from the two counters and not stored: 600 - 100 gives 500 at the start, and a credit
    // of 45 raises it to 545.
    int GetBalance() const override { return purchased - used; }
    int GetPurchased() const override { return purchased; }
    int GetUsed() const override { return used; }
    // AddUsed and AdjustUsed change the same counter, so the result is the same whichever one the
    // caller uses. A negative amount gives minutes back.
    void AddUsed(int count) override { used += count; }
    void AdjustUsed(int delta) override { used += delta; }
    void SetPurchased(int value) override { purchased = value; }
    void SetUsed(int value) override { used = value; }
    int purchased = 600;
    // Starts above zero so that a credit can be seen: 100 - 45 leaves 55.
    int used = 100;
};

// Implements only the base contract interface, so it has no minutes to count. It serves as a
// contract under which the tab leaves material entries out.
class FixedContract : public kv::cmlinks::IBaseContract {
public:
    kv::cmlinks::TContractKind Kind() const override { return kv::cmlinks::TContractKind::Fixed; }
    QString ContactId() const override { return {}; }
    QString AltContactId() const override { return {}; }
    QString GetName() const override { return QStringLiteral("Fixed Contract"); }
    QDateTime GetEndDate() const override { return {}; }
    QDateTime GetModifiedDate() const override { return {}; }
    QDateTime GetStartDate() const override { return {}; }
    void Update() override {}
    void SetEndDate(const QDateTime &) override {}
    void SetStartDate(const QDateTime &) override {}
    bool IsValid() const override { return true; }
    std::function<void()> SavePoint() override { return [] {}; }
};

// The contract kind under which material entries stay listed. Apart from its kind and name it
// returns empty or fixed values.
class RateContract : public kv::cmlinks::IBillingRateContract {
public:
    kv::cmlinks::TContractKind Kind() const override { return kv::cmlinks::TContractKind::BillingRate; }
    QString ContactId() const override { return {}; }
    QString AltContactId() const override { return {}; }
    QString GetName() const override { return QStringLiteral("Billing Rate Contract"); }
    QDateTime GetEndDate() const override { return {}; }
    QDateTime GetModifiedDate() const override { return {}; }
    QDateTime GetStartDate() const override { return {}; }
    void Update() override {}
    void SetEndDate(const QDateTime &) override {}
    void SetStartDate(const QDateTime &) override {}
    bool IsValid() const override { return true; }
    std::function<void()> SavePoint() override { return [] {}; }
};

// Answers each field name with an empty string, so no mapped value can influence what a test sees.
class NoMapping : public kv::inquiry::IFieldMappingProvider {
public:
    QString GetMappedValue(const QString &) override { return {}; }
};

// The window as a page sees it: counts what it is asked to do.
class WindowNotices : public kv::inquiry::ITabRefresh, public kv::inquiry::IInquiryTimeWorked {
public:
    // Both notices go into one list, which lets a test check their order as well as their number.
    void Refresh() override { log << QStringLiteral("refresh"); }
    void UpdateTimeWorked() override { log << QStringLiteral("time"); }
    QStringList log;
};

// Holds what a tab works on: the demo, the services with their dialog callbacks, and the two entry
// lists. A test fills the lists and sets its callbacks first and then calls makeTab. The tab is
// given the same lists, so the test can see in logs and deleted what a command did.
class TimeLogTab : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        ASSERT_TRUE(demo->ready());
        logs = std::make_shared<kv::data::IInterfaceList>();
        deleted = std::make_shared<kv::data::IInterfaceList>();
        services.dialog.mainData = demo->mainData.get();
        services.dialog.prompter = &demo->prompter;
        services.dialog.rules = demo->rules.get();
        services.dialog.clock = demo->services.clock;
        services.dialog.formatSettings = kv::FormatSettings::us();
        // Plays the reason dialog. It notes the caption and offers the next queued reason; an
        // empty queue means the user cancels. A queued empty string is different: it is offered to
        // Accept as a blank reason. A reason leaves the queue even if Accept refuses it.
        services.reason = [this](AuditReasonModel &model) {
            reasonCaptions << model.Caption();
            if (reasons.empty())
                return false;
            const QString text = reasons.front();
            reasons.pop_front();
            return model.Accept(text);
        };
    }
    void setTime(const QString &name, const QString &value)
    {
        demo->mainData->Settings().SetSetting(QStringLiteral("TIMEFILE"), name, value);
    }
    // Builds an entry through the rules object and puts it in the list without writing it to the
    // database here. The tests call it before makeTab, which hands the list to the tab.
    std::shared_ptr<kv::data::ITIMELOG> addLog(const QString &oper, const QString &action, int logged, int billed, bool billable,
                                               const QDateTime &start, int logType = 0)
    {
        auto log = demo->rules->NewTimeLog();
        log->OPERID().SetAsString(oper);
        log->LOGACTION().SetAsString(action);
        log->LOGMINS().SetAsInteger(logged);
        log->BILLMINS().SetAsInteger(billed);
        log->BILLABLE().SetAsBoolean(billable);
        log->SDATE().SetAsDateTime(kv::data::toTDateTime(start));
        // The end follows from the minutes: 20 minutes from 9:05:30 give 9:25:30, and an entry of
        // 0 minutes ends when it starts.
        log->EDATE().SetAsDateTime(kv::data::toTDateTime(start.addSecs(60 * logged)));
        // The type is left unset for ordinary entries; a test passes 1 for a system event.
        if (logType)
            log->LOGTYPE().SetAsInteger(logType);
        log->INQUIRY_ID().SetValue(demo->inquiry->INQUIRY_ID().Value());
        logs->push_back(log);
        return log;
    }
    // Hands the tab its inquiry, the field mapping and the list for deleted entries before the
    // entries themselves. No contract is set, so a test that needs one calls SetContract
    // afterwards. The mapping is passed by address and is a member of the fixture, which outlives
    // the tab a test holds.
    std::unique_ptr<TimeLogTabModel> makeTab()
    {
        auto tab = std::make_unique<TimeLogTabModel>(services);
        tab->SetInquiry(demo->inquiry);
        tab->SetFieldMappingProvider(&mapping);
        tab->SetDeletedTimeLogs(deleted);
        tab->SetTimeLogs(logs);
        return tab;
    }
    // Returns the cells in the order shown, so an expected list checks sorting and filtering
    // together.
    QStringList column(const TimeLogTabModel &tab, int c) const
    {
        QStringList out;
        for (int r = 0; r < tab.RowCount(); ++r)
            out << tab.Cell(r, c);
        return out;
    }
    // Counts the rows of the whole table with this code, for whichever entry they were written.
    // Tests therefore take the count beforehand and compare the difference.
    int audits(const QString &code) const
    {
        return demo->count(QStringLiteral("SELECT COUNT(*) FROM TIMELOGAUDIT WHERE AUDITCODE = '%1'").arg(code));
    }

    std::unique_ptr<RmaDemo> demo;
    kv::timelog::TimeLogServices services;
    kv::inquiry::RecordList logs, deleted;
    NoMapping mapping;
    std::deque<QString> reasons;
    QStringList reasonCaptions;
    // A fixed start with seconds other than zero, so that the time columns must show them.
    const QDateTime at{QDate(2026, 12, 17), QTime(9, 5, 30)};
};

TEST_P(TimeLogTab, TheGridShowsEachEntryAndHidesSystemEventsOnRequest)
{
    addLog(QStringLiteral("ADMIN"), QStringLiteral("Called back"), 20, 30, true, at);
    addLog(QStringLiteral("SUE"), QStringLiteral("Escalated"), 0, 0, false, at.addSecs(3600), 1);
    auto tab = makeTab();
    ASSERT_EQ(tab->RowCount(), 2);
    EXPECT_EQ(TimeLogTabModel::ColumnTitles().size(), TimeLogTabModel::ColumnCount);
    // Read by position and not by name, which pins the order of the first eight columns: date,
    // start, end, user, action, billable, logged and billed.
    const QStringList first = {tab->Cell(0, 0), tab->Cell(0, 1), tab->Cell(0, 2), tab->Cell(0, 3), tab->Cell(0, 4),
                               tab->Cell(0, 5), tab->Cell(0, 6), tab->Cell(0, 7)};
    EXPECT_EQ(first, (QStringList{QStringLiteral("12/17/2026"), QStringLiteral("9:05:30 AM"), QStringLiteral("9:25:30 AM"),
                                  QStringLiteral("ADMIN"), QStringLiteral("Called back"), QStringLiteral("Yes"), QStringLiteral("20"),
                                  QStringLiteral("30")}));
    // The system event does have an end time, equal to its start, but the grid shows dashes in its
    // place.
    EXPECT_EQ(tab->Cell(1, TimeLogTabModel::EndTime), QStringLiteral("---"));
    EXPECT_EQ(tab->Cell(1, TimeLogTabModel::Billable), QStringLiteral("No"));
    EXPECT_TRUE(TimeLogTabModel::ColumnHidden(TimeLogTabModel::Amount));
    EXPECT_TRUE(TimeLogTabModel::ColumnHidden(TimeLogTabModel::Rate));

    // The filter affects only what is listed. Switching it back on brings the second row back
    // without setting the list again.
    tab->SetShowSystemEvents(false);
    EXPECT_EQ(column(*tab, TimeLogTabModel::User), QStringList{QStringLiteral("ADMIN")});
    tab->SetShowSystemEvents(true);
    EXPECT_EQ(tab->RowCount(), 2);
}

TEST_P(TimeLogTab, MaterialEntriesAreListedOnlyWithoutAContractOrWithABillingRateOne)
{
    addLog(QStringLiteral("ADMIN"), QStringLiteral("Work"), 10, 10, true, at);
    // The material entry has no minutes; an amount and a rate are set on it instead.
    auto material = addLog(QStringLiteral("ADMIN"), QStringLiteral("Cable"), 0, 0, true, at.addSecs(60));
    material->BILLAMNT().SetAsFloat(12.5);
    material->BILLRATE().SetAsString(QStringLiteral("3.1"));
    auto tab = makeTab();
    EXPECT_EQ(tab->RowCount(), 2);
    // The amount is padded on the left to eight characters with two decimals, while the rate,
    // stored as the text 3.1, gets its second decimal but no padding.
    EXPECT_EQ(tab->Cell(1, TimeLogTabModel::Amount), QStringLiteral("   12.50"));
    EXPECT_EQ(tab->Cell(1, TimeLogTabModel::Rate), QStringLiteral("3.10"));
    struct Case {
        std::shared_ptr<kv::cmlinks::IContract> contract;
        int rows;
    };
    // One tab goes through all four cases, so SetContract has to list the rows anew each time. The
    // third case must bring back the material entry that the first two left out.
    for (const Case &c : {Case{std::make_shared<FixedContract>(), 1}, Case{std::make_shared<CountingContract>(), 1},
                          Case{std::make_shared<RateContract>(), 2}, Case{nullptr, 2}}) {
        tab->SetContract(c.contract);
        // The last case has no contract to ask for a name.
        EXPECT_EQ(tab->RowCount(), c.rows) << (c.contract ? c.contract->GetName().toStdString() : "none");
    }
}

TEST_P(TimeLogTab, TextColumnsSortAsTextAndAClickOnTheSameTitleReverses)
{
    // The start times are 9:05:30, 11:05:30 and 10:05:30 for bob, Amy and carl, so the order by
    // time differs from the order by user.
    addLog(QStringLiteral("bob"), QStringLiteral("b"), 20, 20, true, at);
    addLog(QStringLiteral("Amy"), QStringLiteral("a"), 100, 100, true, at.addSecs(7200));
    addLog(QStringLiteral("carl"), QStringLiteral("c"), 5, 5, true, at.addSecs(3600));
    auto tab = makeTab();
    // Minutes sort as text in this grid, so "100" comes before "20" and "20" before "5".
    tab->TitleClick(TimeLogTabModel::Logged);
    EXPECT_EQ(column(*tab, TimeLogTabModel::Logged), (QStringList{QStringLiteral("100"), QStringLiteral("20"), QStringLiteral("5")}));
    tab->TitleClick(TimeLogTabModel::User);
    EXPECT_EQ(column(*tab, TimeLogTabModel::User), (QStringList{QStringLiteral("Amy"), QStringLiteral("bob"), QStringLiteral("carl")}));
    tab->TitleClick(TimeLogTabModel::User);
    EXPECT_TRUE(tab->SortDescending());
    EXPECT_EQ(column(*tab, TimeLogTabModel::User), (QStringList{QStringLiteral("carl"), QStringLiteral("bob"), QStringLiteral("Amy")}));
    // A click on another title sorts ascending again. Start times go by the time itself: as text,
    // "10:05:30 AM" would come before "9:05:30 AM" and put carl ahead of bob.
    tab->TitleClick(TimeLogTabModel::StartTime);
    EXPECT_EQ(column(*tab, TimeLogTabModel::User), (QStringList{QStringLiteral("bob"), QStringLiteral("carl"), QStringLiteral("Amy")}));
    // Amount is a hidden column, so the click is ignored and the sort stays on the start time.
    tab->TitleClick(TimeLogTabModel::Amount);
    EXPECT_EQ(tab->SortColumn(), TimeLogTabModel::StartTime);
}

TEST_P(TimeLogTab, NewAddsAnEntryOnlyWhenTheDialogOfTheTimeActionClosesWithOk)
{
    // Separate counters show which of the two dialogs opened. The callbacks read reply by
    // reference, so changing it later changes how the next dialog closes.
    int prompts = 0, infos = 0;
    EntryResult reply = EntryResult::Ok;
    services.billingPrompt = [&](const std::shared_ptr<kv::data::ITIMELOG> &log) {
        ++prompts;
        log->LOGACTION().SetAsString(QStringLiteral("Phoned"));
        return reply;
    };
    services.billingInfo = [&](auto &, auto &, const std::shared_ptr<kv::data::ITIMELOG> &log, auto &, bool readOnly) {
        ++infos;
        EXPECT_FALSE(readOnly);
        log->LOGACTION().SetAsString(QStringLiteral("Visited"));
        return reply;
    };
    // Set on the inquiry so that the new entry can be seen to take it over.
    demo->inquiry->BILLABLE().SetAsBoolean(true);
    auto tab = makeTab();

    setTime(QStringLiteral("TimeAction"), QString()); // unset: nothing opens
    EXPECT_EQ(tab->New(), -1);
    EXPECT_EQ(prompts + infos, 0);

    // The value 1 opens the billing prompt and 0, used further down, the full billing dialog. Each
    // writes its own action text into the entry.
    setTime(QStringLiteral("TimeAction"), QStringLiteral("1"));
    const int row = tab->New();
    ASSERT_EQ(row, 0);
    EXPECT_EQ(tab->Cell(row, TimeLogTabModel::Action), QStringLiteral("Phoned"));
    // New fills the entry from the inquiry: the billable flag, the inquiry's key and its ConID.
    auto log = tab->TimeLogAt(row);
    EXPECT_TRUE(log->BILLABLE().AsBoolean());
    EXPECT_EQ(log->INQUIRY_ID().AsInteger(), demo->inquiry->INQUIRY_ID().AsInteger());
    EXPECT_EQ(log->ConID().AsString(), demo->inquiry->ConID().AsString());

    setTime(QStringLiteral("TimeAction"), QStringLiteral("0"));
    EXPECT_GE(tab->New(), 0);
    // Cancel and Abort count alike: New returns -1 and the entry is not kept.
    for (EntryResult r : {EntryResult::Cancel, EntryResult::Abort}) {
        reply = r;
        EXPECT_EQ(tab->New(), -1);
    }
    // One entry is kept from each dialog. The billing dialog opened three times, for Ok, Cancel
    // and Abort, but only the Ok left an entry.
    EXPECT_EQ(logs->size(), 2u);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(infos, 3);
}

TEST_P(TimeLogTab, AnAuditedEditWritesAnERowWithTheChangeAndCancelKeepsTheEditWithoutARow)
{
    setTime(QStringLiteral("TimeAction"), QStringLiteral("0"));
    setTime(QStringLiteral("TimelogAudit"), QStringLiteral("1"));
    auto log = addLog(QStringLiteral("ADMIN"), QStringLiteral("Work"), 30, 30, true, at);
    // The dialog callback reads this variable by reference, so each call of Properties bills what
    // the test has set last: 45, then 60, then 15.
    int newBilled = 45;
    services.billingInfo = [&](auto &, auto &, const std::shared_ptr<kv::data::ITIMELOG> &l, auto &, bool) {
        l->BILLMINS().SetAsInteger(newBilled);
        return EntryResult::Ok;
    };
    auto tab = makeTab();
    const int before = audits(QStringLiteral("E"));
    // Only one reason is queued. The second edit finds the queue empty, which the callback treats
    // as a cancel.
    reasons = {QStringLiteral("Customer disputed")};
    tab->Properties(0);
    EXPECT_EQ(reasonCaptions, QStringList{QStringLiteral("Edit time log entry")});
    EXPECT_EQ(audits(QStringLiteral("E")), before + 1);
    // The count helper returns the number the query selects, here the stored change: 45 - 30 gives
    // 15. The old and new minutes and the reason are checked by the WHERE clause.
    EXPECT_EQ(demo->count(QStringLiteral("SELECT AUDITCHANGE FROM TIMELOGAUDIT WHERE AUDITCODE = 'E' AND AUDITOLDBILLMINS = 30 "
                                         "AND AUDITNEWBILLMINS = 45 AND AUDITREASON = 'Customer disputed'")),
              15);

    newBilled = 60; // the reason dialog is cancelled
    tab->Properties(0);
    // Cancelling the reason does not undo the edit: the entry keeps its 60 minutes and only the
    // audit row is left out.
    EXPECT_EQ(log->BILLMINS().AsInteger(), 60);
    EXPECT_EQ(audits(QStringLiteral("E")), before + 1);

    // With the audit off the edit goes straight into the grid: no reason is asked for and no row
    // is written.
    setTime(QStringLiteral("TimelogAudit"), QStringLiteral("0"));
    reasonCaptions.clear();
    newBilled = 15;
    tab->Properties(0);
    EXPECT_TRUE(reasonCaptions.isEmpty());
    EXPECT_EQ(audits(QStringLiteral("E")), before + 1);
    EXPECT_EQ(tab->Cell(0, TimeLogTabModel::Billed), QStringLiteral("15"));
}

TEST_P(TimeLogTab, PropertiesIsViewOnlyWithoutTheEditTimeRightOrOnAReadOnlyPage)
{
    setTime(QStringLiteral("TimeAction"), QStringLiteral("0"));
    addLog(QStringLiteral("ADMIN"), QStringLiteral("Work"), 30, 30, true, at);
    // Empty until the dialog has been opened, so a dialog that never opens is not mistaken for one
    // that may edit.
    std::optional<bool> shownReadOnly;
    services.billingInfo = [&](auto &, auto &, auto &, auto &, bool readOnly) {
        shownReadOnly = readOnly;
        return EntryResult::Cancel;
    };
    auto tab = makeTab();
    // The right is read from the demo user and not assumed. The dialog must be told the opposite:
    // a user who may edit gets read-only false.
    const bool mayEdit = demo->mainData->CurrentUser()->SEC_EDIT_TIME().AsBoolean();
    tab->Properties(0);
    EXPECT_EQ(shownReadOnly, std::optional<bool>(!mayEdit));
    // A read-only page makes the dialog view only, whatever the user's right.
    tab->SetReadOnly(true);
    tab->Properties(0);
    EXPECT_EQ(shownReadOnly, std::optional<bool>(true));
}

TEST_P(TimeLogTab, DeleteAsksWritesADRowAndGivesBilledMinutesBackToATimedContractOnYes)
{
    auto contract = std::make_shared<CountingContract>();
    // Logged and billed minutes differ on purpose: the question and the credit must use the billed
    // 45 and not the logged 40.
    auto kept = addLog(QStringLiteral("ADMIN"), QStringLiteral("Work"), 40, 45, true, at);
    auto other = addLog(QStringLiteral("ADMIN"), QStringLiteral("More"), 40, 45, true, at.addSecs(600));
    auto tab = makeTab();
    tab->SetContract(contract);
    const int before = audits(QStringLiteral("D"));

    // The answers are given in the order of the questions, first the deletion and then the credit.
    // A missing reason cancels the reason dialog, and used is the contract's total expected after
    // the case.
    struct Case {
        const char *name;
        std::vector<kv::prompt::Answer> answers;
        std::optional<QString> reason;
        bool deleted;
        int used;
    };
    using kv::prompt::Answer;
    // The cases share one tab and one contract, so their order matters. The first two leave both
    // entries in place, and the last two delete one each. Only the last gives minutes back: 100 -
    // 45 leaves 55.
    const Case cases[] = {
        {"no at the question", {Answer::No}, std::nullopt, false, 100},
        {"cancel at the reason", {Answer::Yes}, std::nullopt, false, 100},
        {"no credit", {Answer::Yes, Answer::No}, QStringLiteral("Duplicate"), true, 100},
        {"credit", {Answer::Yes, Answer::Yes}, QStringLiteral("Duplicate"), true, 55},
    };
    int rows = 2, written = 0;
    for (const Case &c : cases) {
        for (Answer a : c.answers)
            demo->prompter.answer(a);
        reasons.clear();
        if (c.reason)
            reasons.push_back(*c.reason);
        demo->prompter.clear();
        // Row 0 works for each case, because the remaining entry moves up after a deletion.
        EXPECT_EQ(tab->Delete(0), c.deleted) << c.name;
        // The expected counts move only when the entry is really deleted: rows goes from 2 to 1 to
        // 0, and written from 0 to 1 to 2.
        rows -= c.deleted ? 1 : 0;
        written += c.deleted ? 1 : 0;
        EXPECT_EQ(tab->RowCount(), rows) << c.name;
        EXPECT_EQ(contract->used, c.used) << c.name;
        EXPECT_EQ(audits(QStringLiteral("D")), before + written) << c.name;
        EXPECT_EQ(demo->prompter.unanswered(), 0) << c.name;
    }
    // A deleted entry leaves the tab's list and is added to the list of deleted ones.
    EXPECT_EQ(logs->size(), 0u);
    EXPECT_EQ(deleted->size(), 2u);
    // The number comes from the entry's billed minutes, and the word from the contract's unit
    // name.
    EXPECT_TRUE(demo->prompter.texts().contains(QStringLiteral("Would you like to add 45 Minutes back to the contract balance?")))
        << demo->prompter.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(TimeLogTab, TheReasonFollowsThePickListOfTheAuditTable)
{
    // Defines a pick list for the audit reason that allows neither a blank nor a value outside the
    // list. Its single item is added next.
    auto id = demo->db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                               {{QStringLiteral("TABLE_NAME"), QStringLiteral("TIMELOGAUDIT")},
                                {QStringLiteral("FIELD_NAME"), QStringLiteral("REASON")},
                                {QStringLiteral("TITLE"), QStringLiteral("Reason")},
                                {QStringLiteral("ALLOW_BLANK"), false},
                                {QStringLiteral("VALID_ENTRY"), true}});
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(demo->db
                    ->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                             {{QStringLiteral("LISTS_ID"), *id}, {QStringLiteral("FIELD_VAL"), QStringLiteral("Duplicate")}, {QStringLiteral("ISDEFAULT"), false}})
                    .ok());
    auto log = addLog(QStringLiteral("ADMIN"), QStringLiteral("Work"), 10, 10, true, at);
    // The 0 asks for the audit record of a deletion, which the code D at the end confirms.
    auto audit = demo->rules->NewTimeLogAudit(log, 0, demo->inquiry);
    AuditReasonModel model(services.dialog, audit, QStringLiteral("Time Log Audit Reason"));
    // The blank and the unlisted reason are refused with one message each. The third is accepted
    // although the list spells it "Duplicate", so the comparison ignores case.
    EXPECT_FALSE(model.Accept(QString()));
    EXPECT_FALSE(model.Accept(QStringLiteral("Typo")));
    EXPECT_TRUE(model.Accept(QStringLiteral("duplicate")));
    const QStringList texts = demo->prompter.texts();
    // Two messages for three calls: the accepted reason shows none. Both quote the caption given
    // to the model, in lower case.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("\"time log audit reason\" field from containing a blank entry")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("\"time log audit reason\" field from accepting entries that are not in the list")));
    EXPECT_EQ(audit->AUDITCODE().AsString(), QStringLiteral("D"));
}

TEST_P(TimeLogTab, DeletingAnEntryNeverSavedStillWritesItsAuditRow)
{
    auto tab = makeTab();
    setTime(QStringLiteral("TimeAction"), QStringLiteral("1"));
    services.billingPrompt = [](auto &) { return EntryResult::Ok; };
    // The tab is built again once the time action and the prompt are in place.
    tab = makeTab();
    ASSERT_EQ(tab->New(), 0);
    const int before = audits(QStringLiteral("D"));
    // One answer is enough, because without a contract there is no question about giving minutes
    // back.
    demo->prompter.answer(kv::prompt::Answer::Yes);
    // One blank reason is queued, which is not the same as none: the dialog is accepted with empty
    // text, and the deletion goes through.
    reasons = {QString()};
    EXPECT_TRUE(tab->Delete(0));
    EXPECT_EQ(audits(QStringLiteral("D")), before + 1);
    EXPECT_EQ(deleted->size(), 1u);
}

TEST_P(TimeLogTab, TheRowsModelFollowsTheGridWithTheEntrysKeyAndKindByRole)
{
    addLog(QStringLiteral("bob"), QStringLiteral("Called back"), 20, 30, true, at);
    auto event = addLog(QStringLiteral("SUE"), QStringLiteral("Escalated"), 0, 0, false, at.addSecs(3600), 1);
    // A value set by hand, so that the key read back through the role can only come from this
    // entry.
    event->TIMELOG_ID().SetAsInteger(-7);
    auto tab = makeTab();
    QAbstractItemModelTester tester(tab->Rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto *rows = tab->Rows();
    ASSERT_EQ(rows->rowCount(), tab->RowCount());
    // Hidden columns count too: the model has a column for each one the tab defines.
    ASSERT_EQ(rows->columnCount(), int(TimeLogTabModel::ColumnCount));
    EXPECT_EQ(rows->headerData(TimeLogTabModel::Logged, Qt::Horizontal).toString(), QStringLiteral("Logged"));
    // Compares each cell's display text with the tab's own and finally the row counts, so rows
    // left over in the model are noticed as well.
    auto cellsAgree = [&] {
        for (int r = 0; r < tab->RowCount(); ++r)
            for (int c = 0; c < TimeLogTabModel::ColumnCount; ++c)
                if (rows->index(r, c).data().toString() != tab->Cell(r, c))
                    return false;
        return rows->rowCount() == tab->RowCount();
    };
    EXPECT_TRUE(cellsAgree());
    // Looks the row up, so the checks do not depend on how the grid sorts at first.
    const int eventRow = tab->RowOf(event);
    EXPECT_EQ(rows->index(eventRow, 0).data(kv::timelog::TimeLogIdRole).toLongLong(), -7);
    EXPECT_TRUE(rows->index(eventRow, 0).data(kv::timelog::SystemEventRole).toBool());
    EXPECT_FALSE(rows->index(eventRow, 0).data(kv::timelog::BillableRole).toBool());
    // With two rows the other one is 1 - eventRow: row 0 if the event is in row 1, and the
    // reverse.
    EXPECT_TRUE(rows->index(1 - eventRow, 0).data(kv::timelog::BillableRole).toBool());
    // Sorting, hiding system events and a new entry: the model shows the same rows.
    tab->TitleClick(TimeLogTabModel::User);
    // The second click turns the order round. SUE then comes before bob, so case is ignored: by
    // character code capitals sort lower, and bob would be first.
    tab->TitleClick(TimeLogTabModel::User);
    EXPECT_TRUE(cellsAgree());
    EXPECT_EQ(rows->index(0, TimeLogTabModel::User).data().toString(), QStringLiteral("SUE"));
    tab->SetShowSystemEvents(false);
    EXPECT_EQ(rows->rowCount(), 1);
    EXPECT_TRUE(cellsAgree());
    setTime(QStringLiteral("TimeAction"), QStringLiteral("1"));
    services.billingPrompt = [](const std::shared_ptr<kv::data::ITIMELOG> &log) {
        log->LOGACTION().SetAsString(QStringLiteral("Phoned"));
        return EntryResult::Ok;
    };
    // The variables rows and tester still refer to the previous tab's model, so from here on the
    // model is fetched from the new tab.
    tab = makeTab();
    // Set up before New, so that it sees the entry being added.
    QAbstractItemModelTester again(tab->Rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int row = tab->New();
    ASSERT_GE(row, 0);
    EXPECT_EQ(tab->Rows()->index(row, TimeLogTabModel::Action).data().toString(), QStringLiteral("Phoned"));
}

TEST_P(TimeLogTab, EveryCommandTellsTheWindowAndChangesOfTheListUpdateItsTimeWorked)
{
    setTime(QStringLiteral("TimeAction"), QStringLiteral("1"));
    EntryResult reply = EntryResult::Ok;
    // Reads reply by reference, so a case below can change how the dialog closes.
    services.billingPrompt = [&](auto &) { return reply; };
    addLog(QStringLiteral("ADMIN"), QStringLiteral("Work"), 30, 30, true, at);
    auto tab = makeTab();
    WindowNotices window;
    // One object is passed twice, once for each interface, so both kinds of notice land in the
    // same log.
    tab->SetWindowRefresh(&window, &window);
    // The order is part of the check: the time worked is updated before the window refreshes.
    const QStringList both{QStringLiteral("time"), QStringLiteral("refresh")};
    struct Case {
        const char *name;
        std::function<void()> command;
        QStringList told;
    };
    // The cases run in order on one tab. The first adds an entry, and from the second on reply
    // stays Cancel. A cancelled New still sends both notices, while a missing row or a No to the
    // deletion sends only the refresh.
    const Case cases[] = {
        {"new", [&] { tab->New(); }, both},
        {"new cancelled", [&] { reply = EntryResult::Cancel; tab->New(); }, both},
        {"properties", [&] { tab->Properties(0); }, both},
        {"properties without a row", [&] { tab->Properties(-1); }, {QStringLiteral("refresh")}},
        {"delete answered No", [&] { demo->prompter.answer(kv::prompt::Answer::No); tab->Delete(0); }, {QStringLiteral("refresh")}},
        {"delete with its reason", [&] {
             demo->prompter.answer(kv::prompt::Answer::Yes);
             // The deletion needs a reason as well as the Yes, since an empty queue would cancel
             // it.
             reasons = {QStringLiteral("duplicate")};
             tab->Delete(0);
         }, both},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each command, so that a case is judged only by its own notices.
        window.log.clear();
        c.command();
        EXPECT_EQ(window.log, c.told);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TimeLogTab, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
