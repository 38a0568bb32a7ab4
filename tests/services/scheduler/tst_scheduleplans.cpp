/*
 * Checks how hour plans, one letter for each hour of the day, decide when a job may next start and
 * which mode applies now, and how the list of running jobs drops entries. Settings and start time
 * are passed in with each call, so results do not depend on the real clock. Expected times are
 * worked out from one fixed Wednesday at 10:20.
 */
#include <scheduler/runningjobs.h>
#include <scheduler/scheduleplans.h>

#include <services/common/datetimenumber.h>

#include <gtest/gtest.h>

using namespace kv::scheduler;
using kv::services::SchedulerSettings;

namespace {

// Wednesday 4 March 2026, 10:20.
const QDateTime kWed1020(QDate(2026, 3, 4), QTime(10, 20, 0));

// Fills every e-mail and ISP plan with the same text, so a result does not depend on which plan is
// picked. It leaves scheduleIsp alone.
SchedulerSettings allPlans(const QString &plan)
{
    SchedulerSettings s;
    s.scheduleAdvanced = true;
    for (auto &p : s.emailPlans)
        p = plan;
    for (auto &p : s.ispPlans)
        p = plan;
    return s;
}

} // namespace

TEST(SchedulePlans, WithoutAdvancedScheduleTheAnswerIsStartPlusSeconds)
{
    SchedulerSettings s;
    // The plans play no part here: 10:20:00 plus 180 seconds is 10:23:00.
    EXPECT_EQ(nextAvailableSchedule(s, 180, PlanKind::EmailOnly, kWed1020), kWed1020.addSecs(180));
    EXPECT_EQ(currentScheduleMode(s, kWed1020), QStringLiteral("Y"));
    EXPECT_EQ(currentIspScheduleMode(s, kWed1020), QStringLiteral("N"));
}

TEST(SchedulePlans, AllClosedIsNeverAfterSevenDays)
{
    const auto s = allPlans(QString(24, QLatin1Char('N')));
    EXPECT_TRUE(isNever(nextAvailableSchedule(s, 0, PlanKind::EmailOnly, kWed1020)));
    EXPECT_TRUE(isNever(nextAvailableIspSchedule(s, 0, kWed1020)));
}

TEST(SchedulePlans, SearchTable)
{
    // Hours 0 to 13 are closed and 14 to 23 open for e-mail.
    const QString emailFrom14 = QString(14, QLatin1Char('N')) + QString(10, QLatin1Char('E'));
    struct Case {
        const char *name;
        QString plan;
        int secs;
        PlanKind kind;
        QDateTime expected; // invalid: never
    };
    // A start inside an open hour is kept exactly: 10:20:00 plus 75 seconds gives 10:21:15. A
    // start in a closed hour moves to the top of the next open one, so 10:23 becomes 14:00:00,
    // without adding the delay again. "YYYY" covers only hours 0 to 3, so a 10:20 start waits for
    // midnight.
    const Case cases[] = {
        {"e-mail hour later today", emailFrom14, 180, PlanKind::EmailOnly, QDateTime(kWed1020.date(), QTime(14, 0))},
        {"escalation never opens on an e-mail plan", emailFrom14, 0, PlanKind::EscalationOnly, {}},
        {"open hour keeps minutes and seconds", QString(24, QLatin1Char('Y')), 75, PlanKind::EmailOnly,
         kWed1020.addSecs(75)},
        {"X opens escalation only", QString(11, QLatin1Char('N')) + QString(13, QLatin1Char('X')), 0,
         PlanKind::EscalationOnly, QDateTime(kWed1020.date(), QTime(11, 0))},
        {"short plan counts missing hours closed", QStringLiteral("YYYY"), 0, PlanKind::EmailOnly,
         QDateTime(kWed1020.date().addDays(1), QTime(0, 0))},
        {"lower-case letters open nothing", QString(24, QLatin1Char('y')), 0, PlanKind::EmailOnly, {}},
    };
    for (const Case &c : cases) {
        const auto got = nextAvailableSchedule(allPlans(c.plan), c.secs, c.kind, kWed1020);
        if (c.expected.isValid())
            EXPECT_EQ(got, c.expected) << c.name;
        else
            EXPECT_TRUE(isNever(got)) << c.name << " " << got.toString().toStdString();
    }
}

TEST(SchedulePlans, HolidayClosesTheDayEvenWhenHolidaysAreOff)
{
    auto s = allPlans(QString(24, QLatin1Char('Y')));
    s.scheduleHolidays = false;
    s.holidays.append({kv::services::dayNumber(kWed1020.date()), QStringLiteral("Feast")});
    // Every hour is open, so only the holiday can push the start to the next day, and it lands on
    // 00:00, not 10:20.
    EXPECT_EQ(nextAvailableSchedule(s, 0, PlanKind::EmailOnly, kWed1020),
              QDateTime(kWed1020.date().addDays(1), QTime(0, 0)));
}

TEST(SchedulePlans, CurrentHourReadsThePlanWithYAppended)
{
    auto s = allPlans(QStringLiteral("NNNNNNNNNNE")); // 11 letters: hour 10 is "E", hour 11 the appended "Y"
    EXPECT_EQ(currentScheduleMode(s, kWed1020), QStringLiteral("E"));
    EXPECT_EQ(currentScheduleMode(s, kWed1020.addSecs(3600)), QStringLiteral("Y"));
    // Hour 12 lies past the end of the 12-letter text, so the mode is empty.
    EXPECT_EQ(currentScheduleMode(s, kWed1020.addSecs(7200)), QString());
    s.scheduleIsp = true;
    EXPECT_EQ(currentIspScheduleMode(s, kWed1020), QStringLiteral("E"));
}

TEST(RunningJobs, ClearRemovesOneEntryIgnoringCase)
{
    // Of three entries, "ABC" removes "abc", the repeated id loses one of its two copies, and the
    // unknown id changes nothing, which leaves one.
    RunningJobs jobs;
    jobs.add(QStringLiteral("260304102000000"));
    jobs.add(QStringLiteral("260304102000000"));
    jobs.add(QStringLiteral("abc"));
    jobs.clear(QStringLiteral("ABC"));
    jobs.clear(QStringLiteral("260304102000000"));
    jobs.clear(QStringLiteral("nothing"));
    EXPECT_EQ(jobs.count(), 1);
}
