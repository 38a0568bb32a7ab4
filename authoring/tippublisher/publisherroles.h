#pragma once

#include <Qt>

namespace kv::tippublisher {

// The roles of the publisher's models beyond Qt's own.
enum class TipListRole {
    // The tip's TIPID, whatever the column.
    TipId = Qt::UserRole + 1,
    // What the column sorts by: the shown text of Tip ID, Description and
    // Product; the start date and the hits as values.
    SortKey,
};

enum class TipAttachmentRole {
    // The attachment's path (what a double-click opens).
    FilePath = Qt::UserRole + 1,
};

enum class PublishTreeRole {
    // True on a tip, false on one of its attachments.
    IsTip = Qt::UserRole + 1,
};

} // namespace kv::tippublisher
