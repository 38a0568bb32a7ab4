// The inquiry's billing tab and its material dialog without widgets, over
// the demo help desk on SQLite and PostgreSQL: the cost arithmetic, the rows
// and the total, "N/A" for rows that are not billable, sorting by type,
// adding material and time, editing and deleting, and the user's rights.

#include <rmafixture.h>

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <timelog/billingtab.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using kv::inquiry::Currency;
using kv::inquiry::EntryResult;
using kv::timelog::AmountOf;
using kv::timelog::BillingTabModel;
using kv::timelog::CostOf;
using kv::timelog::MaterialEntryModel;

namespace kvtest {
namespace {

// Each case goes through AmountOf(), CostOf() and toFixed2(), that is from text to amount to cost
// to the two decimals shown.
TEST(BillingArithmetic, CostIsQuantityTimesRateRoundedToFourDecimals)
{
    const struct {
        // 0.3333 x 0.3333 is 0.11108889, kept as 0.1111 and shown as 0.11. 3 x 0.005 is 0.015 and
        // shows as 0.02, so halves go up. Empty text and "abc" count as 0 and give a cost of 0.00
        // instead of an error.
        const char *quantity, *rate, *cost;
    } cases[] = {
        {"2.5", "40", "100.00"},    {"0.83", "90", "74.70"},   {"1", "12.50", "12.50"},  {"0.3333", "0.3333", "0.11"},
        {"0.0001", "0.4999", "0.00"}, {"3", "0.005", "0.02"},  {"-2", "10", "-20.00"},   {"", "40", "0.00"},
        {"abc", "40", "0.00"},       {"1.5", "", "0.00"},      {"0.8333333333", "90", "75.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " x " + c.rate);
        auto cost = CostOf(AmountOf(QLatin1String(c.quantity)), AmountOf(QLatin1String(c.rate)));
        ASSERT_TRUE(cost.has_value());
        EXPECT_EQ(cost->toFixed2(), QLatin1String(c.cost));
    }
    // Four decimals at each step: 0.0049 rounds the cost 0.00245 to 0.0025.
    EXPECT_EQ(CostOf(AmountOf(QStringLiteral("0.49")), AmountOf(QStringLiteral("0.005")))->tenThousandths, 25);
    // An amount past the currency type is refused, never wrapped.
    EXPECT_FALSE(CostOf(Currency{900000000000000LL * 10000}, Currency{900000000000000LL * 10000}).has_value());
}

// Fixture with a demo inquiry, two rates and the two lists that the tab works on: the current time
// logs and the deleted ones. Tests fill `logs` through entry(), put functions into `services` in
// place of the dialogs, and then call makeTab().
class BillingTab : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        ASSERT_TRUE(demo->ready());
        setRights(true, true, true);
        demo->inquiry->BILLABLE().SetAsBoolean(true); // new entries start as the inquiry is
        logs = std::make_shared<kv::data::IInterfaceList>();
        deleted = std::make_shared<kv::data::IInterfaceList>();
        // The dialogs get the demo's data, prompter, rules and clock, so a question asked by the
        // tab reaches the prompter that the tests script.
        services.dialog.mainData = demo->mainData.get();
        services.dialog.prompter = &demo->prompter;
        services.dialog.rules = demo->rules.get();
        services.dialog.clock = demo->services.clock;
        services.dialog.formatSettings = kv::FormatSettings::us();
        // One rate of each type: TIME at 90 and UNIT at 12.5. The tests' costs are worked out from
        // these values, and the type of an entry's rate decides whether its row reads Time or
        // Material.
        timeRate = insertRate(QStringLiteral("Remote hour"), QStringLiteral("TIME"), QStringLiteral("90"));
        unitRate = insertRate(QStringLiteral("Toner"), QStringLiteral("UNIT"), QStringLiteral("12.5"));
    }
    // Switches the rights to add, edit and delete. The three for choosing a rate, its value and
    // the billable mark stay on, so the dialogs' fields are not what a test about these rights
    // trips over.
    void setRights(bool add, bool edit, bool remove)
    {
        auto user = demo->mainData->CurrentUser();
        user->SEC_ADD_TMBILL().SetAsBoolean(add);
        user->SEC_EDIT_TMBILL().SetAsBoolean(edit);
        user->SEC_DEL_TMBILL().SetAsBoolean(remove);
        user->SEC_TMBILL_RATESELECT().SetAsBoolean(true);
        user->SEC_TMBILL_RATEVALUE().SetAsBoolean(true);
        user->SEC_TMBILL_BILLABLE().SetAsBoolean(true);
    }
    // Returns -1 when the insert fails. entry() sets a rate only for ids above 0, so such an id is
    // not written into a log.
    qint64 insertRate(const QString &name, const QString &type, const QString &value)
    {
        auto id = demo->db->insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"),
                                   {{QStringLiteral("RATENAME"), name}, {QStringLiteral("RATETYPE"), type}, {QStringLiteral("RATEVALUE"), value}});
        EXPECT_TRUE(id.ok()) << (id.ok() ? std::string() : id.error().toStdString());
        return id.ok() ? *id : -1;
    }
    // Makes a time log through the rules and appends it to `logs`. An empty quantity leaves
    // BILLAMNT as NewTimeLog() made it, and a rate id of 0 leaves the entry without a rate.
    std::shared_ptr<kv::data::ITIMELOG> entry(const QString &quantity, const QString &rate, bool billable, qint64 rateId,
                                              const QDateTime &start)
    {
        auto log = demo->rules->NewTimeLog();
        if (!quantity.isEmpty())
            log->BILLAMNT().SetAsString(quantity);
        log->BILLRATE().SetAsString(rate);
        log->BILLABLE().SetAsBoolean(billable);
        if (rateId > 0)
            log->RATES_ID().SetValue(rateId);
        log->SDATE().SetAsDateTime(kv::data::toTDateTime(start));
        logs->push_back(log);
        return log;
    }
    // Hands the tab the fixture's own lists, so a test can check `logs` and `deleted` directly
    // after a command. The time logs are set last, when the inquiry, the mapping and the deleted
    // list are in place.
    std::unique_ptr<BillingTabModel> makeTab()
    {
        auto tab = std::make_unique<BillingTabModel>(services);
        tab->SetInquiry(demo->inquiry);
        tab->SetFieldMappingProvider(&mapping);
        tab->SetDeletedTimeLogs(deleted);
        tab->SetTimeLogs(logs);
        return tab;
    }
    // Answers every field name with an empty text, so no renamed field labels come into the tests.
    struct NoMapping : kv::inquiry::IFieldMappingProvider {
        QString GetMappedValue(const QString &) override { return {}; }
    } mapping;
    std::unique_ptr<RmaDemo> demo;
    kv::timelog::TimeLogServices services;
    kv::inquiry::RecordList logs, deleted;
    qint64 timeRate = -1, unitRate = -1;
    const QDateTime at{QDate(2026, 12, 17), QTime(9, 0)};
};

