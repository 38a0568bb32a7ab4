/*
 * Gathers what the known-issue window holds into plain records and passes them to the built-in
 * report. The issue comes from the model in layers, with later layers replacing earlier ones,
 * while the linked inquiries are read from the database again. Gathering finishes before the
 * report object is created, so a failure there prints nothing.
 */
#include "bugdetailsprint.h"

#include <db/recordset.h>

namespace kv::bugs {

Result<KnownIssuePrintout> knownIssuePrintout(const BugDetailsModel &model)
{
    KnownIssuePrintout out;
    // The stored row, then the window's values and notes over it.
    const BugRow &bug = model.bug();
    // Keys are upper-cased in each layer so that an edited value replaces the stored one instead
    // of standing beside it under another spelling.
    for (auto it = bug.cbegin(); it != bug.cend(); ++it)
        out.issue.insert(it.key().toUpper(), it.value());
    const QVariantMap values = model.values().columns();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.issue.insert(it.key().toUpper(), it.value());
    for (const NoteField &f : noteFields())
        out.issue.insert(QString::fromLatin1(f.column).toUpper(), model.note(QLatin1String(f.column)));
    // Set after the edited values, so the issue number is the one from the loaded row whatever
    // those values contain.
    out.issue.insert(QStringLiteral("BUGNAME"), model.bugName());
    // A new issue has no key before it is saved, so none is added here.
    if (model.bugsId() > 0)
        out.issue.insert(QStringLiteral("BUGS_ID"), model.bugsId());

    db::Connection &connection = *model.context().connection;
    for (const LinkedInquiry &link : model.links()) {
        auto rs = connection.query(
            QStringLiteral("SELECT INQUIRY_ID, INQNO, CONNAME, CONCOM, DESCR, STATUS FROM INQUIRY WHERE INQUIRY_ID = :id"),
            {{QStringLiteral(":id"), link.inquiryId}});
        if (!rs)
            return rs.failure();
        db::RecordSet &r = **rs;
        if (r.eof())
            return makeError(ErrorKind::NotFound, QStringLiteral("Inquiry %1 not found").arg(link.inqNo));
        client::reports::RecordValues row;
        for (int i = 0; i < r.fieldCount(); ++i)
            row.insert(r.fieldName(i).toUpper(), r.value(i));
        out.linkedInquiries << row;
    }
    return out;
}

Result<void> printKnownIssue(const BugDetailsModel &model, const client::reports::ReportOutput &output)
{
    auto printout = knownIssuePrintout(model);
    if (!printout)
        return printout.failure();
    client::reports::TdmReportsInternal reports(model.context().connection, model.context().formats);
    reports.setNow(model.context().now());
    reports.setOutput(output);
    return reports.PrintKnownIssue(printout->issue, printout->linkedInquiries);
}

} // namespace kv::bugs
