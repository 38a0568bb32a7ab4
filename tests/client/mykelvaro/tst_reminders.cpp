// Reminders with an injected clock: the alarm text and its expired state,
// which reminders are due, hidden or neither, the card order, and the store
// on both engines.

#include <boardfixture.h>

#include <core/exception.h>
#include <client/mykelvaro/reminders.h>

using namespace kv::mykelvaro;

namespace kvtest {
namespace {

// Checks the reminder rules as plain functions, then the store that applies them. The rule tests
// pass a fixed moment straight to the functions and need no database. The store tests give
// RemindersData a lambda as its clock; it reads a local variable captured by reference, so a test
// moves time by assigning that variable between two calls. Expected dates are offsets from this
// one constant, which keeps the results independent of the day the tests run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 0));

TEST(ReminderRules, AlarmText)
{
    struct Case {
        qint64 offsetSecs; // alarm - now
        QString text;
        bool expired;
    };
    // A unit is used once at least two whole ones fit; otherwise the next smaller one is tried.
    // One day and five hours is therefore 29 hours, 3600 + 3540 seconds is 119 minutes, and 119
    // seconds, just one whole minute, falls through to the last text. Zero already counts as
    // expired but does not yet say overdue.
    const Case cases[] = {
        {3 * 86400, QStringLiteral("3 days"), false},
        {2 * 86400 + 5, QStringLiteral("2 days"), false},
        {86400 + 5 * 3600, QStringLiteral("29 hours"), false},
        {2 * 3600, QStringLiteral("2 hours"), false},
        {3600 + 59 * 60, QStringLiteral("119 minutes"), false},
        {2 * 60, QStringLiteral("2 minutes"), false},
        {119, QStringLiteral("Less than 1 minute"), false},
        {90, QStringLiteral("Less than 1 minute"), false},
        {0, QStringLiteral("Less than 1 minute"), true},
        {-30, QStringLiteral("Less than 1 minute overdue"), true},
        {-2 * 3600, QStringLiteral("2 hours overdue"), true},
        {-5 * 86400, QStringLiteral("5 days overdue"), true},
    };
    for (const Case &c : cases) {
        const QDateTime alarm = kNow.addSecs(c.offsetSecs);
        EXPECT_EQ(alarmText(alarm, kNow), c.text) << c.offsetSecs;
        EXPECT_EQ(alarmExpired(alarm, kNow), c.expired) << c.offsetSecs;
    }
    EXPECT_FALSE(alarmExpired(QDateTime(), kNow)) << "no alarm is never expired";
}

TEST(ReminderRules, DueAndHidden)
{
    struct Case {
        const char *name;
        QDateTime starts, expires;
        bool due, hidden;
    };
    // Both ends of the period are inclusive: a start or an expiry equal to now still leaves the
    // reminder due. An invalid date sets no limit on its side. Hidden means waiting for the start,
    // so the last row, which expires before it starts, is neither due nor hidden.
    const Case cases[] = {
        {"open ended", {}, {}, true, false},
        {"started", kNow.addDays(-1), {}, true, false},
        {"starts now", kNow, {}, true, false},
        {"starts tomorrow", kNow.addDays(1), {}, false, true},
        {"expires later", {}, kNow.addSecs(60), true, false},
        {"expires now", {}, kNow, true, false},
        {"expired", {}, kNow.addSecs(-1), false, false},
        {"not started and already expired", kNow.addDays(1), kNow.addDays(-1), false, false},
    };
    for (const Case &c : cases) {
        Reminder r;
        r.starts = c.starts;
        r.expires = c.expires;
        EXPECT_EQ(reminderDue(r, kNow), c.due) << c.name;
        EXPECT_EQ(reminderHidden(r, kNow), c.hidden) << c.name;
    }
}

TEST(ReminderRules, StyleColours)
{
    EXPECT_EQ(reminderColors(1).fill, QColor(0xFF, 0xBB, 0xBB));
    EXPECT_EQ(reminderColors(1).border, QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(reminderColors(5).fill, QColor(0xB5, 0xF2, 0xEE));
    EXPECT_EQ(reminderColors(5).border, QColor(0x20, 0xB2, 0xAA));
    EXPECT_EQ(reminderColors(7).border, QColor(0x80, 0x00, 0x80));
    // An unknown style number falls back to the first scheme, so a stray value in a row still
    // gives a drawable card.
    EXPECT_EQ(reminderColors(0).fill, reminderColors(1).fill) << "outside 1..7 shows as the first scheme";
    EXPECT_EQ(reminderColors(99).fill, reminderColors(1).fill);
}

// A fixture type of its own gives these tests the suite name that the instantiation at the end
// refers to.
class RemindersTest : public BoardTest {};

TEST_P(RemindersTest, TheDashboardShowsDueRemindersInAlarmOrderAndCountsTheHidden)
{
    const int anna = addUser(QStringLiteral("ANNA"));
    const int bert = addUser(QStringLiteral("BERT"));
    QDateTime now = kNow;
    RemindersData data(db, [&] { return now; });
    // The expiry is put into the row by SQL after the save, which is why the id returned by save
    // is needed first.
    auto add = [&](int user, const QString &subject, QDateTime starts, QDateTime alarm, QDateTime expires = {}) {
        Reminder r;
        r.usersId = user;
        r.subject = subject;
        r.starts = starts;
        r.alarm = alarm;
        r = data.save(r);
        if (expires.isValid())
            exec(QStringLiteral("update REMINDERS set ReminderExpires = :e where Reminders_Id = :id"),
                 {{QStringLiteral(":e"), expires}, {QStringLiteral(":id"), r.id}});
        return r.id;
    };
    add(anna, QStringLiteral("late alarm"), {}, kNow.addDays(2));
    add(anna, QStringLiteral("early alarm"), {}, kNow.addSecs(3600));
    add(anna, QStringLiteral("no alarm"), {}, {});
    add(anna, QStringLiteral("tomorrow"), kNow.addDays(1), {});
    add(anna, QStringLiteral("expired"), {}, {}, kNow.addDays(-1));
    add(bert, QStringLiteral("bert's"), {}, {});

    QStringList subjects;
    for (const Reminder &r : data.dueReminders(anna))
        subjects << r.subject;
    // A reminder without an alarm sorts before the dated ones.
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("no alarm"), QStringLiteral("early alarm"), QStringLiteral("late alarm")}));
    const auto counts = data.counts(anna);
    // The total takes in the expired reminder and the one starting tomorrow, but not Bert's.
    EXPECT_EQ(counts.total, 5);
    EXPECT_EQ(counts.hidden, 1);
    EXPECT_EQ(data.allReminders(anna).size(), 5u) << "the list shows hidden and expired ones too";

