#pragma once
// "Print Inquiry" without widgets: the inquiries chosen by number, owner,
// department and priority, for the built-in inquiry printout
// (client/reports/reportsinternal.h). Every typed value reaches the statement
// as a bound parameter.
#include <core/result.h>
#include <db/connection.h>

#include <QString>

#include <memory>

namespace kv::bugs {

struct PrintInquiryChoice {
    QString inqNo;           // part of the number; set: the other choices do not count
    qint64 priorityId = 0;   // 0: any priority
    bool byAssignment = true; // "Filter by Assignment" (else "Filter by Department")
    QString assignment;      // the owner (a user or a department key)
    QString department;      // a department's DEPTID: its users' inquiries
    bool includeTimeLogs = true;
    bool includeLinks = false;
};

struct InquiryQuery {
    QString sql;
    db::Params params;
};

// The statement of the chosen inquiries (the columns of the inquiry printout:
// every inquiry column and PRIDESC, the priority's description), by number.
// NotFound "Department <x> not found" for an unknown department.
[[nodiscard]] Result<InquiryQuery> buildInquirySql(db::Connection &connection, const PrintInquiryChoice &choice);

} // namespace kv::bugs
