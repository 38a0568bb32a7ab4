#pragma once
// The roles of the billing-rate models (a mapped rate's code entries, the
// users whose default rate a rate is); one enum for the family.
#include <Qt>

namespace kv::config {

enum TimeTrackingRole : int {
    RateCodeDefaultRole = Qt::UserRole + 1, // bool: the entry is the table's default
    RateCodeRateRole,                       // QString: the entry's rate, fixed notation with two decimals
    RateUserIdRole,                         // qint64: USERS_ID of a "User Defaults" line
};

} // namespace kv::config
