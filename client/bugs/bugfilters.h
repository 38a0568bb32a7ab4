#pragma once
// The saved filters of the known-issue list (the set "BUGSFILT" shared by
// every user): the entries of the list's "Display:" selector, the condition
// a chosen filter adds to the list's statement, and the catalogue of fields
// the filter editor offers.
#include <filters/filterdata.h>

#include <core/formatsettings.h>
#include <db/sqldialect.h>

#include <QDateTime>
#include <QList>
#include <QString>

namespace kv::bugs {

QString bugFilterSet();

// Selector values besides the filters' ids.
inline constexpr int kAllIssuesEntry = -1;
inline constexpr int kEditFiltersEntry = -2;

struct FilterEntry {
    QString caption;
    int value = kAllIssuesEntry;
};
// "All Known Issues (no filtering)", one entry per saved filter in the set's
// order, and "Edit Filters ..." for a supervisor when filters can be edited.
QList<FilterEntry> filterSelectorEntries(const filters::TFilterData &data, bool supervisor, bool canEditFilters);
QString allIssuesCaption();

// The condition of the filter with that id (its date tags expanded for the
// engine at `now`); empty for "all issues", an unknown id or a filter
// without criteria.
QString bugFilterCondition(const filters::TFilterData &data, int filterId, db::SqlMode mode, const QDateTime &now,
                           const FormatSettings &fs);

// The field catalogue handed to the filter editor: one line per field,
// "<field>=<width>|<caption>|<second field>|<type>" and, for the pick-list
// fields, "|LOOKUP|value=caption,..." or "|DBPicklist|<query>".
QString bugFieldCatalogue();

} // namespace kv::bugs
