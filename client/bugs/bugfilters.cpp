/*
 * Connects the known-issue list to the saved filters. The selector entries carry a filter's id or
 * a negative marker as their value, and the chosen value comes back to the condition function,
 * which turns it into text for the list's statement. Separately, a fixed table of fields is
 * written out as text lines for the filter editor.
 */
#include "bugfilters.h"

#include <filters/filtertext.h>

#include <QStringList>

namespace kv::bugs {

QString bugFilterSet() { return QStringLiteral("BUGSFILT"); }

QString allIssuesCaption() { return QStringLiteral("All Known Issues (no filtering)"); }

QList<FilterEntry> filterSelectorEntries(const filters::TFilterData &data, bool supervisor, bool canEditFilters)
{
    // The unfiltered entry always comes first, so the selector is not empty even without saved
    // filters.
    QList<FilterEntry> entries{{allIssuesCaption(), kAllIssuesEntry}};
    for (const filters::TFilterRow &row : data.Filters())
        entries.append({row.Filter.FilterName, row.FilterId});
    // Both conditions must hold: a supervisor gets no edit entry where filters cannot be edited.
    if (supervisor && canEditFilters)
        entries.append({QStringLiteral("Edit Filters ..."), kEditFiltersEntry});
    return entries;
}

QString bugFilterCondition(const filters::TFilterData &data, int filterId, db::SqlMode mode, const QDateTime &now,
                           const FormatSettings &fs)
{
    // Covers both selector markers, -1 and -2, as well as 0, so none of them is looked up as a
    // filter id.
    if (filterId <= 0)
        return QString();
    const filters::TFilterItem *filter = data.FilterById(filterId);
    return filter ? filters::FilterCondition(*filter, mode, now, fs) : QString();
}

QString bugFieldCatalogue()
{
    // An entry without a value list has a null pointer in the last place, and its line then ends
    // after the type.
    static const struct {
        const char *field;
        int width;
        const char *caption;
        const char *second;
        int type;
        const char *values;
    } fields[] = {
        {"BUGNAME", 25, "Issue #", "BUGNAME", 1, nullptr},
        {"CATNAME", 25, "Category", "CATNAME", 1, nullptr},
        {"DESCR", 80, "Description", "DESCR", 1, nullptr},
        {"ESTCOMP", 8, "Est. Complete", "ESTCOMP", 11, nullptr},
        {"FIXEDBY", 8, "Fixed By", "FIXEDBY", 1, nullptr},
        {"FIXEDDATE", 8, "Fixed Date", "FIXEDDATE", 11, nullptr},
        {"FIXEDVERSION", 30, "Fixed Version", "FIXEDVERSION", 1, nullptr},
        {"ISSUENOTE", 255, "Issue Notes", "BUGNAME", 16, nullptr},
        {"ISSUETYPE", 8, "Issue Type", "ISSUETYPE", 3,
         "LOOKUP|0=Bugs/Defects,1=Wish Items,2=Enhancements,3=Documentation,4=Information,5=Other/Unknown"},
        {"USERFLAG", 8, "User Flag", "USERGLAG", 3, "LOOKUP|0=None,1=Red,2=Yellow,3=Green,4=Blue,5=Purple,6=Gray,7=White"},
        {"LOGBY", 8, "Created By", "LOGBY", 1, nullptr},
        {"LOGDATE", 8, "Created On", "LOGDATE", 11, nullptr},
        {"LOGVERSION", 30, "Created Version", "LOGVERSION", 1, nullptr},
        {"OWNER", 8, "Owner", "OWNER", 1, nullptr},
        {"ESCDESC", 12, "Priority", "ESCDESC", 1, "DBPicklist|Select ESCDESC, IMPORTANCE from PRIORITY order by Importance"},
        {"PRODNAME", 25, "Product", "PRODNAME", 1, nullptr},
        {"RELEASENOTES", 255, "Release Notes", "BUGNAME", 16, nullptr},
        {"RESOLUTION", 255, "Resolution Notes", "BUGNAME", 16, nullptr},
        {"STATUS", 10, "Status", "STATUS", 1, nullptr},
        {"TECHNOTES", 255, "Technical NOtes", "BUGNAME", 16, nullptr},
    };
    QStringList lines;
    for (const auto &f : fields) {
        // The first entry gives "BUGNAME=25|Issue #|BUGNAME|1". Caption and second field are
        // filled in by one call, so a percent sign in the caption could not be taken for the next
        // placeholder.
        QString line = QStringLiteral("%1=%2|%3|%4|%5")
                           .arg(QLatin1String(f.field))
                           .arg(f.width)
                           .arg(QLatin1String(f.caption), QLatin1String(f.second))
                           .arg(f.type);
        // The value text already contains its own separator after LOOKUP or DBPicklist, so one
        // more bar in front is enough.
        if (f.values)
            line += QLatin1Char('|') + QLatin1String(f.values);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kv::bugs
