#pragma once

// The counters shown with the queue lists: open inquiries of a queue and the
// operators' daily started and finished counts (USERCOUNTS), per operator,
// per department or for all.

#include <QDateTime>
#include <QString>

#include <functional>

namespace kv::db {
class Connection;
}

namespace kv::maindata {

class CurrentUser;

struct QueueCounts {
    int open = 0;
    int finished = 0;
    int started = 0;
};

class QueueCounters {
public:
    using Clock = std::function<QDateTime()>;
    QueueCounters(db::Connection &connection, const CurrentUser &user, Clock clock)
        : m_connection(connection), m_user(user), m_clock(std::move(clock))
    {
    }

    // `queueName` is a queue caption ("All Inquiries", "My Inquiries",
    // "Scheduled", "--users--", "--departments--"), an operator id (whose
    // counter row is created when missing) or a department id.
    QueueCounts counts(const QString &queueName, bool countOpen);
    // One finish more for the operator, in one statement.
    void incFinished(const QString &operId);
    // Counters last cleared before today start again at 0.
    void resetDaily();

private:
    int count(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {});

    db::Connection &m_connection;
    const CurrentUser &m_user;
    Clock m_clock;
};

} // namespace kv::maindata
