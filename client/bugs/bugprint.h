#pragma once
// The printout of the known-issue list: the rows the list shows, in its order
// (and grouping), one band per issue with its chosen notes below it, laid out
// by the band report engine; previewed or written as PDF by the caller.
#include "buglist.h"

#include <report/pagemodel.h>

#include <core/formatsettings.h>
#include <core/result.h>

#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::bugs {

// The choices of "Issue Report Options" (all off when it opens).
struct BugReportOptions {
    bool problemNotes = false;
    bool resolutionNotes = false;
    bool technicalNotes = false;
    bool releaseNotes = false;
    bool linkedInquiries = false; // the numbers of the inquiries linked to each issue
};

enum class BugReportGrouping { None, CategoryProduct, Column };

struct BugReportSetup {
    BugReportOptions options;
    QString title = QStringLiteral("Known Issues List"); // the saved-filter selector's text
    BugReportGrouping grouping = BugReportGrouping::None;
    QString groupColumn;     // BugReportGrouping::Column: a ViewBugs column
    QString quickFilterLine; // printed under the title when not empty
    QString userFilterLine;  // printed in the page footer when not empty
};

// `Including <status> issues where <field> contains "<text>"`.
QString quickFilterLine(const BugListFilter &filter);
// "Report includes records assigned to <operId> only".
QString userFilterLine(const QString &operId);

// Lays the rows out (each issue's notes and links read from the database).
[[nodiscard]] Result<report::PageModel> bugListReport(const std::shared_ptr<db::Connection> &connection, const QList<BugRow> &rows,
                                                      const BugReportSetup &setup, const FormatSettings &fs);

// The same written as a PDF file (temporary name, then renamed).
[[nodiscard]] Result<void> printBugListPdf(const std::shared_ptr<db::Connection> &connection, const QList<BugRow> &rows,
                                           const BugReportSetup &setup, const FormatSettings &fs, const QString &path);

} // namespace kv::bugs
