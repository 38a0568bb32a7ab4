#pragma once

#include <Qt>

namespace kv::mykelvaro {

// The roles of My Kelvaro's item models (mykelvaromodels.h).
enum MyKelvaroRole {
    // The reminders list: the row's Reminders_Id.
    ReminderIdRole = Qt::UserRole + 1,
    // The user picker: the USERS_ID a node stands for (a department node
    // stands for its first user) and that user's name.
    PickUserIdRole,
    PickUserNameRole,
    // The user picker: true on a department node.
    PickDepartmentRole,
    // A dashboard section: true on a cell that opens its row when clicked
    // (the first column of a section whose rows open).
    SectionLinkRole,
};

} // namespace kv::mykelvaro
