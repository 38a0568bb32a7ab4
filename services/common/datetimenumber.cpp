/*
 * Converts local date-times to day counts held in a double, and those numbers to and from text.
 * The whole part selects the day, and the size of the fraction gives the time even below zero:
 * -1.25 is 06:00 on 29 December 1899.
 */
#include "datetimenumber.h"

#include <cmath>

namespace kv::services {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

double toDateTimeNumber(const QDateTime &local)
{
    const QDateTime dt = local.toLocalTime();
    const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction counts forward from the day, as in the stored values.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime fromDateTimeNumber(double number)
{
    const double whole = std::trunc(number);
    const double fraction = std::fabs(number - whole);
    qint64 ms = std::llround(fraction * kMsPerDay);
    qint64 day = static_cast<qint64>(whole);
    // Rounding can reach a full day, which a QTime cannot hold: 1.9999999999 gives 86400000 ms and
    // becomes day 2 at midnight.
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms -= static_cast<qint64>(kMsPerDay);
        day += number >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// With a five-digit day number, 15 significant digits leave ten decimals, finer than a
// millisecond.
QString formatDateTimeNumber(double number) { return QString::number(number, 'g', 15); }

std::optional<double> parseDateTimeNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int dayNumber(const QDate &date) { return static_cast<int>(kEpoch.daysTo(date)); }

QDate dateFromDayNumber(int day) { return kEpoch.addDays(day); }

} // namespace kv::services
