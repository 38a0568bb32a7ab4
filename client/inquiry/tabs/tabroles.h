#pragma once

// The roles of the inquiry tab pages' lists (tasks, history), beside
// Qt::DisplayRole (the cell's text) and Qt::UserRole (the row's key).

#include <Qt>

namespace kv::inquiry {

enum TabListRole : int {
    RowKeyRole = Qt::UserRole,       // TASKS_ID or INQUIRY_ID
    SortKeyRole = Qt::UserRole + 1,  // what the column sorts by
    NormalTextRole = Qt::UserRole + 2, // the priority's colours as stored colour numbers (red in the low byte)
    NormalBackRole = Qt::UserRole + 3,
    HighTextRole = Qt::UserRole + 4,
    HighBackRole = Qt::UserRole + 5,
    FlagRole = Qt::UserRole + 6,     // a task's FLAG_ID
    CompleteRole = Qt::UserRole + 7, // a task's COMPLETE
};

} // namespace kv::inquiry
