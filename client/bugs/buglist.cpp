/*
 * Builds the SELECT over ViewBugs, reads its rows inside a read-only scope and then narrows them
 * in memory. queryBugRows keys the values by upper-case column name, and the filter, the effort
 * total and the quick filter's column lookup rely on that spelling. filterBugRows puts the rows
 * through BugListFilter::passes and totals the effort of those kept, so rows already read can be
 * filtered again without a new query. The pane functions only format the resulting figures.
 */
#include "buglist.h"

#include <db/connection.h>
#include <db/recordset.h>

namespace kv::bugs {

QString bugListStatement(const QString &filterText)
{
    QString sql = QStringLiteral("SELECT * FROM ViewBugs");
    // Text made of blanks counts as no filter, since a WHERE with nothing after it would be a
    // syntax error.
    if (!filterText.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + filterText;
    return sql;
}

const QStringList &quickFilterFields()
{
    static const QStringList fields{QStringLiteral("Category"),    QStringLiteral("Completed by"), QStringLiteral("Completed Version"),
                                    QStringLiteral("Description"), QStringLiteral("ID"),           QStringLiteral("Logged by"),
                                    QStringLiteral("Logged Version"), QStringLiteral("Owner"),     QStringLiteral("Priority"),
                                    QStringLiteral("Product"),     QStringLiteral("Status")};
    return fields;
}

QString quickFilterColumn(const QString &caption)
{
    // Runs parallel to quickFilterFields(): position 5 is "Logged by" there and LOGBY here, so an
    // entry added to one list must go in the same place in the other.
    static const char *const columns[] = {"CATNAME", "FIXEDBY", "FIXEDVERSION", "DESCR",    "BUGNAME", "LOGBY",
                                          "LOGVERSION", "OWNER", "ESCDESC",      "PRODNAME", "STATUS"};
    const int i = quickFilterFields().indexOf(caption);
    return i < 0 ? QString() : QLatin1String(columns[i]);
}

QString issueTypeName(int type)
{
    static const char *const names[] = {"Bug", "Wish", "Enhancement", "Documentation", "Information", "Other"};
    return type >= 0 && type < kIssueTypeCount ? QLatin1String(names[type]) : QStringLiteral("Unknown");
}

QString flagName(int flag)
{
    static const char *const names[] = {"Red", "Yellow", "Green", "Blue", "Purple", "Grey", "White"};
    return flag >= 1 && flag <= 7 ? QLatin1String(names[flag - 1]) : QString();
}

void BugListFilter::applySettings(const BugSettings &settings)
{
    typeShown = settings.typeShown;
    // An unknown stored caption leaves the current field alone. quickFilterColumn would find no
    // column for it, and passes would then reject every row once the quick filter has a text.
    if (quickFilterFields().contains(settings.filterDefaultField))
        field = settings.filterDefaultField;
}

bool BugListFilter::passes(const BugRow &row) const
{
    bool isInt = false;
    const int type = row.value(QStringLiteral("ISSUETYPE")).toInt(&isInt);
    // A type that is not a number or lies outside the known range has no button to hide it, so the
    // row goes on to the other tests.
    if (isInt && type >= 0 && type < kIssueTypeCount && !typeShown[type])
        return false;
    if (myIssues) {
        const QString owner = row.value(QStringLiteral("OWNER")).toString();
        // The empty checks keep a blank user or department key from claiming the issues that have
        // no owner.
        const bool mine = (!operId.isEmpty() && owner.compare(operId, Qt::CaseInsensitive) == 0) ||
                          (!deptKey.isEmpty() && owner == deptKey);
        if (!mine)
            return false;
    }
    if (quickFilter) {
        const bool closed = !row.value(QStringLiteral("FIXEDBY")).toString().isEmpty();
        if (status == QLatin1String("Closed") && !closed)
            return false;
        if (status == QLatin1String("Open") && closed)
            return false;
        if (!text.isEmpty()) {
            const QString column = quickFilterColumn(field);
            if (column.isEmpty() || !row.value(column).toString().toUpper().contains(text.toUpper()))
                return false;
        }
    }
    return true;
}

Result<QList<BugRow>> queryBugRows(db::Connection &connection, const QString &filterText)
{
    db::ReadOnlyScope scope(connection);
    auto begun = scope.begin(120000);
    if (!begun)
        return begun.failure();
    auto rows = connection.queryReadOnly(bugListStatement(filterText));
    if (!rows)
        return rows.failure();
    QList<BugRow> out;
    db::RecordSet &r = **rows;
    const QStringList names = r.fieldNames();
    for (; !r.eof(); r.next()) {
        BugRow row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names[i].toUpper(), r.value(i));
        out << row;
    }
    // The scope is ended before the rows are handed out; if that fails, the rows already read are
    // dropped and the caller gets the error.
    auto ended = scope.end();
    if (!ended)
        return ended.failure();
    return out;
}

double remainingEffort(const BugRow &row)
{
    // FIXEDDATE decides here, whereas the Open and Closed status in passes goes by FIXEDBY. A
    // missing, null or empty date leaves the effort counted.
    const QVariant fixed = row.value(QStringLiteral("FIXEDDATE"));
    if (!fixed.isNull() && !fixed.toString().isEmpty())
        return 0;
    return row.value(QStringLiteral("EFFORT")).toDouble();
}

BugList filterBugRows(const QList<BugRow> &rows, const BugListFilter &filter)
{
    BugList list;
    // Counted before filtering. With open issues of 2 and 1.5 days and a fixed one of 3, all
    // passing, the total becomes 3.5.
    list.queried = int(rows.size());
    for (const BugRow &row : rows) {
        if (!filter.passes(row))
            continue;
        list.rows << row;
        list.effortRemaining += remainingEffort(row);
    }
    return list;
}

QString shownPaneText(int shown) { return QStringLiteral("%1 issues currently available").arg(shown); }

QString effortPaneText(double effort) { return QStringLiteral("%1 days total effort remaining").arg(effort, 0, 'f', 2); }

QString displayPaneText(int queried, const QString &display)
{
    // The display name goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("%1 issues in the \"%2\" display").arg(queried).arg(display);
}

} // namespace kv::bugs
