#pragma once

// The data roles of the search window's hit list (SearchModel).

#include <Qt>

namespace kv::inquiry::SearchRoles {

enum : int {
    Kind = Qt::UserRole + 1, // int: SearchKind
    Key,                     // int: INQUIRY_ID, HOTTIPS_ID or BUGS_ID
    Date,                    // QDateTime: LDATE of an inquiry; invalid for tips and known issues
};

} // namespace kv::inquiry::SearchRoles
