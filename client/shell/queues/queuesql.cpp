#include "queuesql.h"

#include <core/exception.h>
#include <settings/sqltools.h>

#include <QRegularExpression>

namespace kv::queues {

namespace {

const QString kJoins = QStringLiteral(
    "USERS.OPERID FROM (PRIORITY RIGHT JOIN (DEPTS RIGHT JOIN (CATEGORY RIGHT JOIN ((INQUIRY LEFT JOIN USERS ON "
    "INQUIRY.NOPER = USERS.OPERID) LEFT JOIN PROD ON INQUIRY.PROD_ID = PROD.PROD_ID) ON CATEGORY.CATEGORY_ID = "
    "PROD.CATEGORY_ID) ON DEPTS.DEPTS_ID = USERS.DEPTS_ID) ON PRIORITY.PRIORITY_ID = INQUIRY.PRIORITY_ID) WHERE ");

const QString kColumns = QStringLiteral(
    "SELECT PRIORITY.*, INQUIRY.*, CATEGORY.*, DEPTS.*, PROD.*, (SELECT U.OPERID FROM USERS U WHERE INQUIRY.USERLOCKED "
    "= U.USERS_ID) AS USERLOCKEDOPERID, Priority.Importance AS NumericImportance,");

// The same rows and columns as the nested joins, written so that the engine
// narrows INQUIRY first and looks the names up for the rows it keeps: every
// RIGHT JOIN of the nested form keeps all rows of its right-hand side, so the
// nest is the chain of LEFT JOINs from INQUIRY with the same ON conditions.
// The engines materialise the nest (every inquiry, before any condition) but
// push the WHERE clause into the chain.
const QString kFilteredJoins = QStringLiteral(
    " USERS.OPERID FROM INQUIRY LEFT JOIN USERS ON INQUIRY.NOPER = USERS.OPERID LEFT JOIN PROD ON INQUIRY.PROD_ID = "
    "PROD.PROD_ID LEFT JOIN CATEGORY ON CATEGORY.CATEGORY_ID = PROD.CATEGORY_ID LEFT JOIN DEPTS ON DEPTS.DEPTS_ID = "
    "USERS.DEPTS_ID LEFT JOIN PRIORITY ON PRIORITY.PRIORITY_ID = INQUIRY.PRIORITY_ID WHERE ");

// FINISHED is a yes/no column, NOT NULL on both engines, so "or FINISHED IS
// NULL" can never hold; without it the condition is one equality that the
// owner's index INQUIRY(NOPER, FINISHED) serves together with the display
// filter (the engines use no index for an OR with IS NULL).
const QString kFilteredFrom = QStringLiteral(", ") + kFilteredJoins + QStringLiteral("(INQUIRY.FINISHED = 0)");

bool filteredMode(int mode) { return mode == int(db::SqlMode::SQLite) || mode == int(db::SqlMode::PostgreSQL); }

} // namespace

QString historyQueueFilteredSql(const QString &conditions) { return kColumns + kFilteredJoins + conditions; }

QString historyQueueSql(const QString &conditions, int mode)
{
    return filteredMode(mode) ? historyQueueFilteredSql(conditions) : historyQueueBase() + conditions;
}

QString currentQueueBase()
{
    return kColumns + QStringLiteral("~DAYS_OPEN_TEMPLATE~,  ") + kJoins +
           QStringLiteral("((INQUIRY.FINISHED = 0) or (INQUIRY.FINISHED IS NULL))");
}

QString historyQueueBase() { return kColumns + QLatin1Char(' ') + kJoins; }

QString daysOpenColumn(int mode, const QDate &today)
{
    switch (mode) {
    case 1: return QStringLiteral("DATEDIFF('D',SDATE,DATE()) as DAYS_OPEN");
    case 2: return QStringLiteral("DATEDIFF(dd,SDATE,GETDATE()) as DAYS_OPEN");
    case 3:
    case 4: {
        // The day comes from the page's clock, so a test can move it.
        const db::SqlDialect dialect{db::SqlMode(mode)};
        return dialect.daysBetween(QStringLiteral("INQUIRY.SDATE"), dialect.dateLiteral(today.startOfDay())) +
               QStringLiteral(" as DAYS_OPEN");
    }
    default: throw kv::Exception(sqlModeNotSetMessage());
    }
}

QString buildDisplayFilter(const DisplayFilterInput &input)
{
    QString filter = input.condition;
    if (input.hideWaiting) {
        filter += filter.isEmpty() ? QStringLiteral("((STATE <> 'W') ") : QStringLiteral(" AND ((STATE <> 'W') ");
        filter += QStringLiteral("OR (STATE = 'W' AND WhenSched < ") + DateTimeToSQL(input.mode, input.now) + QStringLiteral("))");
    }
    if (input.lineOnly)
        filter += filter.isEmpty() ? QStringLiteral("(LINE <> '') AND NOT (Line IS NULL)")
                                   : QStringLiteral(" AND (LINE <> '') AND NOT (Line IS NULL)");
    if (filter == QLatin1String("()"))
        filter.clear();
    return filter;
}

QString currentQueueNestedSql(const QString &filter, int mode, const QDate &today)
{
    QString sql = filter.isEmpty() ? currentQueueBase() : QStringLiteral("%1 AND %2").arg(currentQueueBase(), filter);
    const qsizetype at = sql.indexOf(daysOpenTemplate());
    sql.replace(at, daysOpenTemplate().size(), daysOpenColumn(mode, today));
    return sql + QStringLiteral("\r\n") + currentQueueOrder();
}

QString currentQueueFilteredSql(const QString &filter, int mode, const QDate &today, const QString &owner)
{
    QString sql = kColumns + daysOpenColumn(mode, today) + kFilteredFrom;
    if (!owner.isEmpty())
        sql += QStringLiteral(" AND (INQUIRY.NOPER = ") + db::SqlDialect::quoteString(owner) + QLatin1Char(')');
    if (!filter.isEmpty())
        sql += QStringLiteral(" AND ") + filter;
    return sql + QStringLiteral("\r\n") + currentQueueOrder();
}

QString currentQueueSql(const QString &filter, int mode, const QDate &today, const QString &owner)
{
    if (filteredMode(mode))
        return currentQueueFilteredSql(filter, mode, today, owner);
    return currentQueueNestedSql(filter, mode, today);
}

QString currentQueueOwner(const QString &name, const QString &condition)
{
    static const QRegularExpression userLine(QStringLiteral("^Users_ID = \\d+$"));
    return userLine.match(condition).hasMatch() ? name : QString();
}

QString historyConditions(const QString &displayCondition, const QDate &from, const QDate &to, db::SqlMode mode)
{
    QString cond = displayCondition == QLatin1String("()") ? QString() : displayCondition;
    if (!cond.isEmpty())
        cond += QStringLiteral(" AND ");
    // SQLite compares date-times as text, where a bare date sorts before the
    // same day's midnight: the upper bound is written with its time there.
    const QString upper = mode == db::SqlMode::SQLite ? DateTimeToSQL(mode, to.addDays(1).startOfDay())
                                                      : DateToSQL(mode, to.addDays(1));
    cond += QStringLiteral("((LDate >= ") + DateToSQL(mode, from) + QStringLiteral(") AND (LDate <= ") + upper +
            QStringLiteral("))") + QStringLiteral(" AND ") + QStringLiteral("(FINISHED <> 0)");
    return cond;
}

QString tasksConditions(const TasksInput &input)
{
    const QString &r = input.condition;
    const QString f = r.isEmpty() ? QString() : QStringLiteral(" AND ") + r;
    QString w = input.completed ? QStringLiteral("((COMPLETE <> 0) ") + f + QLatin1Char(')')
                                : QStringLiteral("((COMPLETE = 0) ") + f + QLatin1Char(')');
    if (input.completed) {
        const QString c = input.byCompletion ? QStringLiteral("LASTDATE") : QStringLiteral("CREATEDDATE");
        const QDateTime endOfDay(input.end, QTime(23, 59, 59, 99));
        w += QStringLiteral(" AND ((") + c + QStringLiteral(" >= ") + DateToSQL(input.mode, input.start) + QStringLiteral(") and ") +
             QStringLiteral("(") + c + QStringLiteral(" <= ") + DateTimeToSQL(input.mode, endOfDay) + QStringLiteral("))");
        if (input.alsoPending)
            w += r.isEmpty() ? QStringLiteral(" OR (COMPLETE=0)") : QStringLiteral(" OR ((COMPLETE=0) and (") + r + QStringLiteral("))");
    }
    return w;
}

} // namespace kv::queues
