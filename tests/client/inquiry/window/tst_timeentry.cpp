// The billing-information rules over a real time-log record and a real timed
// contract of the built-in contact manager: typed minutes, "Edit Time" (and
// Cancel after it), cost, the OK checks and the contract's used minutes.

#include "windowfixture.h"

#include <rules/frameworkevents.h>
#include <tables/kelvarodm.h>
#include <window/timeentry.h>

#include <linkclient/cmlinks.h>
#include <linkclient/contract.h>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace kvtest {
namespace {

// Each test drives a TimeEntryModel straight over a log record, with no dialog on screen. The
// model keeps what is typed to itself and writes the log only when Accept succeeds, so tests look
// at the model's texts before it and at the log's columns after it.
class TimeEntry : public WindowTest {
protected:
    // Zero minutes on a billable record are the starting point. CostAndChecks relies on that 0: a
    // refused entry must leave LOGMINS at it.
    std::shared_ptr<kv::data::ITIMELOG> newLog(kv::inquiry::TdmFrameworkEvents &rules)
    {
        auto log = rules.NewTimeLog();
        log->LOGMINS().SetAsInteger(0);
        log->BILLMINS().SetAsInteger(0);
        log->BILLABLE().SetAsBoolean(true);
        return log;
    }
};

// Typed minutes below the minimum bill as the bare minimum (14 gives 15), and above it they round
// up to a multiple of the increment (31 gives 40, not 15 + 10 + 10 = 35). Edit Time also rounds
// the minimum itself, so the same 14 minutes give 20. Billed minutes typed by hand stay as they
// are, even 33.
TEST_P(TimeEntry, TypedMinutesAndEditTime)
{
    auto rules = makeRules(*mainData);
    struct Case {
        const char *name;
        TimeSettings settings;
        std::function<void(TimeEntryModel &)> act;
        QString logged, billed;
    };
    TimeSettings m15i10;
    m15i10.minimumBilled = 15;
    m15i10.billedIncrement = 10;
    // Both variants start as copies of m15i10, so each differs from it in one switch only. The
    // minimum of 15 still applies in `plain`; 31 lies above it, so that case shows the increment
    // alone.
    TimeSettings plain = m15i10;
    plain.matchBillingByIncrement = false;
    TimeSettings matched = m15i10;
    matched.matchLoggedToBilling = true;
    const QDateTime start(QDate(2026, 12, 17), QTime(10, 0));
    const Case cases[] = {
        {"typing 14", m15i10, [](TimeEntryModel &m) { m.TypeLogged(QStringLiteral("14")); }, "14", "15"},
        {"typing 31", m15i10, [](TimeEntryModel &m) { m.TypeLogged(QStringLiteral("31")); }, "31", "40"},
        {"typing 31 without increments", plain, [](TimeEntryModel &m) { m.TypeLogged(QStringLiteral("31")); }, "31", "31"},
        {"typing no number bills as 1", m15i10, [](TimeEntryModel &m) { m.TypeLogged(QStringLiteral("x")); }, "x", "15"},
        {"edit time 14 minutes", m15i10, [start](TimeEntryModel &m) { m.EditTime(start, start.addSecs(14 * 60)); }, "14", "20"},
        {"edit time, logged follows billed", matched, [start](TimeEntryModel &m) { m.EditTime(start, start.addSecs(14 * 60)); }, "20",
         "20"},
        {"typing billed copies to logged", matched, [](TimeEntryModel &m) { m.TypeBilled(QStringLiteral("33")); }, "33", "33"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log and model for each case, since matched settings change the logged minutes
        // too and would carry over.
        TimeEntryModel m(c.settings, newLog(*rules));
        c.act(m);
        EXPECT_EQ(m.LoggedText(), c.logged);
        EXPECT_EQ(m.BilledText(), c.billed);
    }
}

// Edit Time changes the model only. The same edit is made twice on one log: dropped without Accept
// it leaves no trace, accepted it writes 60 minutes.
TEST_P(TimeEntry, CancelAfterEditTimeLeavesTheEntry)
{
    auto rules = makeRules(*mainData);
    auto log = newLog(*rules);
    // Comparing a double for equality is sound here because the column must not have been touched
    // at all, not merely set to the same moment.
    const double startBefore = log->SDATE().AsDateTime();
    const int rawBefore = log->RAWMINS().AsInteger();
    {
        TimeEntryModel m(TimeSettings{}, log);
        m.EditTime(clockNow.addSecs(-3600), clockNow);
        EXPECT_EQ(m.RawText(), QStringLiteral("Actual time spent is 60 minutes"));
    } // Cancel: the model is dropped
    EXPECT_EQ(log->SDATE().AsDateTime(), startBefore);
    EXPECT_EQ(log->RAWMINS().AsInteger(), rawBefore);
    // A second model over the same log, as when the user opens the window again after Cancel.
    TimeEntryModel m(TimeSettings{}, log);
    m.EditTime(clockNow.addSecs(-3600), clockNow);
    EXPECT_EQ(m.Accept(), QString());
    EXPECT_EQ(log->RAWMINS().AsInteger(), 60);
    EXPECT_EQ(log->BILLMINS().AsInteger(), 60);
}

// BILLAMNT holds hours, not money: minutes / 60 cut to two decimals, and the cost is that figure
// times the rate. 50 minutes are 0.8333, so 0.83 * 90 = 74.70. 32767 minutes are 546.1166, kept as
// 546.11 and not rounded to 546.12, which gives 49149.90.
TEST_P(TimeEntry, CostAndChecks)
{
    auto rules = makeRules(*mainData);
    struct Case {
        const char *name;
        QString logged, billed;
        bool ratePanel;
        QString message, cost;
        QVariant amount; // BILLAMNT after OK; invalid: cleared
    };
    // An empty message means OK is accepted. 32767 is the last count allowed, 32768 the first
    // refused. 99999999999 does not fit an int, so it fails as a number before the column limit is
    // looked at and gets the other message.
    const Case cases[] = {
        {"50 minutes at 90", "50", "50", true, "", "The total cost for this time record is 74.70", 0.83},
        {"63 minutes at 90", "63", "63", true, "", "The total cost for this time record is 94.50", 1.05},
        {"no rates: amount cleared", "60", "60", false, "", "", QVariant()},
        {"logged no number", "abc", "10", true, "Logged minutes must have a valid positive number", "", QVariant()},
        {"billed negative", "10", "-5", true, "Billed minutes must be greater than or equal to zero", "", QVariant()},
        {"billed no number", "10", "ten", true, "Your Billing entry must have a value of 0 \r\nor better to complete this task.", "",
         QVariant()},
        // Once written as they stood: negative minutes, and counts past what
        // the smallint columns hold.
        {"logged negative", "-5", "10", true, "Logged minutes must have a valid positive number", "", QVariant()},
        {"logged minus one", "-1", "10", true, "Logged minutes must have a valid positive number", "", QVariant()},
        {"logged past the column", "40000", "10", true, "Logged minutes may not exceed 32767", "", QVariant()},
        {"logged past int", "99999999999", "10", true, "Logged minutes must have a valid positive number", "", QVariant()},
        {"billed past the column", "10", "32768", true, "Billed minutes may not exceed 32767", "", QVariant()},
        {"largest entry", "32767", "32767", true, "", "The total cost for this time record is 49149.90", 546.11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto log = newLog(*rules);
        TimeEntryModel m(TimeSettings{}, log);
        m.SetRatePanel(c.ratePanel, QStringLiteral("90.00"));
        m.TypeBilled(c.billed);
        m.TypeLogged(c.logged);
        // Typing logged minutes works out the billed ones anew, so the billed text has to be typed
        // again afterwards. Without this, the case "10" and "-5" would not reach Accept with -5.
        m.TypeBilled(c.billed);
        // An empty cost means the text is not checked, not that it must be empty.
        if (!c.cost.isEmpty())
            EXPECT_EQ(m.CostText(), c.cost);
        EXPECT_EQ(m.Accept(), c.message);
        if (!c.message.isEmpty()) {
            // newLog left 0 here and no refused case types 0, so any other value would mean that
            // Accept wrote before it had finished checking.
            EXPECT_TRUE(log->LOGMINS().IsNull() || log->LOGMINS().AsInteger() == 0) << "nothing written";
        } else {
            if (c.amount.isValid())
                EXPECT_DOUBLE_EQ(log->BILLAMNT().AsFloat(), c.amount.toDouble());
            else
                EXPECT_TRUE(log->BILLAMNT().IsNull());
        }
    }
}

// A time log past its smallint columns was refused by PostgreSQL in its own
// words and kept by SQLite (where every reader then cut it); the table module
// now refuses it on both engines, before anything is written.
TEST_P(TimeEntry, MinutesPastTheColumnAreRefusedWhenSaved)
{
    auto rules = makeRules(*mainData);
    auto dm = kv::data::TTIMELOGDM::Create(mainData->Connection());
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG"));
    // Values on both sides of the smallint range, and 32768 as the first one above it.
    for (const int minutes : {40000, -40000, 32768}) {
        auto log = newLog(*rules);
        log->LOGMINS().SetAsInteger(minutes);
        try {
            dm->Save(std::dynamic_pointer_cast<kv::data::IInterface>(log));
            // Reached only if Save did not throw. The message check below names column and table,
            // which tells the module's own refusal from an error raised by the database.
            ADD_FAILURE() << minutes << " was saved";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("does not fit the column LOGMINS of TIMELOG")))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG")), before);
}

// The contract must move by the difference between the old and the new entry, not by the full
// minutes each time. From 120 used: +30 = 150, then -30 + 20 = 140, then -20 = 120 once it is not
// billable, then +25 = 145.
TEST_P(TimeEntry, TimedContractMinutes)
{
    enableContractTracking();
    const QString timedContact = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Tim Ed")},
                                                             {QStringLiteral("ConType"), QStringLiteral("M")}, {QStringLiteral("ConActive"), QStringLiteral("Y")},
                                                             {QStringLiteral("ConStartDate"), clockNow.addDays(-10)},
                                                             {QStringLiteral("ConEndDate"), clockNow.addDays(100)},
                                                             {QStringLiteral("ConPurchased"), 600},
                                                             {QStringLiteral("ConUsed"), 120}}));
    auto contract = links->GetContract(timedContact, QString(), false);
    auto timed = std::dynamic_pointer_cast<kv::cmlinks::ITimedContract>(contract);
    // A fatal check, because every step below calls through `timed`.
    ASSERT_TRUE(timed);
    auto rules = makeRules(*mainData);
    auto log = newLog(*rules);
    struct Step {
        const char *name;
        bool billable;
        QString billed;
        int used;
    };
    const Step steps[] = {
        {"new billable 30", true, "30", 150},
        {"edited to 20", true, "20", 140},
        {"switched off", false, "20", 120},
        {"switched on with 25", true, "25", 145},
    };
    // Log and contract live across the steps while the model is new each time, so the minutes
    // already charged must be found from the log. The steps build on each other and cannot be
    // reordered without new totals.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        TimeEntryModel m(TimeSettings{}, log, contract);
        // "switched off" still types 20 billed minutes, which shows that the billable flag alone
        // takes them off the contract.
        m.SetBillable(s.billable);
        m.TypeLogged(s.billed);
        m.TypeBilled(s.billed);
        EXPECT_EQ(m.Accept(), QString());
        EXPECT_EQ(timed->GetUsed(), s.used);
        log->TIMELOG_ID().SetAsInteger(77); // stored after the first OK
    }
}

// TEST_P bodies do not run until the suite is instantiated; this gives them the database engines
// as parameters.
KV_DB_INSTANTIATE(TimeEntry);

} // namespace
} // namespace kvtest
