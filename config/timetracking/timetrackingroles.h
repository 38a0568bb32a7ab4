#pragma once
// The roles of the billing-rate models (a mapped rate's code entries); one
// enum for the family.
#include <Qt>

namespace kv::config {

enum TimeTrackingRole : int {
    RateCodeDefaultRole = Qt::UserRole + 1, // bool: the entry is the table's default
    RateCodeRateRole,                       // QString: the entry's rate, fixed notation with two decimals
};

} // namespace kv::config
