#pragma once

#include <Qt>

namespace kv::picklist {

// The roles of the pick-list item model beyond Qt's own.
enum class PickListRole {
    // The item's LISTITEM key.
    Id = Qt::UserRole + 1,
    // The item's value, whatever the column.
    Value,
    // True on the list's default item.
    IsDefault,
    // True where the default mark is shown (the default item, while the
    // list shows its default).
    DefaultMark,
};

} // namespace kv::picklist
