/*
 * Table model that counts opened, started and finished inquiries for each user or department over
 * a range of days. load() runs the queries, replaces the rows, finds the largest count for scaling
 * the bars and sorts. Changing the dates only stores them, so load() must be called again before
 * the counts match the new range. The captions and the report text are built from the current
 * dates, not from the dates of the last load.
 */
#include "statsmodel.h"

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>

#include <algorithm>
#include <cmath>

namespace kv::stats {

StatsModel::StatsModel(std::shared_ptr<db::Connection> connection, std::function<QDateTime()> clock, FormatSettings formats,
                       QObject *parent)
    : QAbstractTableModel(parent), m_connection(std::move(connection)), m_clock(std::move(clock)), m_formats(std::move(formats))
{
    // The range starts as the single current day; no rows exist until load() is called.
    m_from = m_to = now().date();
}

// A table has no child rows, so any valid parent gets 0, as Qt expects of a flat model.
int StatsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int StatsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant StatsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const StatsRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return r.name;
        case GraphColumn: return QStringLiteral(" ");
        case OpenedColumn: return QString::number(r.opened);
        case StartedColumn: return QString::number(r.started);
        case FinishedColumn: return QString::number(r.finished);
        }
        return QVariant();
    case Qt::TextAlignmentRole: return index.column() == NameColumn ? QVariant() : QVariant(int(Qt::AlignCenter));
    // These roles ignore the column, so whoever paints the graph cell can get the three counts and
    // the maximum from that one index.
    case StatsRoles::Opened: return r.opened;
    case StatsRoles::Started: return r.started;
    case StatsRoles::Finished: return r.finished;
    case StatsRoles::Maximum: return m_maximum;
    case StatsRoles::Id: return r.id;
    }
    return QVariant();
}

QVariant StatsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return section == NameColumn ? QVariant() : QVariant(int(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn: return userDeptCaption();
    case GraphColumn: return QStringLiteral("Graph");
    case OpenedColumn: return QStringLiteral("Opened");
    case StartedColumn: return QStringLiteral("Started");
    case FinishedColumn: return QStringLiteral("Finished");
    }
    return QVariant();
}

// Returns true only if the range changed. A start after the end swaps the two: with 1 to 10 May,
// setting the start to 20 May gives 10 to 20 May.
bool StatsModel::setFromDate(const QDate &date)
{
    if (!date.isValid() || date == m_from)
        return false;
    m_from = date;
    if (m_to.isValid() && m_from > m_to)
        std::swap(m_from, m_to);
    return true;
}

// Mirrors setFromDate(): with 10 to 20 May, setting the end to 3 May gives 3 to 10 May.
bool StatsModel::setToDate(const QDate &date)
{
    if (!date.isValid() || date == m_to)
        return false;
    m_to = date;
    if (m_from.isValid() && m_to < m_from)
        std::swap(m_from, m_to);
    return true;
}

// Unlike the two single setters this stores invalid dates as well and does not report a change;
// the order is put right only when both dates are valid.
void StatsModel::setDates(const QDate &from, const QDate &to)
{
    m_from = from;
    m_to = to;
    if (m_from.isValid() && m_to.isValid() && m_from > m_to)
        std::swap(m_from, m_to);
}

