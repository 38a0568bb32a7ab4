#pragma once

// The statements of the queue pages: the current queue's base text with its
// days-open column per SQL mode, the display filter with Hide Waiting and
// Line Only, the history's date range and the tasks page's conditions. Modes
// 1 and 2 give the texts of the original engines; modes 3 and 4 the same
// statements in the SQLite and PostgreSQL forms, whose joins let the engines
// read only the inquiries a page shows.

#include <db/sqldialect.h>

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kv::queues {

// The current queue's statement before the days-open column is filled in.
QString currentQueueBase();
inline QString daysOpenTemplate() { return QStringLiteral("~DAYS_OPEN_TEMPLATE~"); }
inline QString currentQueueOrder() { return QStringLiteral(" Order By INQUIRY.SDATE DESC"); }
// The history page's statement, followed directly by its conditions.
QString historyQueueBase();
// The same rows and columns as historyQueueBase() + conditions, as the chain
// of LEFT JOINs from INQUIRY (see currentQueueFilteredSql).
QString historyQueueFilteredSql(const QString &conditions);
// The history's statement in `mode`: the base text in modes 1 and 2, the
// filtered form in modes 3 and 4.
QString historyQueueSql(const QString &conditions, int mode);
inline QString tasksQueueBase() { return QStringLiteral("select * from viewtasks where "); }

// The message of a refresh in a mode without a days-open column.
inline QString sqlModeNotSetMessage() { return QStringLiteral("Unable to query database.  Sql mode is not properly set."); }

// The days-open column of `mode`: DATEDIFF in modes 1 and 2, the engine's
// day difference between SDATE and `today` in modes 3 and 4. Raises
// kv::Exception with sqlModeNotSetMessage() for any other mode.
QString daysOpenColumn(int mode, const QDate &today);

struct DisplayFilterInput {
    QString condition;        // of the name shown in the Display box
    bool hideWaiting = false; // "Hide Waiting"
    bool lineOnly = false;    // "Line Only"
    QDateTime now;            // waiting inquiries due before now stay shown
    db::SqlMode mode = db::SqlMode::Undefined; // of the connection the statement goes to
};
// BuildDisplayFilter: the condition, narrowed by Hide Waiting and Line Only;
// "()" becomes empty. Dates through DateTimeToSQL of the input's mode.
QString buildDisplayFilter(const DisplayFilterInput &input);

// The current queue's whole statement for a filter (empty: none): the nested
// form in modes 1 and 2, the filtered form in modes 3 and 4 (with `owner`,
// see currentQueueOwner).
QString currentQueueSql(const QString &filter, int mode, const QDate &today, const QString &owner = {});
// The base text with the filter and the days-open column, in any mode.
QString currentQueueNestedSql(const QString &filter, int mode, const QDate &today);
// The owner a Display choice implies: a user's line ("Users_ID = n") is
// named by that user's OPERID, and the join of USERS on INQUIRY.NOPER makes
// NOPER equal to it. Written out as "INQUIRY.NOPER = 'name'" beside the
// choice's own condition, it lets PostgreSQL's planner, which cannot see a
// user's share of the inquiries through the join, reach them by the owner's
// index. Empty for every other line.
QString currentQueueOwner(const QString &name, const QString &condition);
// The same rows and columns as a chain of LEFT JOINs from INQUIRY with the
// filter beside the open-inquiry condition, so that the engine reads only the
// inquiries the filter keeps (through the indexes on INQUIRY) and looks up
// their names afterwards: the cost follows the rows shown, not the rows
// stored. For the engines whose yes/no columns are NOT NULL (modes 3 and 4).
QString currentQueueFilteredSql(const QString &filter, int mode, const QDate &today, const QString &owner = {});

// The history's conditions after the base text: the Display condition
// (unless empty or "()"), the finished-on range from the start of `from` up to
// the start of the day after `to`, and finished rows only.
QString historyConditions(const QString &displayCondition, const QDate &from, const QDate &to, db::SqlMode mode);

struct TasksInput {
    QString condition;       // R, of the name shown in the Display box
    bool completed = false;  // Completed Tasks (else Pending Tasks)
    bool byCompletion = true; // the date kind: "Completed" (LASTDATE), else "Created" (CREATEDDATE)
    QDate start;
    QDate end;
    bool alsoPending = false; // "List Pending Tasks"
    db::SqlMode mode = db::SqlMode::Undefined; // of the connection the statement goes to
};
// W of the tasks page (the text after tasksQueueBase()).
QString tasksConditions(const TasksInput &input);

} // namespace kv::queues
