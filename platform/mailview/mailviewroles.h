#pragma once

#include <Qt>

namespace kv::mailview {

// The roles of the message viewer's attachment list beyond Qt's own.
enum class AttachmentRole {
    // The size in bytes as a number (the Size column shows it as text).
    Size = Qt::UserRole + 1,
    // AttachmentRow::Source: a part of the message or the attachment store.
    Source,
};

} // namespace kv::mailview