// extraCondition is appended as SQL text, so it must begin with a blank and AND, and it must name
// :depts exactly when deptsId is valid. The opened count has no date limit: it shows what is
// unfinished now, whatever range is chosen. Throws when the query fails.
QList<StatsRow> StatsModel::users(const QString &extraCondition, const QVariant &deptsId) const
{
    // Column names are fixed here; the dates and the department are bound.
    const QString sql = QStringLiteral(
        "SELECT USERS.OPNAME, USERS.OPERID, "
        "(SELECT COUNT(*) FROM INQUIRY WHERE INQUIRY.SOPER = USERS.OPERID AND SDATE >= :from1 AND SDATE < :to1) AS STARTED, "
        "(SELECT COUNT(*) FROM INQUIRY WHERE INQUIRY.LOPER = USERS.OPERID AND INQUIRY.FINISHED <> 0 AND LDATE >= :from2 AND LDATE < :to2) "
        "AS FINISHED, "
        "(SELECT COUNT(*) FROM INQUIRY WHERE INQUIRY.NOPER = USERS.OPERID AND INQUIRY.FINISHED = 0) AS OPENED "
        "FROM USERS WHERE USERACTIVE <> 0 AND OPERID IS NOT NULL")
                        + extraCondition;
    const QDateTime from = m_from.startOfDay();
    // The end is exclusive and lies one day later, so times during the last day count: 1 to 3 May
    // becomes from 1 May 00:00 to before 4 May 00:00.
    const QDateTime to = m_to.addDays(1).startOfDay();
    db::Params params{{QStringLiteral(":from1"), from}, {QStringLiteral(":to1"), to}, {QStringLiteral(":from2"), from},
                      {QStringLiteral(":to2"), to}};
    if (deptsId.isValid())
        params.append({QStringLiteral(":depts"), deptsId});
    auto rows = m_connection->query(sql, params);
    if (!rows)
        throw Exception(rows.error());
    QList<StatsRow> result;
    // The query returns started, finished, opened, while the row takes opened first; hence index 4
    // comes before 2 and 3.
    for (auto &r = *rows.value(); !r.eof(); r.next())
        result.append({r.value(0).toString().left(40), r.value(1).toString().left(12), r.value(4).toInt(), r.value(2).toInt(),
                       r.value(3).toInt()});
    return result;
}

// All queries run before the model is reset, so an exception leaves the old rows, mode and maximum
// in place. Department mode needs one query for the list and two more per department, so 4
// departments take 9.
void StatsModel::load(StatsMode mode)
{
    QList<StatsRow> rows;
    if (mode == StatsMode::Users) {
        rows = users(QString(), QVariant());
    } else {
        auto depts = m_connection->query(QStringLiteral("SELECT DEPTS_ID, DEPTID, DEPTNAME FROM DEPTS ORDER BY DEPTS_ID"));
        if (!depts)
            throw Exception(depts.error());
        for (auto &d = *depts.value(); !d.eof(); d.next()) {
            // DEPTS_ID identifies the row and selects the department's users; DEPTID is what NOPER
            // holds for inquiries assigned to the department.
            StatsRow row{d.value(2).toString().left(40), d.value(0).toString().left(12), 0, 0, 0};
            // Inquiries assigned to the department itself count as opened too.
            auto own = m_connection->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE INQUIRY.NOPER = :dept AND INQUIRY.FINISHED = 0"),
                                            {{QStringLiteral(":dept"), d.value(1).toString()}});
            if (!own)
                throw Exception(own.error());
            row.opened = own->toInt();
            // A department with 2 open inquiries of its own and two users with 3 and 4 shows 9
            // opened.
            for (const StatsRow &u : users(QStringLiteral(" AND DEPTS_ID = :depts"), d.value(0))) {
                row.opened += u.opened;
                row.started += u.started;
                row.finished += u.finished;
            }
            rows.append(row);
        }
    }
    beginResetModel();
    m_mode = mode;
    m_rows = rows;
    // One maximum over all three counts gives every bar the same scale: rows with 5, 2, 9 and 3,
    // 7, 1 yield 9.
    m_maximum = 0;
    for (const StatsRow &r : m_rows)
        m_maximum = std::max({m_maximum, r.opened, r.started, r.finished});
    // Sorting inside the reset keeps the user's chosen column and direction across a reload.
    sortRows();
    endResetModel();
    // The first heading comes from userDeptCaption(), so views are told to read it again after a
    // load.
    Q_EMIT headerDataChanged(Qt::Horizontal, NameColumn, NameColumn);
}

