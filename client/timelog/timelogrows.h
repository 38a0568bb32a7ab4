#pragma once

// The rows of a time-log list as an item model: the texts the list's cells
// show, with the entry's key and kind by role. The list's owner fills it
// each time its rows change.

#include "timelogroles.h"

#include <itemmodels/rowtablemodel.h>

#include <functional>
#include <memory>
#include <vector>

namespace kv::data {
class ITIMELOG;
}

namespace kv::timelog {

struct TimeLogRow {
    QStringList cells;
    qint64 timeLogId = 0;
    bool systemEvent = false;
    bool billable = false;
};

class TimeLogRowsModel : public models::RowTableModel<TimeLogRow> {
    Q_OBJECT
public:
    explicit TimeLogRowsModel(QStringList headers, QObject *parent = nullptr);
    // One row per entry; `cell(row, column)` gives the text of a cell.
    void fill(const std::vector<std::shared_ptr<data::ITIMELOG>> &logs, const std::function<QString(int row, int column)> &cell);
    // Columns of amounts, aligned right.
    void setRightAligned(const QList<int> &columns) { m_right = columns; }

protected:
    QVariant cell(const TimeLogRow &row, int column, int role) const override;

private:
    QList<int> m_right;
};

} // namespace kv::timelog
