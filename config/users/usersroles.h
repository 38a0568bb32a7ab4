#pragma once

#include <Qt>

namespace kv::config {

// The roles of the users pages' models beyond Qt's own.
enum class UsersDeptsRole {
    // TUsersDeptsMain::Kind of the row.
    Kind = Qt::UserRole + 1,
    // The row's key in its table (-1 on groups without one).
    Id,
    // The department id or user id the row stands for.
    Code,
    // False for a disabled user (shown greyed).
    Enabled,
    // True on departments and the template and sales groups (shown bold).
    IsGroup,
};

enum class RightsTreeRole {
    // The SEC_ column the right stands for; empty on a pure group.
    Column = Qt::UserRole + 1,
    // The node's depth, 0 at the top.
    Level,
};

} // namespace kv::config