// The entries lie a minute apart, which gives the sort by date a clear order.
TEST_P(BillingTab, RowsCostsAndTheTotal)
{
    entry(QStringLiteral("0.83"), QStringLiteral("90"), true, timeRate, at);
    entry(QStringLiteral("1"), QStringLiteral("12.50"), true, unitRate, at.addSecs(60));
    entry(QStringLiteral("2"), QStringLiteral("40"), false, unitRate, at.addSecs(120)); // not billable
    entry(QString(), QString(), true, 0, at.addSecs(180));                             // time without rates: not listed
    auto tab = makeTab();
    ASSERT_EQ(tab->RowCount(), 3);
    // 0.83 x 90 = 74.70 and 1 x 12.50 = 12.50 make 87.20. The third entry would add 80.00 but is
    // not billable, so it is listed and left out of the total.
    EXPECT_EQ(tab->BalanceText(), QStringLiteral("Total billable cost for this inquiry: 87.20"));
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Cost), QStringLiteral("74.70"));
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Billing), QStringLiteral("Remote hour"));
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Type), QStringLiteral("Time"));
    EXPECT_EQ(tab->Cell(1, BillingTabModel::Type), QStringLiteral("Material"));
    // The quantity was entered as "1"; the cell shows it with two decimals.
    EXPECT_EQ(tab->Cell(1, BillingTabModel::Quantity), QStringLiteral("1.00"));
    EXPECT_EQ(tab->Cell(2, BillingTabModel::Cost), QStringLiteral("N/A"));
    // Sorting by type puts time rows first, then by date.
    tab->TitleClick(BillingTabModel::Cost);
    // Sorted by cost, the row without one comes before those with an amount.
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Cost), QStringLiteral("N/A"));
    tab->TitleClick(BillingTabModel::Type);
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Type), QStringLiteral("Time"));
    // Both material rows follow the time row, and the later of them by date is the one that is not
    // billable.
    EXPECT_EQ(tab->Cell(2, BillingTabModel::Cost), QStringLiteral("N/A"));
}

