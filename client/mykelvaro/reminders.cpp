/*
 * Reads and writes the rows of REMINDERS and applies the rules of time to them. The selects go
 * through read, which turns rows into Reminder values; dueReminders and counts then apply the free
 * functions in memory, with one reading of the clock for the whole list. save inserts or updates
 * depending on the sign of the id. A database call that fails surfaces as an Exception thrown by
 * must, so callers get no error result to test.
 */
#include "reminders.h"

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>

namespace kv::mykelvaro {

namespace {
// read takes these columns by position, so a column added or moved here has to be changed there as
// well.
const QString kColumns = QStringLiteral(
    "Reminders_Id, Users_Id, ReminderSubject, ReminderBody, ReminderIcon, ReminderStyle, ReminderStarts, ReminderExpires, "
    "ReminderAlarm, ReminderCreated, ReminderModified");

QDateTime dateTimeOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return v.toDateTime();
}

// The counterpart of dateTimeOf: an invalid date-time goes out as an empty QVariant, and an empty
// or null one comes back as an invalid date-time.
QVariant orNull(const QDateTime &t) { return t.isValid() ? QVariant(t) : QVariant(); }

template <typename T>
T must(Result<T> r)
{
    if (!r.ok())
        throw Exception(r.error());
    return std::move(*r);
}
} // namespace

ReminderColors reminderColors(int style)
{
    static const ReminderColors table[] = {
        {QColor(0xFF, 0xBB, 0xBB), QColor(0xFF, 0x00, 0x00)}, {QColor(0xFF, 0xDD, 0x9D), QColor(0xFF, 0xA5, 0x00)},
        {QColor(0xFF, 0xFF, 0x9D), QColor(0xFF, 0xFF, 0x00)}, {QColor(0x86, 0xFF, 0x87), QColor(0x00, 0x80, 0x00)},
        {QColor(0xB5, 0xF2, 0xEE), QColor(0x20, 0xB2, 0xAA)}, {QColor(0xB0, 0xB1, 0xFF), QColor(0x00, 0x00, 0xFF)},
        {QColor(0xFF, 0x99, 0xFF), QColor(0x80, 0x00, 0x80)},
    };
    // The table counts from 0, so styles 1 to 7 use entries 0 to 6; the check keeps any other
    // stored number from reading outside it.
    if (style < 1 || style > 7)
        style = 1;
    return table[style - 1];
}

QString alarmText(const QDateTime &alarm, const QDateTime &now)
{
    // The distance is taken without its sign, and a unit is used only from 2 upwards. 47 hours is
    // one whole day, so it reads "47 hours", and 5400 seconds is one whole hour, so it reads "90
    // minutes".
    const qint64 secs = std::llabs(now.secsTo(alarm));
    QString text;
    if (secs / 86400 > 1)
        text = QString::number(secs / 86400) + QStringLiteral(" days");
    else if (secs / 3600 > 1)
        text = QString::number(secs / 3600) + QStringLiteral(" hours");
    else if (secs / 60 > 1)
        text = QString::number(secs / 60) + QStringLiteral(" minutes");
    else
        text = QStringLiteral("Less than 1 minute");
    if (now > alarm)
        text += QStringLiteral(" overdue");
    return text;
}

// An alarm at exactly this moment already counts as expired, while alarmText adds " overdue" only
// once now is later.
bool alarmExpired(const QDateTime &alarm, const QDateTime &now) { return alarm.isValid() && now >= alarm; }

bool reminderDue(const Reminder &r, const QDateTime &now)
{
    return (!r.starts.isValid() || r.starts <= now) && (!r.expires.isValid() || r.expires >= now);
}

bool reminderHidden(const Reminder &r, const QDateTime &now)
{
    // The start test is the exact opposite of the one in reminderDue, so no reminder is both due
    // and hidden.
    return r.starts.isValid() && r.starts > now && (!r.expires.isValid() || r.expires >= now);
}

RemindersData::RemindersData(std::shared_ptr<db::Connection> connection, Clock clock)
    : m_connection(std::move(connection)), m_clock(std::move(clock))
{
}

