#pragma once

#include <Qt>

namespace kv::launchpad {

// The roles of the launch pad's models beyond Qt's own.
enum class LaunchItemRole {
    // The row's key (0 for a row not saved yet).
    Id = Qt::UserRole + 1,
    // True for an item offered on the inquiry window (TEMPID = 1).
    InquiryItem,
    // When the item was made.
    Created,
};

enum class LinkItemRole {
    // The link's parameters (not shown in the list).
    Parameters = Qt::UserRole + 1,
};

} // namespace kv::launchpad
