#pragma once

// The minute and money arithmetic of time entries: the call timer's logged
// minutes, raw minutes between two times, the billed-minutes rules (capture,
// "Edit Time", typed logged minutes), billed hours and cost, and the minutes a
// timed contract moves when an entry is written.
//
// Money is fixed-point (Currency: ten-thousandths, like the stored currency
// type); no amount passes through binary floating point. An increment of 0 (or
// below) never divides: it means "no rounding".

#include <QDateTime>
#include <QString>

#include <optional>

namespace kv::inquiry {

// A currency amount in ten-thousandths.
struct Currency {
    qint64 tenThousandths = 0;

    static Currency fromUnits(qint64 units) { return {units * 10000}; }
    // "90", "90.5", "1,234.56", "-3.1"; nullopt for anything else (more
    // than four decimals included: the amount would not be exact).
    static std::optional<Currency> parse(const QString &text);
    // The amount with two decimals, rounded half away from zero ("74.70").
    QString toFixed2() const;
    bool operator==(const Currency &) const = default;
};

// The most minutes one time entry holds: LOGMINS, BILLMINS and RAWMINS are
// smallint columns. Typed values past it are refused; computed ones (a call
// timer left running for weeks) stop at it, so that no minute count is ever
// cut to int or wraps.
constexpr int kMaxEntryMinutes = 32767;

// "%2.2d:%2.2d:%2.2d" of hours (may exceed 99), minutes, seconds.
QString FormatTimerText(int seconds);
// Whole minutes, plus one when seconds remain (61 s give 2); at most
// kMaxEntryMinutes.
int MinutesRoundedUp(qint64 seconds);
// The minutes from start to end, rounded up to a whole minute; 0 when end
// lies before start, at most kMaxEntryMinutes.
int RawMinutes(const QDateTime &start, const QDateTime &end);

// Billed minutes of a captured call: the minimum when logged <= minimum, else
// logged rounded up to the increment.
int CaptureBilledMinutes(int logged, int minimum, int increment);
// Billed minutes after "Edit Time": raw rounded up to the increment, then
// raised to the minimum.
int EditTimeBilledMinutes(int raw, int minimum, int increment);
// Billed minutes for typed logged minutes: up to the minimum becomes the
// minimum, larger values are rounded up to the increment.
int TypedBilledMinutes(int logged, int minimum, int increment);
// Rounds up to a multiple of increment (no change for increment <= 0). The
// three billed-minutes rules above give at most kMaxEntryMinutes.
int RoundUpToIncrement(int minutes, int increment);

// Billed hours in whole hundredths: billed * 100 div 60 (cut, not rounded).
qint64 BilledHundredthHours(int billedMinutes);
// The cost of an entry: hundredth hours times the rate; 0 when not billable;
// nullopt when the amount does not fit the currency type (a rate near its
// largest value), never a wrapped amount.
std::optional<Currency> EntryCost(int billedMinutes, Currency rate, bool billable);
// The billed amount as it is stored (hours with two decimals).
double BilledHoursValue(int billedMinutes);

// The change a timed contract's used minutes take when an entry is written;
// nullopt: no change.
std::optional<int> TimedContractAdjustment(bool newEntry, bool oldBillable, int oldBilled, bool newBillable, int newBilled);

// Who may choose a billing rate.
struct RateRestrictions {
    bool restricted = false;
    std::optional<int> userOnly; // USERS_ID
    std::optional<int> deptOnly; // DEPTS_ID
};
struct RateChooser {
    bool supervisor = false;
    int usersId = 0;
    int deptsId = 0;
};
bool RateVisible(const RateRestrictions &rate, const RateChooser &user);

// The timer and billing settings of group TIMEFILE. A text that is no number
// counts as 1 for the minimum and the increment, as the time-entry dialogs
// read them (one default for the call timer and the dialogs).
struct TimeSettings {
    bool timeTracking = false;
    int minimumBilled = 1;
    int billedIncrement = 1;
    int timeAction = 1;
    bool forceIncrements = true;
    bool matchLoggedToBilling = false;
    bool matchBillingByIncrement = true;

    template <typename Lookup> // QString lookup(name, default)
    static TimeSettings read(Lookup lookup);
};

int SettingInt(const QString &text, int defaultValue);
bool SettingBool(const QString &text, bool defaultValue);

template <typename Lookup>
TimeSettings TimeSettings::read(Lookup lookup)
{
    TimeSettings s;
    s.timeTracking = SettingBool(lookup(QStringLiteral("TimeTracking"), QStringLiteral("0")), false);
    s.minimumBilled = SettingInt(lookup(QStringLiteral("MinimumTimeBilled"), QStringLiteral("1")), 1);
    s.billedIncrement = SettingInt(lookup(QStringLiteral("TimeBilledIncrement"), QStringLiteral("1")), 1);
    s.timeAction = SettingInt(lookup(QStringLiteral("TimeAction"), QStringLiteral("1")), 1);
    s.forceIncrements = SettingBool(lookup(QStringLiteral("ForceTimeIncrements"), QStringLiteral("-1")), true);
    s.matchLoggedToBilling = SettingBool(lookup(QStringLiteral("MatchLoggedToBilling"), QStringLiteral("0")), false);
    s.matchBillingByIncrement = SettingBool(lookup(QStringLiteral("MatchBillingByIncrement"), QStringLiteral("-1")), true);
    return s;
}

} // namespace kv::inquiry
