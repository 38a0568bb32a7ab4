#pragma once

#include <Qt>

namespace kv::mail {

// The roles of the composer's item models (composemodels.h).
enum ComposeRole {
    // The template and signature picker: the document's group and its place
    // in the group (-1 on a group node).
    PickerGroupRole = Qt::UserRole + 1,
    PickerDocumentRole,
};

} // namespace kv::mail