// The entry points to a rate that is not in the table. The row must still be listed, with a
// substitute text and as Time, while editing it throws because there is no rate to open it with.
TEST_P(BillingTab, AnUnknownRateShowsAsNotSpecified)
{
    entry(QStringLiteral("1"), QStringLiteral("5"), true, 999999, at);
    auto tab = makeTab();
    ASSERT_EQ(tab->RowCount(), 1);
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Billing), QStringLiteral("(unknown/not specified)"));
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Type), QStringLiteral("Time"));
    EXPECT_THROW(tab->Edit(0), std::exception);
}

TEST_P(BillingTab, AddMaterialWritesTheEntryFromTheDialog)
{
    // Runs where the dialog would be shown and works its model as a user would. What it returns
    // decides whether the entry is kept.
    services.material = [](MaterialEntryModel &m) {
        EXPECT_TRUE(m.rateBoxShown());
        // The first rate offered is Toner, although the time rate was inserted before it. Its text
        // joins the name and the value in two decimals.
        EXPECT_EQ(m.rates().front().text, QStringLiteral("Toner   12.50"));
        EXPECT_EQ(m.rateText(), QStringLiteral("12.50"));
        EXPECT_EQ(m.units(), QStringLiteral("1"));
        m.SetUnits(QStringLiteral("3"));
        // 3 x 12.50 = 37.50. Turning billable off makes the cost 0.00, and turning it on again
        // brings the amount back, as quantity and rate are kept.
        EXPECT_EQ(m.CostText(), QStringLiteral("The total cost for this entry is 37.50"));
        m.SetBillable(false);
        EXPECT_EQ(m.CostText(), QStringLiteral("The total cost for this entry is 0.00"));
        m.SetBillable(true);
        m.SetAction(QStringLiteral("Toner cartridge"));
        return m.Accept();
    };
    auto tab = makeTab();
    ASSERT_TRUE(tab->AddMaterial());
    ASSERT_EQ(tab->RowCount(), 1);
    auto log = tab->TimeLogAt(0);
    // The values set in the dialog have to arrive in the log itself, with the id of the chosen
    // rate. BILLMINS stays null, since material is counted in units and not in minutes.
    EXPECT_EQ(log->BILLAMNT().AsString(), QStringLiteral("3"));
    EXPECT_EQ(log->RATES_ID().AsInteger(), unitRate);
    EXPECT_TRUE(log->BILLMINS().IsNull());
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Cost), QStringLiteral("37.50"));
    EXPECT_EQ(tab->BalanceText(), QStringLiteral("Total billable cost for this inquiry: 37.50"));

    // Edit opens the material dialog with the entry's values.
    services.material = nullptr;
    QString shownUnits;
    // A second tab over the same logs, with its own copy of the services, in which the dialog only
    // notes the units it was opened with and then cancels.
    auto again = std::make_unique<BillingTabModel>([&] {
        auto s = services;
        s.material = [&](MaterialEntryModel &m) {
            shownUnits = m.units();
            return false;
        };
        return s;
    }());
    again->SetInquiry(demo->inquiry);
    again->SetTimeLogs(logs);
    again->Edit(0);
    EXPECT_EQ(shownUnits, QStringLiteral("3"));
}

TEST_P(BillingTab, AddTimeUsesTheBillingDialogAndDeleteAsksFirst)
{
    services.billingInfo = [&](auto &, const std::shared_ptr<kv::cmlinks::IContract> &contract, const std::shared_ptr<kv::data::ITIMELOG> &log,
                               auto &, bool) {
        // Neither this inquiry nor the services name a contract here, so the dialog has to cope
        // with a null one.
        EXPECT_EQ(contract, nullptr);
        log->BILLAMNT().SetAsString(QStringLiteral("0.5"));
        log->BILLRATE().SetAsString(QStringLiteral("90"));
        log->RATES_ID().SetValue(timeRate);
        return EntryResult::Ok;
    };
    auto tab = makeTab();
    ASSERT_TRUE(tab->AddTime());
    ASSERT_EQ(tab->RowCount(), 1);
    // 0.5 x 90 = 45.00, from the values the function above wrote into the log.
    EXPECT_EQ(tab->Cell(0, BillingTabModel::Cost), QStringLiteral("45.00"));
    EXPECT_EQ(logs->size(), 1u);
    // The answer is laid ready before the call that asks for it. After No the record stays and
    // Delete() returns false.
    demo->prompter.answer(kv::prompt::Answer::No);
    EXPECT_FALSE(tab->Delete(0));
    demo->prompter.answer(kv::prompt::Answer::Yes);
    EXPECT_TRUE(tab->Delete(0));
    EXPECT_EQ(tab->RowCount(), 0);
    // The deleted log is not just dropped but handed over to the list given with
    // SetDeletedTimeLogs().
    EXPECT_EQ(deleted->size(), 1u);
    EXPECT_TRUE(demo->prompter.texts().contains(QStringLiteral("Are you sure you wish to delete the selected billing record?")));
}

