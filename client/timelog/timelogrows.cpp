/*
 * Copies time-log entries into plain rows for a list. fill takes the texts from the owner's
 * callback and reads key and flags from the record; cell then answers from that copy, so a later
 * change to a record shows only after another fill.
 */
#include "timelogrows.h"

#include <tables/kelvarodminterfaces.h>

namespace kv::timelog {

TimeLogRowsModel::TimeLogRowsModel(QStringList headers, QObject *parent) : RowTableModel(std::move(headers), parent) {}

void TimeLogRowsModel::fill(const std::vector<std::shared_ptr<data::ITIMELOG>> &logs,
                            const std::function<QString(int row, int column)> &cell)
{
    QList<TimeLogRow> rows;
    rows.reserve(qsizetype(logs.size()));
    const int columns = int(headers().size());
    // The row number passed to the callback is the index in logs, so the callback must count rows
    // in the same order.
    for (int r = 0; r < int(logs.size()); ++r) {
        auto &log = *logs[size_t(r)];
        TimeLogRow row;
        for (int c = 0; c < columns; ++c)
            row.cells << cell(r, c);
        row.timeLogId = log.TIMELOG_ID().AsInteger();
        row.systemEvent = !log.LOGTYPE().AsString().isEmpty();
        row.billable = log.BILLABLE().AsBoolean();
        rows << row;
    }
    setRows(rows);
}

QVariant TimeLogRowsModel::cell(const TimeLogRow &row, int column, int role) const
{
    switch (role) {
    // value() gives an empty text for a column beyond the stored ones.
    case Qt::DisplayRole: return row.cells.value(column);
    case Qt::TextAlignmentRole: return m_right.contains(column) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case TimeLogIdRole: return row.timeLogId;
    case SystemEventRole: return row.systemEvent;
    case BillableRole: return row.billable;
    default: return {};
    }
}

} // namespace kv::timelog
