#pragma once

#include <Qt>

namespace kv::client {

// The roles of the contact windows' models beyond Qt's own.
enum class AltContactFieldRole {
    // The result field's id in the contact manager.
    FieldId = Qt::UserRole + 1,
    // True for the field read live from the contact manager.
    Live,
};

} // namespace kv::client