// The statement must name its single parameter :v and select kColumns in their order.
std::vector<Reminder> RemindersData::read(const QString &sql, int value) const
{
    auto rs = must(m_connection->query(sql, {{QStringLiteral(":v"), value}}));
    std::vector<Reminder> out;
    for (rs->first(); !rs->eof(); rs->next()) {
        Reminder r;
        r.id = rs->value(0).toInt();
        r.usersId = rs->value(1).toInt();
        r.subject = rs->value(2).toString();
        r.body = rs->value(3).toString();
        r.icon = rs->value(4).toInt();
        r.style = rs->value(5).toInt();
        r.starts = dateTimeOf(rs->value(6));
        r.expires = dateTimeOf(rs->value(7));
        r.alarm = dateTimeOf(rs->value(8));
        r.created = dateTimeOf(rs->value(9));
        r.modified = dateTimeOf(rs->value(10));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<Reminder> RemindersData::dueReminders(int usersId) const
{
    const QDateTime now = m_clock();
    // The rule is applied here on the rows of the user rather than in SQL, so
    // that both engines compare date-times the same way; NULL alarms first.
    std::vector<Reminder> all = read(QStringLiteral("select ") + kColumns + QStringLiteral(" from REMINDERS where Users_Id = :v"), usersId);
    std::vector<Reminder> due;
    for (Reminder &r : all)
        if (reminderDue(r, now))
            due.push_back(std::move(r));
    // A missing date-time gets the smallest possible number and so sorts before every real one.
    // This holds for start, expiry and creation too, not just for the alarm.
    auto key = [](const QDateTime &t) { return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(); };
    std::stable_sort(due.begin(), due.end(), [&](const Reminder &a, const Reminder &b) {
        // The select has no order of its own, so the id at the end settles ties and keeps the
        // cards in the same order from call to call.
        return std::make_tuple(key(a.alarm), key(a.starts), key(a.expires), key(a.created), a.id)
               < std::make_tuple(key(b.alarm), key(b.starts), key(b.expires), key(b.created), b.id);
    });
    return due;
}

std::vector<Reminder> RemindersData::allReminders(int usersId) const
{
    return read(QStringLiteral("select ") + kColumns + QStringLiteral(" from REMINDERS where Users_Id = :v order by Reminders_Id"), usersId);
}

RemindersData::Counts RemindersData::counts(int usersId) const
{
    const QDateTime now = m_clock();
    Counts c;
    for (const Reminder &r : allReminders(usersId)) {
        ++c.total;
        // An expired reminder counts in total but not in hidden, so total minus hidden can be
        // larger than the number of due reminders.
        if (reminderHidden(r, now))
            ++c.hidden;
    }
    return c;
}

std::optional<Reminder> RemindersData::openReminder(int id) const
{
    auto rows = read(QStringLiteral("select ") + kColumns + QStringLiteral(" from REMINDERS where Reminders_Id = :v"), id);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

Reminder RemindersData::save(Reminder r)
{
    const QDateTime now = m_clock();
    r.modified = now;
    // ReminderExpires is in neither statement, so saving an edited reminder leaves its stored
    // expiry alone.
    db::Params values = {{QStringLiteral("Users_Id"), r.usersId},
                         {QStringLiteral("ReminderSubject"), r.subject},
                         {QStringLiteral("ReminderBody"), r.body},
                         {QStringLiteral("ReminderIcon"), r.icon},
                         {QStringLiteral("ReminderStyle"), r.style},
                         {QStringLiteral("ReminderStarts"), orNull(r.starts)},
                         {QStringLiteral("ReminderAlarm"), orNull(r.alarm)},
                         {QStringLiteral("ReminderModified"), now}};
    if (r.id < 0) {
        r.created = now;
        values.append({QStringLiteral("ReminderCreated"), now});
        r.id = int(must(m_connection->insert(QStringLiteral("REMINDERS"), QStringLiteral("Reminders_Id"), values)));
        return r;
    }
    // The update does not write Users_Id or ReminderCreated; the returned reminder carries the
    // caller's values for them, not values read back.
    const int changed = must(m_connection->execute(
        QStringLiteral("update REMINDERS set ReminderSubject = :s, ReminderBody = :b, ReminderIcon = :i, ReminderStyle = :st, "
                       "ReminderStarts = :starts, ReminderAlarm = :alarm, ReminderModified = :m where Reminders_Id = :id"),
        {{QStringLiteral(":s"), r.subject},
         {QStringLiteral(":b"), r.body},
         {QStringLiteral(":i"), r.icon},
         {QStringLiteral(":st"), r.style},
         {QStringLiteral(":starts"), orNull(r.starts)},
         {QStringLiteral(":alarm"), orNull(r.alarm)},
         {QStringLiteral(":m"), now},
         {QStringLiteral(":id"), r.id}}));
    // An update that matches no row is no error in SQL, so without this test an edit of a deleted
    // reminder would look stored.
    if (changed == 0)
        throw Exception(remindertexts::noLongerExists());
    return r;
}

void RemindersData::remove(int id)
{
    // The row count is not looked at, so removing a reminder that is already gone passes quietly,
    // unlike updating one.
    must(m_connection->execute(QStringLiteral("delete from REMINDERS where Reminders_Id = :id"), {{QStringLiteral(":id"), id}}));
}

} // namespace kv::mykelvaro
