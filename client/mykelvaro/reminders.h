#pragma once

// Reminders (TRemindersData): a user's personal reminders in REMINDERS, the
// rules that decide which are due on the dashboard, the card's colours and
// the alarm text. Time comes from an injected clock.
//
// Due: ReminderStarts null or not after now, and ReminderExpires null or not
// before now; ordered by alarm (no alarm first), start, expiry, creation.
// Hidden: not yet started (expired ones are neither due nor hidden).

#include <QColor>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv::db {
class Connection;
}

namespace kv::mykelvaro {

using Clock = std::function<QDateTime()>;

struct Reminder {
    int id = -1; // Reminders_Id; -1 while never stored
    int usersId = 0;
    QString subject;
    QString body;
    int icon = 0;  // 0..31
    int style = 1; // 1..7
    QDateTime starts;  // invalid: shown at once
    QDateTime expires; // invalid: never expires (only read)
    QDateTime alarm;   // invalid: no alarm
    QDateTime created;
    QDateTime modified;
};

struct ReminderColors {
    QColor fill;
    QColor border;
};

namespace remindertexts {
inline QString noLongerExists()
{
    return QStringLiteral("Unable to edit reminder.  \r\n\r\nReminder no longer exists and may have been\r\ndeleted by another user or administrator.");
}
inline QString deleteCurrent() { return QStringLiteral("Are you sure you wish to delete the current reminder?"); }
inline QString deleteSelected() { return QStringLiteral("Are you sure you wish to delete the selected reminder?"); }
inline QString editCaption() { return QStringLiteral("Edit Reminder Details"); }
inline QString newCaption() { return QStringLiteral("Add New Reminder"); }
inline QString listCaption() { return QStringLiteral("My Reminders"); }
} // namespace remindertexts

// The card colours of a ReminderStyle; a style outside 1..7 shows as 1.
ReminderColors reminderColors(int style);
// "3 days", "29 hours", "5 minutes", "Less than 1 minute", with " overdue"
// once now is past the alarm.
QString alarmText(const QDateTime &alarm, const QDateTime &now);
// The alarm is reached (expired clock, bold red time).
bool alarmExpired(const QDateTime &alarm, const QDateTime &now);
// The pure due rule, the same as the dashboard's query.
bool reminderDue(const Reminder &r, const QDateTime &now);
bool reminderHidden(const Reminder &r, const QDateTime &now);

class RemindersData {
public:
    RemindersData(std::shared_ptr<db::Connection> connection, Clock clock);

    // The cards of the dashboard, in card order.
    std::vector<Reminder> dueReminders(int usersId) const;
    // Every reminder of the user (the "My Reminders" list).
    std::vector<Reminder> allReminders(int usersId) const;
    struct Counts {
        int total = 0;
        int hidden = 0;
    };
    Counts counts(int usersId) const;

    std::optional<Reminder> openReminder(int id) const;
    // Inserts (id -1: created and modified now) or updates (modified now);
    // returns the stored reminder. An update of a row that is gone fails.
    Reminder save(Reminder r);
    void remove(int id);
    QDateTime now() const { return m_clock(); }

private:
    std::vector<Reminder> read(const QString &sql, int value) const;

    std::shared_ptr<db::Connection> m_connection;
    Clock m_clock;
};

} // namespace kv::mykelvaro
