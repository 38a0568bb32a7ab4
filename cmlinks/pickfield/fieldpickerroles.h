#pragma once

// The data roles of the field picker's list model (FieldPickerListModel)
// beyond Qt's own.

#include <Qt>

namespace kv::cmlinks {

enum class FieldPickerRole {
    // The field's prompt.
    Prompt = Qt::UserRole + 1,
    // The field's name.
    FieldName,
    // The table (or the link's table path) the field belongs to.
    TableName,
    // "table.field", as the picker answers it.
    SelectedField,
};

} // namespace kv::cmlinks