    // A day later the hidden one is due.
    now = kNow.addDays(1);
    // The start now equals the clock exactly, which counts as started; the expired one stays out,
    // so 5 - 1 = 4.
    EXPECT_EQ(data.dueReminders(anna).size(), 4u);
    EXPECT_EQ(data.counts(anna).hidden, 0);
}

TEST_P(RemindersTest, SavingStampsTimesAndAGoneReminderIsRefused)
{
    const int anna = addUser(QStringLiteral("ANNA"));
    QDateTime now = kNow;
    RemindersData data(db, [&] { return now; });
    Reminder r;
    r.usersId = anna;
    r.subject = QStringLiteral("Call the customer");
    r.body = QStringLiteral("  about the renewal  ");
    r.icon = 12;
    r.style = 4;
    r.alarm = kNow.addSecs(7200);
    r = data.save(r);
    ASSERT_GT(r.id, 0);
    auto stored = data.openReminder(r.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->subject, r.subject);
    EXPECT_EQ(stored->icon, 12);
    EXPECT_EQ(stored->style, 4);
    EXPECT_EQ(stored->alarm, kNow.addSecs(7200));
    EXPECT_EQ(stored->created, kNow);
    EXPECT_FALSE(stored->starts.isValid());

    // The clock moves on a minute so that the modified stamp can be told from the created one,
    // which an update must leave alone.
    now = kNow.addSecs(60);
    stored->alarm = QDateTime();
    data.save(*stored);
    stored = data.openReminder(r.id);
    EXPECT_FALSE(stored->alarm.isValid());
    EXPECT_EQ(stored->modified, now);
    EXPECT_EQ(stored->created, kNow);

    data.remove(r.id);
    EXPECT_FALSE(data.openReminder(r.id).has_value());
    // r still carries the id of the removed row, so save must notice that the row is gone and
    // throw. The count afterwards shows that it was not inserted afresh either.
    try {
        data.save(r);
        FAIL() << "a deleted reminder is not written again";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), remindertexts::noLongerExists());
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from REMINDERS")), 0);
}

KV_DB_INSTANTIATE(RemindersTest);

} // namespace
} // namespace kvtest
