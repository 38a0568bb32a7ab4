/*
 * Answers from the weekday hour plans whether a moment is open and when the next open hour comes.
 * Both next-time functions share one search, which walks hour by hour through seven days and
 * differs only in the plans it reads and the letters it accepts. A far-off date stands for "no
 * open hour", so callers can compare times and take the earlier one without a special case.
 */
#include "scheduleplans.h"

#include <services/common/datetimenumber.h>

namespace kv::scheduler {

using services::SchedulerSettings;

QDateTime neverTime() { return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)); }

bool isNever(const QDateTime &time) { return time >= neverTime(); }

QString currentScheduleMode(const SchedulerSettings &settings, const QDateTime &now)
{
    if (!settings.scheduleAdvanced)
        return QStringLiteral("Y");
    const int day = services::sundayFirstIndex(now.date());
    return services::currentHourLetter(settings.emailPlans[day], now.time().hour());
}

QString currentIspScheduleMode(const SchedulerSettings &settings, const QDateTime &now)
{
    if (!settings.scheduleIsp)
        return QStringLiteral("N");
    if (!settings.scheduleAdvanced)
        return QStringLiteral("Y");
    const int day = services::sundayFirstIndex(now.date());
    return services::currentHourLetter(settings.ispPlans[day], now.time().hour());
}

namespace {

bool listedAsHoliday(const SchedulerSettings &settings, const QDate &date)
{
    const int day = services::dayNumber(date);
    for (const auto &holiday : settings.holidays)
        if (holiday.dayNumber == day)
            return true;
    return false;
}

// PlanKind::Any matches neither of the last two cases, so a search made with it stops at "Y" hours
// only.
bool opens(const QString &letter, PlanKind kind, bool publishing)
{
    if (letter == QLatin1String("Y"))
        return true;
    if (publishing)
        return false;
    return (letter == QLatin1String("E") && kind == PlanKind::EmailOnly)
           || (letter == QLatin1String("X") && kind == PlanKind::EscalationOnly);
}

// Days are searched one after the other (the day of start + secs and the six
// after it); the recursion of the original became this loop.
QDateTime search(const SchedulerSettings &settings, int secs, PlanKind kind, const QDateTime &start, bool publishing)
{
    QDateTime t = start.addSecs(secs);
    if (!settings.scheduleAdvanced)
        return t;
    // With secs 0 and a start at 10:20, an open hour 10 gives 10:20 back; when 14 is the first
    // open hour, the answer is 14:00.
    for (int depth = 1; depth <= 7; ++depth) {
        const int day = services::sundayFirstIndex(t.date());
        std::optional<QString> plan = publishing ? settings.ispPlans[day] : settings.emailPlans[day];
        if (listedAsHoliday(settings, t.date()))
            plan = QString(24, QLatin1Char('N'));
        for (int h = t.time().hour(); h <= 23; ++h) {
            if (opens(services::plannedHourLetter(plan, h), kind, publishing))
                return t;
            // Hour 23 has no successor on the same day, and QTime(24, 0) would be invalid; the
            // step to midnight below takes over.
            if (h < 23)
                t = QDateTime(t.date(), QTime(h + 1, 0));
        }
        t = QDateTime(t.date().addDays(1), QTime(0, 0));
    }
    return neverTime();
}

} // namespace

QDateTime nextAvailableSchedule(const SchedulerSettings &settings, int secs, PlanKind kind, const QDateTime &start)
{
    return search(settings, secs, kind, start, false);
}

QDateTime nextAvailableIspSchedule(const SchedulerSettings &settings, int secs, const QDateTime &start)
{
    return search(settings, secs, PlanKind::Any, start, true);
}

} // namespace kv::scheduler
