/*
 * Turns the user's choices into one SELECT and the values bound to it. Conditions and parameters
 * grow side by side, and the conditions are joined with AND behind the base statement at the end.
 * A typed number overrules the rest. The database is asked only when a department has to be
 * resolved into its users, and a failure there ends the build.
 */
#include "printinquiry.h"

#include <client/reports/reportsinternal.h>

#include <db/recordset.h>

#include <QStringList>

namespace kv::bugs {

Result<InquiryQuery> buildInquirySql(db::Connection &connection, const PrintInquiryChoice &choice)
{
    InquiryQuery q;
    QStringList conditions;
    const QString inqNo = choice.inqNo.trimmed();
    if (!inqNo.isEmpty()) {
        conditions << QStringLiteral("R.INQNO LIKE :inqno");
        // The wildcards belong to the bound value, not to the SQL: "12" is bound as "%12%" and so
        // finds 4123 too.
        q.params.append({QStringLiteral(":inqno"), QLatin1Char('%') + inqNo + QLatin1Char('%')});
    } else {
        const QString assignment = choice.assignment.trimmed();
        const QString department = choice.department.trimmed();
        if (choice.byAssignment && !assignment.isEmpty()) {
            conditions << QStringLiteral("R.NOPER = :noper");
            q.params.append({QStringLiteral(":noper"), assignment});
        } else if (!department.isEmpty()) {
            auto dept = connection.scalar(QStringLiteral("SELECT DEPTS_ID FROM DEPTS WHERE DEPTID = :d"), {{QStringLiteral(":d"), department}});
            if (!dept)
                return dept.failure();
            // A null scalar is read as an unknown department, which is an error rather than an
            // empty filter.
            if (dept->isNull())
                return makeError(ErrorKind::NotFound, QStringLiteral("Department ") + department + QStringLiteral(" not found"));
            auto users = connection.query(QStringLiteral("SELECT OPERID FROM USERS WHERE DEPTS_ID = :d ORDER BY OPERID"),
                                          {{QStringLiteral(":d"), dept->toLongLong()}});
            if (!users)
                return users.failure();
            QStringList owners;
            for (db::RecordSet &r = **users; !r.eof(); r.next()) {
                // Numbering by the current list size keeps name and value paired: two users give
                // "(R.NOPER = :u0 OR R.NOPER = :u1)".
                const QString name = QStringLiteral(":u%1").arg(owners.size());
                owners << QStringLiteral("R.NOPER = ") + name;
                q.params.append({name, r.value(0).toString()});
            }
            // A department without users narrows nothing.
            if (!owners.isEmpty())
                conditions << QLatin1Char('(') + owners.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        }
        if (choice.priorityId > 0) {
            conditions << QStringLiteral("R.PRIORITY_ID = :priority");
            q.params.append({QStringLiteral(":priority"), choice.priorityId});
        }
    }
    // The columns the built-in inquiry printout reads.
    q.sql = client::reports::TdmReportsInternal::defaultInquirySql();
    // With nothing chosen there is no WHERE, so the base statement keeps its full range.
    if (!conditions.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    q.sql += QStringLiteral(" ORDER BY R.INQNO");
    return q;
}

} // namespace kv::bugs
