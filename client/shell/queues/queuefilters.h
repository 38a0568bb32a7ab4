#pragma once

// The choices of the Display boxes of the three queue pages (current queue,
// history, tasks). Each builder returns lines "name=condition" separated by
// CR LF; the condition is a piece of SQL the page adds to its WHERE clause.
// Which choices a user gets depends on the "view all" right of the page:
// with it every user's and department's work, without it only the user's own
// and the department's. Every text value in a condition is a quoted SQL
// literal (inner quotes doubled), numbers are decimal text.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::data {
class IUSERS;
}

namespace kv::queues {

// The logged-in user as the builders need it.
struct QueueUser {
    QString operId;   // U
    int usersId = 0;  // N
    int deptsId = 0;  // K; 0: the user has no department
    QString deptId;   // D, the department's DEPTID; empty without a department
    bool viewAll = false;   // SEC_VIEW_ALL (current queue, history)
    bool viewTasks = false; // SEC_VIEW_TASKS (tasks)
    bool supervisor = false;
    bool deleteInquiry = false; // SEC_DELETE_INQUIRY
    bool relink = false;        // SEC_INQ_RELINK
    bool addTask = false;       // SEC_ADD_TASK
    bool deleteTask = false;    // SEC_DEL_TASK
    bool referTask = false;     // SEC_REFER_TASK

    // From the user's record; the department's DEPTID is read by DEPTS_ID.
    static QueueUser fromRecord(db::Connection &connection, const data::IUSERS &user);
};

// x as an SQL string literal.
QString q(const QString &text);

// The separator lines of the boxes.
inline QString usersSeparator() { return QStringLiteral("--users--"); }
inline QString departmentsSeparator() { return QStringLiteral("--departments--"); }

// The builders raise kv::Exception with the database's message when a list
// cannot be read. `now` is the moment "Scheduled" compares WHENSCHED with.
QString GetCurrentQueueFilters(db::Connection &connection, const QueueUser &user, const QDateTime &now);
QString GetHistoryQueueFilters(db::Connection &connection, const QueueUser &user);
QString GetTaskQueueFilters(db::Connection &connection, const QueueUser &user);

// A filter list read into name/condition pairs, in list order; the first line
// of a name wins a lookup.
class FilterList {
public:
    FilterList() = default;
    explicit FilterList(const QString &text);
    QStringList names() const { return m_names; }
    QString condition(const QString &name) const;
    QString conditionAt(int index) const;
    int indexOf(const QString &name) const { return int(m_names.indexOf(name)); }
    int size() const { return int(m_names.size()); }

private:
    QStringList m_names;
    QStringList m_conditions;
};

} // namespace kv::queues