// Without the rights, the enabled states are false and the commands themselves refuse as well, so
// a call that gets past a greyed button changes nothing.
TEST_P(BillingTab, TheButtonsFollowTheRights)
{
    entry(QStringLiteral("1"), QStringLiteral("5"), true, unitRate, at);
    setRights(false, false, false);
    auto tab = makeTab();
    EXPECT_FALSE(tab->AddEnabled());
    EXPECT_FALSE(tab->EditEnabled(0));
    EXPECT_FALSE(tab->DeleteEnabled(0));
    EXPECT_FALSE(tab->AddMaterial());
    EXPECT_FALSE(tab->Delete(0));
    EXPECT_EQ(logs->size(), 1u);
    setRights(true, true, true);
    // A new tab is made after the rights have changed, so the test does not depend on an existing
    // tab noticing the change.
    tab = makeTab();
    EXPECT_TRUE(tab->AddEnabled());
    EXPECT_TRUE(tab->EditEnabled(0));
    // A row past the end is simply not editable; the question itself must not fail.
    EXPECT_FALSE(tab->EditEnabled(5));
}

TEST_P(BillingTab, TheRowsModelShowsTheCellsAndCommandsTellTheWindow)
{
    entry(QStringLiteral("0.83"), QStringLiteral("90"), true, timeRate, at);
    entry(QStringLiteral("1"), QStringLiteral("12.50"), true, unitRate, at.addSecs(60));
    // Counts how often the tab reports back to its window. It is declared before the tab, so it is
    // still there when the tab is destroyed.
    struct Window : kv::inquiry::ITabRefresh, kv::inquiry::IInquiryTimeWorked {
        void Refresh() override { ++refreshes; }
        void UpdateTimeWorked() override { ++timeWorked; }
        int refreshes = 0, timeWorked = 0;
    } window;
    services.billingInfo = [&](auto &, auto &, const std::shared_ptr<kv::data::ITIMELOG> &log, auto &, bool) {
        log->BILLAMNT().SetAsString(QStringLiteral("0.5"));
        log->BILLRATE().SetAsString(QStringLiteral("90"));
        log->RATES_ID().SetValue(timeRate);
        return EntryResult::Ok;
    };
    auto tab = makeTab();
    tab->SetWindowRefresh(&window, &window);
    // Checks the model's signals and indexes on every change from here on. In Fatal mode a breach
    // of the model rules ends the test program at once.
    QAbstractItemModelTester tester(tab->Rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Compares the item model with Cell() for every row and column. It is called again after each
    // command, because the two could drift apart if a change to the logs did not reach the model.
    auto agrees = [&] {
        if (tab->Rows()->rowCount() != tab->RowCount())
            return false;
        for (int r = 0; r < tab->RowCount(); ++r)
            for (int c = 0; c < BillingTabModel::ColumnCount; ++c)
                if (tab->Rows()->index(r, c).data().toString() != tab->Cell(r, c))
                    return false;
        return true;
    };
    EXPECT_TRUE(agrees());
    EXPECT_EQ(tab->Rows()->index(0, BillingTabModel::Cost).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // Only the cost column is checked for right alignment; the action column returns no alignment
    // at all and leaves it to the view.
    EXPECT_FALSE(tab->Rows()->index(0, BillingTabModel::Action).data(Qt::TextAlignmentRole).isValid());
    // Sorted by cost before adding, so the new row of 45.00 does not simply belong at the end.
    tab->TitleClick(BillingTabModel::Cost);
    EXPECT_TRUE(agrees());
    ASSERT_TRUE(tab->AddTime());
    EXPECT_TRUE(agrees());
    EXPECT_EQ(tab->Rows()->rowCount(), 3);
    // One command means one refresh and one update of the time worked; the delete below brings
    // each to 2.
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_EQ(window.timeWorked, 1);
    demo->prompter.answer(kv::prompt::Answer::Yes);
    EXPECT_TRUE(tab->Delete(0));
    EXPECT_TRUE(agrees());
    EXPECT_EQ(window.refreshes, 2);
    EXPECT_EQ(window.timeWorked, 2);
}

// Every TEST_P case runs once for each engine; SetUp() skips the PostgreSQL ones when there is no
// server for them.
INSTANTIATE_TEST_SUITE_P(Engines, BillingTab, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
