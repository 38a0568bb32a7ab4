// The minute and money arithmetic of time entries, as tables of the cases
// the call timer, "Edit Time", typed minutes, cost and contracts must meet.

#include <window/calltimer.h>
#include <window/timearithmetic.h>

#include <gtest/gtest.h>

#include <limits>

using namespace kv::inquiry;

// Checks the arithmetic from counted seconds to billed minutes, cost and used contract minutes,
// along with rate visibility, settings defaults and the call timer. Seconds are first rounded up
// to whole minutes; a billing rule then applies minimum and increment; cost takes the billed
// minutes as hundredths of an hour times a rate held in ten-thousandths. Minute results are
// limited to the entry maximum, and a cost that cannot be held comes back empty. The tables are
// independent rows, except for the contract steps, which share a running total.
TEST(TimeArithmetic, CapturedCallMinutes)
{
    struct Case {
        const char *name;
        int seconds, minimum, increment;
        int logged, billed;
    };
    // A count at or below the minimum bills the minimum as it stands: 15 with minimum 15 and
    // increment 10 stays 15, not 20. Above it the count goes up to the next multiple, so 17 with
    // increment 15 gives 30. Increment 0 means no rounding.
    const Case cases[] = {
        {"61 s log two minutes", 61, 0, 0, 2, 2},
        {"minimum 15, 2 logged", 120, 15, 0, 2, 15},
        {"minimum 15, increment 15, 17 logged", 17 * 60, 15, 15, 17, 30},
        {"minimum 15, no increment, 17 logged", 17 * 60, 15, 0, 17, 17},
        {"nothing counted, minimum 0", 0, 0, 0, 0, 0},
        {"increment 0 never divides: raw minutes", 7 * 60 + 1, 5, 0, 8, 8},
        {"increment 0 with logged below the minimum", 60, 5, 0, 1, 5},
        {"a whole multiple stays", 30 * 60, 1, 15, 30, 30},
        {"exactly the minimum is the minimum", 15 * 60, 15, 10, 15, 15},
        {"one second is one minute", 1, 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The logged minutes, not the seconds, feed the billing rule, so rounding happens in two
        // stages: 421 s become 8 minutes before the minimum is looked at.
        const int logged = MinutesRoundedUp(c.seconds);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(CaptureBilledMinutes(logged, c.minimum, c.increment), c.billed);
    }
}

TEST(TimeArithmetic, RawMinutesBetweenTwoTimes)
{
    const QDateTime start(QDate(2026, 12, 17), QTime(10, 0, 0));
    struct Case {
        const char *name;
        qint64 seconds;
        int raw;
    };
    // A started minute counts as a whole one, so 620 s give 11. An end before the start gives 0
    // and never a negative count.
    const Case cases[] = {
        {"10:00:00 to 10:30:01", 30 * 60 + 1, 31},
        {"10:00:00 to 10:30:00", 30 * 60, 30},
        {"open 10 min 20 s", 10 * 60 + 20, 11},
        {"start equals end", 0, 0},
        {"end before start", -90, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RawMinutes(start, start.addSecs(c.seconds)), c.raw);
    }
}

TEST(TimeArithmetic, EditTimeAndTypedMinutesRoundDifferently)
{
    struct Case {
        const char *name;
        int minutes, minimum, increment;
        int afterEditTime, afterTyping;
    };
    // The two rules part in the row with 14 minutes, minimum 15 and increment 10: Edit Time still
    // lands on a multiple of the increment and gives 20, while typed minutes below the minimum
    // stop at 15. Above the minimum they agree, as 31 gives 40 in both.
    const Case cases[] = {
        {"increment 15, minimum 1, 31", 31, 1, 15, 45, 45},
        {"increment 15, minimum 60, 31", 31, 60, 15, 60, 60},
        {"increment 1, minimum 1, 0", 0, 1, 1, 1, 1},
        {"minimum 15, increment 10, 14", 14, 15, 10, 20, 15},
        {"minimum 15, increment 10, 31", 31, 15, 10, 40, 40},
        {"increment 0 (no rounding), 7", 7, 1, 0, 7, 7},
        {"increment 0 below the minimum", 3, 5, 0, 5, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditTimeBilledMinutes(c.minutes, c.minimum, c.increment), c.afterEditTime);
        EXPECT_EQ(TypedBilledMinutes(c.minutes, c.minimum, c.increment), c.afterTyping);
    }
}

TEST(TimeArithmetic, CostIsFixedPoint)
{
    struct Case {
        const char *name;
        int billed;
        const char *rate;
        bool billable;
        qint64 hundredthHours;
        const char *cost;
    };
    // Hours are cut, not rounded, to hundredths before the rate is applied: 50 * 100 / 60 = 83.33
    // becomes 83, and 0.83 * 90.00 = 74.70 rather than 75.00. The 63-minute row must give exactly
    // 105, where floating-point hours could fall just below and be cut to 104. A non-billable
    // entry keeps its hours and loses only its cost.
    const Case cases[] = {
        {"50 min at 90.00 cut to 0.83 h", 50, "90.00", true, 83, "74.70"},
        {"60 min at 90.00", 60, "90.00", true, 100, "90.00"},
        {"63 min are exactly 1.05 h", 63, "90.00", true, 105, "94.50"},
        {"not billable costs nothing", 60, "90.00", false, 100, "0.00"},
        {"a rate with cents", 45, "33.33", true, 75, "25.00"},
        {"a rate with four decimals", 60, "12.3456", true, 100, "12.35"},
        {"no minutes", 0, "90", true, 0, "0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BilledHundredthHours(c.billed), c.hundredthHours);
        const auto rate = Currency::parse(QLatin1String(c.rate));
        // The rate is dereferenced on the next line, so a failed parse must stop the test here.
        ASSERT_TRUE(rate.has_value());
        EXPECT_EQ(EntryCost(c.billed, *rate, c.billable)->toFixed2(), QLatin1String(c.cost));
    }
    // 25.00 from 0.75 * 33.33 = 24.9975: the rounding happens once, on display.
    EXPECT_EQ(EntryCost(45, *Currency::parse(QStringLiteral("33.33")), true)->tenThousandths, 249975);
    EXPECT_DOUBLE_EQ(BilledHoursValue(50), 0.83);
}

// Minute counts past the smallint columns and costs past 64 bits were once
// cut to int or wrapped; they now stop at the column's limit or are refused.
TEST(TimeArithmetic, HugeValuesNeitherWrapNorTruncate)
{
    // The last second that still fits and the first one beyond it are tested next, so the limit
    // itself must stay reachable.
    EXPECT_EQ(MinutesRoundedUp(std::numeric_limits<qint64>::max()), kMaxEntryMinutes);
    EXPECT_EQ(MinutesRoundedUp(qint64(kMaxEntryMinutes) * 60), kMaxEntryMinutes);
    EXPECT_EQ(MinutesRoundedUp(qint64(kMaxEntryMinutes) * 60 + 1), kMaxEntryMinutes);
    const QDateTime start(QDate(2000, 1, 1), QTime(8, 0));
    // 5000 years are about 2.6 billion minutes, more than an int holds, so the limit has to be
    // applied before narrowing from 64 bits.
    EXPECT_EQ(RawMinutes(start, start.addYears(5000)), kMaxEntryMinutes);
    EXPECT_EQ(RawMinutes(start.addYears(5000), start), 0);
    // The next multiple of 1000 would be 2147484000, past the largest int; the result stops at
    // that int instead of wrapping negative.
    EXPECT_EQ(RoundUpToIncrement(std::numeric_limits<int>::max() - 1, 1000), std::numeric_limits<int>::max());
    // The next multiple of 15 above the limit lies beyond it, so the cap must come after the
    // rounding. The capped value is then no multiple of the increment.
    EXPECT_EQ(CaptureBilledMinutes(kMaxEntryMinutes, 1, 15), kMaxEntryMinutes);
    EXPECT_EQ(EditTimeBilledMinutes(kMaxEntryMinutes, 1, 15), kMaxEntryMinutes);
    EXPECT_EQ(TypedBilledMinutes(std::numeric_limits<int>::max(), 1, 15), kMaxEntryMinutes);
    // A configured minimum is capped too, not just the counted minutes.
    EXPECT_EQ(CaptureBilledMinutes(5, 100000, 1), kMaxEntryMinutes);
    // Negative input is treated as below the minimum, giving 1 and not the first multiple, 15.
    EXPECT_EQ(TypedBilledMinutes(-5, 1, 15), 1);
    // In ten-thousandths this is 9 * 10^18, just inside a signed 64-bit value, so parsing succeeds
    // and the refusal has to come from EntryCost.
    const auto largestRate = Currency::parse(QStringLiteral("900000000000000"));
    ASSERT_TRUE(largestRate);
    EXPECT_FALSE(EntryCost(kMaxEntryMinutes, *largestRate, true).has_value());
    // Refused even for exactly one hour, where the cost would equal the rate: multiplying by 100
    // hundredths already leaves 64 bits.
    EXPECT_FALSE(EntryCost(60, *largestRate, true).has_value());
    // A non-billable entry costs zero whatever the rate, so it is not refused.
    EXPECT_EQ(EntryCost(60, *largestRate, false)->tenThousandths, 0);
    const auto bigRate = Currency::parse(QStringLiteral("1000000000"));
    // The limit of 32767 minutes is 546.1166 hours, cut to 546.11, and that times the rate gives
    // this text.
    EXPECT_EQ(EntryCost(kMaxEntryMinutes, *bigRate, true)->toFixed2(), QStringLiteral("546110000000.00"));
}

TEST(TimeArithmetic, CurrencyTexts)
{
    struct Case {
        const char *text;
        std::optional<qint64> value;
    };
    // Up to four decimals are accepted because that is the stored precision; a fifth is refused,
    // not rounded. Grouping commas are dropped and the leading zero may be missing, but exponents
    // are refused.
    const Case cases[] = {
        {"90", 900000}, {"90.5", 905000}, {"1,234.56", 12345600}, {"-3.1", -31000}, {".25", 2500},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1.23456", std::nullopt}, {"1e3", std::nullopt}, {"-", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = Currency::parse(QLatin1String(c.text));
        // Stops on a mismatch, so when the parsed value exists below, the expected one exists as
        // well and both can be dereferenced.
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v)
            EXPECT_EQ(v->tenThousandths, *c.value);
    }
    // Half a cent rounds away from zero on the negative side. Just under half gives plain zero,
    // without a minus sign.
    EXPECT_EQ(Currency{-50}.toFixed2(), QStringLiteral("-0.01"));
    EXPECT_EQ(Currency{-49}.toFixed2(), QStringLiteral("0.00"));
}

TEST(TimeArithmetic, TimedContractAdjustments)
{
    // Used minutes 120: new billable 30 -> 150; edited to 20 -> 140; switched
    // off -> 120; switched on again with 25 -> 145.
    int used = 120;
    struct Step {
        const char *name;
        bool newEntry, oldBillable;
        int oldBilled;
        bool newBillable;
        int newBilled;
        int usedAfter;
    };
    // Old minutes count only if the old entry was billable. Switching on with 25 therefore adds
    // the full 25, not the difference to the earlier 20, and a change between two non-billable
    // states moves nothing.
    const Step steps[] = {
        {"new billable entry", true, false, 0, true, 30, 150},
        {"edited to 20", false, true, 30, true, 20, 140},
        {"switched off", false, true, 20, false, 20, 120},
        {"switched on with 25", false, false, 20, true, 25, 145},
        {"non-billable 30 -> 45 moves nothing", false, false, 30, false, 45, 145},
        {"new non-billable entry moves nothing", true, false, 0, false, 10, 145},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // An empty result means there is nothing to move, so the total stays. Steps build on the
        // total left by the one before, which makes their order matter.
        if (auto delta = TimedContractAdjustment(s.newEntry, s.oldBillable, s.oldBilled, s.newBillable, s.newBilled))
            used += *delta;
        EXPECT_EQ(used, s.usedAfter);
    }
}

TEST(TimeArithmetic, RateVisibility)
{
    const RateChooser user{false, 7, 3};
    // User 8 and department 4 match none of the restrictions below, so whatever the supervisor
    // sees comes from the flag alone.
    const RateChooser supervisor{true, 8, 4};
    struct Case {
        const char *name;
        RateRestrictions rate;
        bool forUser, forSupervisor;
    };
    // An unset user or department restricts nothing. When both are set, both must match: user 7
    // fits the last row, but department 5 is not 3, so the rate stays hidden.
    const Case cases[] = {
        {"open rate", {}, true, true},
        {"restricted", {true, {}, {}}, false, true},
        {"this user only", {false, 7, {}}, true, true},
        {"another user only", {false, 9, {}}, false, true},
        {"this department only", {false, {}, 3}, true, true},
        {"another department only", {false, {}, 5}, false, true},
        {"user and department both must match", {false, 7, 5}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RateVisible(c.rate, user), c.forUser);
        EXPECT_EQ(RateVisible(c.rate, supervisor), c.forSupervisor);
    }
}

TEST(TimeArithmetic, SettingsDefaultsOfTheTimeEntry)
{
    // One set of defaults for the call timer and the time-entry dialogs: a
    // minimum and an increment that are no numbers count as 1.
    struct Case {
        const char *name;
        QMap<QString, QString> values;
        int minimum, increment, action;
        bool tracking;
    };
    // An increment of "0" is a number and must survive as 0, which switches rounding off;
    // replacing it with the default would change billed minutes. Tracking counts "-1" as on.
    const Case cases[] = {
        {"nothing set", {}, 1, 1, 1, false},
        {"texts that are no numbers", {{"MinimumTimeBilled", "x"}, {"TimeBilledIncrement", ""}, {"TimeAction", "?"}}, 1, 1, 1, false},
        {"set", {{"MinimumTimeBilled", "15"}, {"TimeBilledIncrement", "0"}, {"TimeAction", "2"}, {"TimeTracking", "-1"}}, 15, 0, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for the settings store and returns the offered default for a name that is not
        // set, so the first row tests the defaults passed by read, and the second its handling of
        // bad text.
        const auto s = TimeSettings::read([&](const QString &name, const QString &def) { return c.values.value(name, def); });
        EXPECT_EQ(s.minimumBilled, c.minimum);
        EXPECT_EQ(s.billedIncrement, c.increment);
        EXPECT_EQ(s.timeAction, c.action);
        EXPECT_EQ(s.timeTracking, c.tracking);
    }
}

TEST(CallTimer, TicksStopsAndResets)
{
    CallTimer t;
    EXPECT_EQ(FormatTimerText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(FormatTimerText(3661), QStringLiteral("01:01:01"));
    // Hours run past two digits and do not wrap into days.
    EXPECT_EQ(FormatTimerText(100 * 3600 + 5), QStringLiteral("100:00:05"));
    t.Start();
    for (int i = 0; i < 62; ++i)
        t.Tick();
    EXPECT_EQ(t.Seconds(), 62);
    // The pane runs one second behind the count: 62 counted seconds show as 61, while the message
    // below uses the full 62.
    EXPECT_EQ(t.PaneText(), QStringLiteral("00:01:01"));
    EXPECT_EQ(t.ElapsedMessage(), QStringLiteral("Current time for this call: 0 hours, 1 minutes, 2 seconds"));
    t.Stop();
    t.Reset();
    EXPECT_FALSE(t.Running()); // back to its state before the reset
    EXPECT_EQ(t.PaneText(), QStringLiteral("00:00:00"));
    // Reset sets the count to 1, not 0, which the pane shows as zero because of that one-second
    // offset.
    EXPECT_EQ(t.Seconds(), 1);
    // A disabled timer ignores Start.
    t.SetEnabled(false);
    t.Start();
    EXPECT_FALSE(t.Running());
}
