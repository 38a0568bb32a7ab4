#pragma once

#include <Qt>

namespace kv::authoring {

// The roles of the template manager's list model beyond Qt's own.
enum class DocumentListRole {
    // The document's key.
    Id = Qt::UserRole + 1,
    // The document's name (the Description column's text).
    Name,
};

} // namespace kv::authoring
