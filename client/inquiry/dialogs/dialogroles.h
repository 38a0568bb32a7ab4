#pragma once

// The data roles of the inquiry dialogs' item models beyond Qt's own.

#include <Qt>

namespace kv::inquiry {

// The search window's hit list (SearchModel).
namespace SearchRoles {
enum : int {
    Kind = Qt::UserRole + 1, // int: SearchKind
    Key,                     // int: INQUIRY_ID, HOTTIPS_ID or BUGS_ID
    Date,                    // QDateTime: LDATE of an inquiry; invalid for tips and known issues
};
} // namespace SearchRoles

// The "Find Inquiry" result grid (LookupResultsModel).
enum class LookupResultRole {
    // INQUIRY_ID of the row as decimal text.
    InquiryId = Qt::UserRole + 1,
    // The cell's stored value (a date as a date, FINISHED as its number).
    Value,
};

// The "Refer to" tree (ReferTreeModel).
enum class ReferTreeRole {
    // ReferNode::Kind: a user or a department.
    Kind = Qt::UserRole + 1,
    // True while the user (or one of the department's shown users) is on line.
    Online,
    // OPERID or DEPTID: the new owner.
    Id,
    // The department's index in the model's departments.
    Department,
    // The user's index in the department; -1 on the department itself.
    User,
};

} // namespace kv::inquiry
