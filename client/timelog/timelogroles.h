#pragma once
// The roles of the time-log lists (the time-log tab, the billing tab and the
// time-log browser); one enum for the family.
#include <Qt>

namespace kv::timelog {

enum TimeLogRole : int {
    TimeLogIdRole = Qt::UserRole + 1, // qint64: TIMELOG_ID of the row's entry (negative: not saved yet)
    SystemEventRole,                  // bool: a system event (LOGTYPE set), not work
    BillableRole,                     // bool: BILLABLE of the entry
};

} // namespace kv::timelog