void StatsModel::headerClick(int column)
{
    if (column == GraphColumn || column < 0 || column >= ColumnCount)
        return;
    // A second click on the same column reverses the direction; a new column starts ascending.
    if (column == m_sortColumn)
        sort(column, m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        sort(column, Qt::AscendingOrder);
}

void StatsModel::sort(int column, Qt::SortOrder order)
{
    if (column == GraphColumn || column < 0 || column >= ColumnCount)
        return;
    // Stored first, because sortRows() reads the column and direction from these members, and so
    // does the next load().
    m_sortColumn = column;
    m_sortOrder = order;
    Q_EMIT layoutAboutToBeChanged();
    sortRows();
    Q_EMIT layoutChanged();
}

// Equal counts are ordered by name, ignoring case. Descending flips the whole comparison, names
// included: A with 5, B with 5 and C with 7 come out as C, B, A.
void StatsModel::sortRows()
{
    auto value = [this](const StatsRow &r) {
        switch (m_sortColumn) {
        case OpenedColumn: return r.opened;
        case StartedColumn: return r.started;
        case FinishedColumn: return r.finished;
        default: return 0;
        }
    };
    auto compare = [&](const StatsRow &a, const StatsRow &b) {
        if (m_sortColumn != NameColumn) {
            const int va = value(a), vb = value(b);
            if (va != vb)
                return va < vb ? -1 : 1;
        }
        return a.name.compare(b.name, Qt::CaseInsensitive);
    };
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const StatsRow &a, const StatsRow &b) {
        const int c = compare(a, b);
        // Both tests are strict, because std::stable_sort requires that equal rows compare false
        // in either direction.
        return descending ? c > 0 : c < 0;
    });
}

QString StatsModel::dateText(const QDate &d) const
{
    if (d == now().date())
        return QStringLiteral("Today");
    return m_formats.formatDateTime(m_formats.shortDateFormat, d.startOfDay());
}

QString StatsModel::startedCaption() const
{
    // The texts are compared, so a range of one day gives the short caption, with "Today" when
    // that day is the current one.
    const QString from = dateText(m_from), to = dateText(m_to);
    return from == to ? QStringLiteral("Inquiries started ") + from
                      : QStringLiteral("Inquiries started on or between ") + from + QStringLiteral(" to ") + to;
}

QString StatsModel::finishedCaption() const
{
    const QString from = dateText(m_from), to = dateText(m_to);
    return from == to ? QStringLiteral("Inquiries finished ") + from
                      : QStringLiteral("Inquiries finished on or between ") + from + QStringLiteral(" to ") + to;
}

QString StatsModel::reportRangeText() const
{
    // The clock is read once, so the date and the time in the text belong to the same moment.
    const QDateTime n = now();
    // A range ending today also names the current time, since that day is not over yet; earlier
    // end days show the date alone.
    const QString x = m_to == n.date() ? m_formats.formatDateTime(m_formats.shortDateFormat, n) + QStringLiteral(" up until ")
                                             + m_formats.formatDateTime(m_formats.longTimeFormat, n)
                                       : m_formats.formatDateTime(m_formats.shortDateFormat, m_to.startOfDay());
    if (m_from == m_to)
        return QStringLiteral("Report for ") + x;
    return QStringLiteral("Report from ") + m_formats.formatDateTime(m_formats.shortDateFormat, m_from.startOfDay()) + QStringLiteral(" to ")
           + x;
}

int StatsModel::barWidth(int value, int maximum, int width)
{
    // Returns a stub of 3 for a zero count and also avoids dividing by a zero maximum.
    if (value <= 0 || maximum <= 0)
        return 3;
    // Divided as double, since integer division would give 0 for any value below the maximum: 5 of
    // 20 at width 120 gives 30.
    return int(std::lround(double(value) / double(maximum) * width));
}

} // namespace kv::stats
