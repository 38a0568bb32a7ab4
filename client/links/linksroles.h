#pragma once

// The data roles of the links lists' item model (LinkRowsModel) beyond Qt's own.

#include <Qt>

namespace kv::links {

enum class LinkRowRole {
    // QDateTime: the link's date (invalid when it has none).
    Date = Qt::UserRole + 1,
    // False when the link's type is missing (it cannot be launched).
    HasType,
    // True on the cells and the header of the column the rows are sorted by.
    Sorted,
    // True when that sort runs descending (on the sorted column only).
    Descending,
};

} // namespace kv::links
