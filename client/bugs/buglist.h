#pragma once
// The known-issue list: its statement over ViewBugs with the WHERE text of a
// saved filter, the row filter of the window's buttons (issue types, "My
// Issues", the quick filter) and the remaining effort of the rows shown.
#include "bugsettings.h"

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::db {
class Connection;
}

namespace kv::bugs {

// The list's rows as read: every ViewBugs column under its upper-case name.
using BugRow = QVariantMap;

// The statement of the list; the WHERE text is appended when not empty.
QString bugListStatement(const QString &filterText);

// The quick filter's search fields, in list order, and the column each reads
// (empty for a caption the list does not offer).
const QStringList &quickFilterFields();
QString quickFilterColumn(const QString &caption);

// The caption of an issue type 0..5 and of a flag 1..7.
QString issueTypeName(int type);
QString flagName(int flag);

struct BugListFilter {
    std::array<bool, kIssueTypeCount> typeShown{true, true, true, true, true, true};
    bool myIssues = false;
    QString operId;   // the user "My Issues" compares OWNER with (ignoring case)
    QString deptKey;  // the user's department key as text; an owner equal to it also counts
    bool quickFilter = false;
    QString status = QStringLiteral("All"); // "All", "Open" (no FIXEDBY) or "Closed"
    QString field = QStringLiteral("Description");
    QString text;

    // The type buttons from the stored options.
    void applySettings(const BugSettings &settings);
    bool passes(const BugRow &row) const;
};

struct BugList {
    QList<BugRow> rows; // the rows that pass the filter, in query order
    int queried = 0;    // the rows the statement returned
    double effortRemaining = 0; // EFFORT of the shown rows without FIXEDDATE
};

// Runs the statement (a saved filter's text comes from outside: it runs as one
// SELECT in the connection's read-only scope) and filters its rows.
[[nodiscard]] Result<QList<BugRow>> queryBugRows(db::Connection &connection, const QString &filterText);
BugList filterBugRows(const QList<BugRow> &rows, const BugListFilter &filter);

// The effort an issue counts with: 0 once fixed, else its EFFORT.
double remainingEffort(const BugRow &row);

// The status panes' texts.
QString shownPaneText(int shown);
QString effortPaneText(double effort);
QString displayPaneText(int queried, const QString &display);

} // namespace kv::bugs
