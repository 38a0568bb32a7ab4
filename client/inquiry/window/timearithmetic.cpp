/*
 * Turns times, typed amounts and billing settings into the minutes, hundredth hours and costs of a
 * time entry. Seconds become whole minutes, a billing rule applies increment and minimum, and the
 * billed minutes then go through hundredth hours to the cost. The functions hold no state. Minute
 * results are limited before they are narrowed to int, and an amount that cannot be represented
 * comes back as nullopt.
 */
#include "timearithmetic.h"

#include <foundation/booltext.h>

#include <limits>

namespace kv::inquiry {

std::optional<Currency> Currency::parse(const QString &raw)
{
    QString text = raw.trimmed();
    text.remove(QLatin1Char(','));
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // More than four decimals would be lost in ten-thousandths, and a lone "." or "-" holds no
    // digits, so both are refused.
    if (fraction.size() > 4 || (whole.isEmpty() && fraction.isEmpty()))
        return std::nullopt;
    for (QChar c : whole + fraction)
        if (!c.isDigit())
            return std::nullopt;
    bool ok = true;
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    // This limit keeps units * 10000 + frac at about 9.0e18, below the 64-bit maximum of about
    // 9.22e18.
    if (!ok || units > 900000000000000LL)
        return std::nullopt;
    // Padding on the right gives the digits their place value: "90.5" has the fraction "5000" and
    // becomes 905000.
    const qint64 frac = fraction.leftJustified(4, QLatin1Char('0')).toLongLong();
    const qint64 value = units * 10000 + frac;
    return Currency{negative ? -value : value};
}

QString Currency::toFixed2() const
{
    const bool negative = tenThousandths < 0;
    qint64 v = negative ? -tenThousandths : tenThousandths;
    v = (v + 50) / 100; // hundredths, half away from zero
    const QString text = QStringLiteral("%1.%2").arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
    // The sign is dropped when the amount rounds to zero, so -0.0049 gives "0.00".
    return negative && v != 0 ? QLatin1Char('-') + text : text;
}

QString FormatTimerText(int seconds)
{
    const int s = qMax(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

int MinutesRoundedUp(qint64 seconds)
{
    if (seconds <= 0)
        return 0;
    return int(qMin<qint64>(seconds / 60 + (seconds % 60 ? 1 : 0), kMaxEntryMinutes));
}

int RawMinutes(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid())
        return 0;
    return MinutesRoundedUp(start.secsTo(end));
}

int RoundUpToIncrement(int minutes, int increment)
{
    if (increment <= 0 || minutes % increment == 0)
        return minutes;
    // In 64 bits: a minute count near the int limit must not wrap.
    const qint64 rounded = qint64(increment) * (minutes / increment + 1);
    return int(qBound(qint64(std::numeric_limits<int>::min()), rounded, qint64(std::numeric_limits<int>::max())));
}

namespace {
// Applied after rounding, so the limit wins over the increment: 32761 minutes at increment 60
// round to 32820 and end as 32767.
int withinEntry(int minutes) { return qBound(0, minutes, kMaxEntryMinutes); }
} // namespace

// The minimum is tested before rounding, unlike in EditTimeBilledMinutes: 7 minutes with minimum 8
// and increment 5 give 8 here but 10 there.
int CaptureBilledMinutes(int logged, int minimum, int increment)
{
    if (logged <= minimum)
        return withinEntry(minimum);
    return withinEntry(RoundUpToIncrement(logged, increment));
}

int EditTimeBilledMinutes(int raw, int minimum, int increment)
{
    return withinEntry(qMax(RoundUpToIncrement(raw, increment), minimum));
}

int TypedBilledMinutes(int logged, int minimum, int increment)
{
    if (minimum < logged)
        return withinEntry(RoundUpToIncrement(logged, increment));
    return withinEntry(minimum);
}

qint64 BilledHundredthHours(int billedMinutes)
{
    return qint64(billedMinutes) * 100 / 60;
}

// For example, 50 minutes are 83 hundredth hours; at a rate of 90.00 (900000) the product is
// 74700000, and divided by 100 it is 747000, or 74.70.
std::optional<Currency> EntryCost(int billedMinutes, Currency rate, bool billable)
{
    if (!billable)
        return Currency{};
    // hundredths of hours times ten-thousandths, divided by 100: exact, and
    // refused rather than wrapped past 64 bits.
    qint64 product = 0;
    if (__builtin_mul_overflow(BilledHundredthHours(billedMinutes), rate.tenThousandths, &product))
        return std::nullopt;
    return Currency{product / 100};
}

double BilledHoursValue(int billedMinutes)
{
    // Two decimals from an exact integer: the stored float is the nearest
    // double to that decimal, never an accumulated error.
    return QString::number(BilledHundredthHours(billedMinutes) / 100.0, 'f', 2).toDouble();
}

// An edit yields only the difference to what was counted before: billable 30 to 45 gives 15,
// billable 30 to not billable gives -30, and not billable to billable 45 gives 45.
std::optional<int> TimedContractAdjustment(bool newEntry, bool oldBillable, int oldBilled, bool newBillable, int newBilled)
{
    if (newEntry)
        return newBillable ? std::optional<int>(newBilled) : std::nullopt;
    if (oldBillable == newBillable) {
        if (newBillable && newBilled != oldBilled)
            return newBilled - oldBilled;
        return std::nullopt;
    }
    return newBillable ? newBilled : -oldBilled;
}

// A supervisor passes every restriction; for others a rate limited to both a user and a department
// must match both.
bool RateVisible(const RateRestrictions &rate, const RateChooser &user)
{
    if (user.supervisor)
        return true;
    if (rate.restricted)
        return false;
    if (rate.userOnly && *rate.userOnly != user.usersId)
        return false;
    if (rate.deptOnly && *rate.deptOnly != user.deptsId)
        return false;
    return true;
}

int SettingInt(const QString &text, int defaultValue)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

bool SettingBool(const QString &text, bool defaultValue)
{
    return StrToBoolDef(text.trimmed(), defaultValue);
}

} // namespace kv::inquiry
