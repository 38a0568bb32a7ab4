/*
 * Reads the numbers shown with a queue straight from the database: open inquiries from Inquiry,
 * started and finished from UserCounts. counts() compares the name with the fixed captions first,
 * then looks it up as an operator in Users, then as a department in Depts; a name found nowhere
 * gives zeros. incFinished() runs counts() before its own UPDATE, so that there is a row to
 * update. Nothing is cached between calls, and the current time comes from the clock given to the
 * constructor.
 */
#include "queuecounters.h"

#include "currentuser.h"
#include "dbcall_p.h"

namespace kv::maindata {

// Takes the first column of the first row, which suits a SELECT COUNT(*); a result with no row or
// no column counts as 0.
int QueueCounters::count(const QString &sql, const db::Params &params)
{
    auto rs = detail::query(m_connection, sql, params);
    return rs->eof() || rs->fieldCount() == 0 ? 0 : rs->value(0).toInt();
}

QueueCounts QueueCounters::counts(const QString &queueName, bool countOpen)
{
    QueueCounts counts;
    // Fills `counts` through the reference capture. The columns are read by alias, so a statement
    // passed here must name its sums SumStarted and SumFinished.
    auto sums = [&](const QString &sql, const db::Params &params) {
        auto rs = detail::query(m_connection, sql, params);
        if (!rs->eof()) {
            counts.started = rs->value(QStringLiteral("SumStarted")).toInt();
            counts.finished = rs->value(QStringLiteral("SumFinished")).toInt();
        }
    };
    if (queueName == QLatin1String("All Inquiries") || queueName == QLatin1String("--users--") ||
        queueName == QLatin1String("--departments--")) {
        if (countOpen)
            counts.open = count(QStringLiteral("SELECT COUNT(*) FROM Inquiry WHERE (Finished = 0)"));
        sums(QStringLiteral("SELECT SUM(Started) AS SumStarted, SUM(Finished) AS SumFinished FROM UserCounts"), {});
        return counts;
    }
    // Only reads: when the logged-in operator has no counter row, both numbers stay 0 and no row
    // is created, unlike the branch for an operator id below.
    if (queueName == QLatin1String("My Inquiries")) {
        auto rs = detail::query(m_connection, QStringLiteral("SELECT * FROM UserCounts WHERE OperId = :OperID"),
                                {{QStringLiteral(":OperID"), m_user.operId()}});
        if (!rs->eof()) {
            counts.started = rs->value(QStringLiteral("STARTED")).toInt();
            counts.finished = rs->value(QStringLiteral("FINISHED")).toInt();
        }
        return counts;
    }
    if (queueName == QLatin1String("Scheduled")) {
        if (countOpen)
            counts.open = count(QStringLiteral("SELECT COUNT(*) FROM Inquiry WHERE (Finished = 0) AND (NOT WhenSched IS NULL)"));
        return counts;
    }
    auto user = detail::query(m_connection, QStringLiteral("SELECT * FROM Users WHERE OperID = :OperID"),
                              {{QStringLiteral(":OperID"), queueName}});
    if (!user->eof()) {
        if (countOpen)
            counts.open = count(QStringLiteral("SELECT COUNT(*) FROM Inquiry WHERE (Finished = 0) AND (NOper = :NOper)"),
                                {{QStringLiteral(":NOper"), queueName}});
        auto rs = detail::query(m_connection, QStringLiteral("SELECT * FROM UserCounts WHERE OperID = :OperID"),
                                {{QStringLiteral(":OperID"), queueName}});
        if (!rs->eof()) {
            counts.started = rs->value(QStringLiteral("STARTED")).toInt();
            counts.finished = rs->value(QStringLiteral("FINISHED")).toInt();
        } else {
            // The new row matches the zeros already in `counts`. DEPT is copied from the Users row
            // so that the department sums include this operator, and LASTCLEARED is set to now so
            // that resetDaily() leaves the row alone until the next day.
            auto inserted = m_connection.insert(QStringLiteral("USERCOUNTS"), QStringLiteral("USERCOUNTS_ID"),
                                                {{QStringLiteral("OPERID"), queueName},
                                                 {QStringLiteral("STARTED"), 0},
                                                 {QStringLiteral("FINISHED"), 0},
                                                 {QStringLiteral("DEPT"), user->value(QStringLiteral("DEPTS_ID"))},
                                                 {QStringLiteral("LASTCLEARED"), m_clock()}});
            if (!inserted)
                throw kv::Exception(inserted.error());
        }
        return counts;
    }
    // The name is matched with DeptID, but UserCounts.Dept holds the DEPTS_ID key, so the
    // department row has to be read before the sums.
    auto dept = detail::query(m_connection, QStringLiteral("SELECT * FROM Depts WHERE DeptID = :DeptID"),
                              {{QStringLiteral(":DeptID"), queueName}});
    if (!dept->eof())
        sums(QStringLiteral("SELECT SUM(Started) AS SumStarted, SUM(Finished) AS SumFinished FROM UserCounts WHERE Dept = :Dept"),
             {{QStringLiteral(":Dept"), dept->value(QStringLiteral("DEPTS_ID"))}});
    return counts;
}

void QueueCounters::incFinished(const QString &operId)
{
    counts(operId, false); // creates the operator's row when missing
    // One statement adds the finish, so two workstations finishing at the same
    // moment both count.
    detail::execute(m_connection, QStringLiteral("UPDATE USERCOUNTS SET FINISHED = COALESCE(FINISHED, 0) + 1 WHERE OPERID = :oper"),
                    {{QStringLiteral(":oper"), operId}});
}

void QueueCounters::resetDaily()
{
    // One clock reading gives both parameters, so they cannot fall on different days. At 09:30
    // today :midnight is today 00:00: a row cleared yesterday at 17:00 is reset, one cleared today
    // at 08:00 is not, and a second run on the same day leaves the rows it reset as they are.
    const QDateTime at = m_clock();
    detail::execute(m_connection,
                    QStringLiteral("UPDATE UserCounts SET Finished = 0, Started = 0, LastCleared = :now WHERE :midnight > LastCleared"),
                    {{QStringLiteral(":now"), at}, {QStringLiteral(":midnight"), QDateTime(at.date(), QTime(0, 0))}});
}

} // namespace kv::maindata
