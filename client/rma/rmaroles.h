#pragma once

// The data roles of the RMA item models beyond Qt's own: the RMA list's grid
// (RmaListGridModel) and the inquiry's RMA tab (RmaTabGridModel).

#include <Qt>

namespace kv::rma {

enum class RmaGridRole {
    // True on the cells and the header of the column the rows are sorted by.
    Sorted = Qt::UserRole + 1,
    // True when that sort runs descending (on the sorted column only).
    Descending,
    // RMA_ID of the row's return; -1 when the row has none.
    RmaId,
};

} // namespace kv::rma
