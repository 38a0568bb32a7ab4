#pragma once

#include <services/common/servicesettings.h>

#include <QDateTime>
#include <QString>

namespace kv::scheduler {

// "Never": 31 December 9999, 23:59:59.999 local time.
QDateTime neverTime();
bool isNever(const QDateTime &time);

// What kind of run a search for the next open hour is made for.
enum class PlanKind { Any, EmailOnly, EscalationOnly };

// The plan letter of the hour `now` falls in: the e-mail and escalation plan
// ("Y" when the advanced schedule is off), and the publishing plan ("N" when
// publishing is off, "Y" when it is on without the advanced schedule).
QString currentScheduleMode(const services::SchedulerSettings &settings, const QDateTime &now);
QString currentIspScheduleMode(const services::SchedulerSettings &settings, const QDateTime &now);

// The first moment at or after start + secs at which the weekday plans open
// an hour for the kind asked: "Y" always, "E" for e-mail, "X" for escalation.
// A day listed as holiday counts as closed all day (whatever the holiday
// switch says). A first candidate inside an open hour keeps its minutes and
// seconds; every later one is the start of an hour. Seven days are searched;
// beyond that the answer is neverTime(). Without the advanced schedule the
// answer is start + secs.
QDateTime nextAvailableSchedule(const services::SchedulerSettings &settings, int secs, PlanKind kind,
                                const QDateTime &start);
// The same over the publishing plans, where only "Y" opens an hour.
QDateTime nextAvailableIspSchedule(const services::SchedulerSettings &settings, int secs, const QDateTime &start);

} // namespace kv::scheduler
