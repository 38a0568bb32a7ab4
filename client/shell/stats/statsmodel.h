#pragma once

// "Today's Inquiry Statistics" without its window: per active operator (or
// per department: its operators' sums plus the inquiries assigned to the
// department itself) the inquiries held open now and those started and
// finished from the From day to the end of the To day. Columns: name,
// graph, opened, started, finished; sorting by any column but the graph,
// equal values ordered by name. The dates are bound parameters.

#include "statsroles.h"

#include <core/formatsettings.h>

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::stats {

struct StatsRow {
    QString name; // OPNAME or DEPTNAME, at most 40 characters
    QString id;   // OPERID or DEPTS_ID, at most 12 characters
    int opened = 0;
    int started = 0;
    int finished = 0;
};

enum class StatsMode { Users, Departments };

class StatsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, GraphColumn = 1, OpenedColumn = 2, StartedColumn = 3, FinishedColumn = 4, ColumnCount = 5 };

    StatsModel(std::shared_ptr<db::Connection> connection, std::function<QDateTime()> clock, FormatSettings formats,
               QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QDate fromDate() const { return m_from; }
    QDate toDate() const { return m_to; }
    // Sets a date; a From after the To (or a To before the From) swaps the
    // two. Returns whether the dates changed (the caller then reloads).
    bool setFromDate(const QDate &date);
    bool setToDate(const QDate &date);
    void setDates(const QDate &from, const QDate &to);

    StatsMode mode() const { return m_mode; }
    // Loads the rows of `mode` for the current dates, sorted as before.
    // Database errors raise.
    void load(StatsMode mode);

    const QList<StatsRow> &rows() const { return m_rows; }
    int maximum() const { return m_maximum; }

    // Sorting as the header clicks it: the graph column does nothing, the
    // sort column reverses, another column sorts ascending.
    void headerClick(int column);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The legend's texts for the started and finished bars.
    QString startedCaption() const;
    QString finishedCaption() const;
    // The report's "FromDate" line.
    QString reportRangeText() const;
    QString userDeptCaption() const { return m_mode == StatsMode::Users ? QStringLiteral("User") : QStringLiteral("Department"); }

    // The width of a bar of `value` in a cell `width` pixels wide (three
    // pixels for 0; with no maximum, no width beyond that).
    static int barWidth(int value, int maximum, int width);

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    QString dateText(const QDate &d) const;
    QList<StatsRow> users(const QString &extraCondition, const QVariant &deptsId) const;
    void sortRows();

    std::shared_ptr<db::Connection> m_connection;
    std::function<QDateTime()> m_clock;
    FormatSettings m_formats;
    QDate m_from;
    QDate m_to;
    StatsMode m_mode = StatsMode::Users;
    QList<StatsRow> m_rows;
    int m_maximum = 0;
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace kv::stats
