#pragma once
// The known-issue window's Print: the issue as the window holds it (its
// values, notes and linked inquiries, saved or not) in the built-in single
// known-issue printout, printed without a preview.
#include "bugdetails.h"

#include <client/reports/reportsinternal.h>

#include <QList>

namespace kv::bugs {

struct KnownIssuePrintout {
    client::reports::RecordValues issue;
    // One row per linked inquiry, in the list's order, with the inquiry's
    // number, contact, company, description and status as stored now.
    QList<client::reports::RecordValues> linkedInquiries;
};

// NotFound when a linked inquiry is gone.
[[nodiscard]] Result<KnownIssuePrintout> knownIssuePrintout(const BugDetailsModel &model);

// Lays the printout out and hands it to `output` (not as a preview).
[[nodiscard]] Result<void> printKnownIssue(const BugDetailsModel &model, const client::reports::ReportOutput &output);

} // namespace kv::bugs
