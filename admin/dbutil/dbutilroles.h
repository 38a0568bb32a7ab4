#pragma once

#include <Qt>

namespace kv::dbutil {

// The roles of the database tools' models beyond Qt's own.
enum class UniqueNumberRole {
    // The counter's table name, whatever the column.
    Table = Qt::UserRole + 1,
    // The next number as a number (the display is its text).
    Next,
};

} // namespace kv::dbutil
