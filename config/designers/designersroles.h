#pragma once

// The data roles of the designers' list models beyond Qt's own: the standard
// tabs offered for a new tab (TabChoiceListModel), the custom contact fields
// offered for the contact form (ContactFieldListModel) and the fields of a
// field view tab (ViewFieldListModel).

#include <Qt>

namespace kv::config {

enum class TabChoiceRole {
    // The tab's flag (1, 2, 4, 256, ... 65536).
    Flag = Qt::UserRole + 1,
};

enum class ContactFieldRole {
    // FIELD_NAME of the CONFLDS row, as stored.
    FieldName = Qt::UserRole + 1,
};

enum class ViewFieldRole {
    // FIELDMAP_ID of the row.
    FieldMapId = Qt::UserRole + 1,
    // MAP_POSITION as a number.
    Position,
    // The stored validation code (FIELDVALIDATOR), as stored.
    Validator,
    // CANMODIFY as a Boolean.
    CanModify,
    // True when the field is in use (its prompt is not empty).
    InUse,
};

} // namespace kv::config
