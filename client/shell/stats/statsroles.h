#pragma once

// The data roles of the statistics table (StatsModel), read by the bar cells.

#include <Qt>

namespace kv::stats::StatsRoles {

enum : int {
    Opened = Qt::UserRole + 1, // int
    Started,                   // int
    Finished,                  // int
    Maximum,                   // int: the largest count of all rows, the bars' scale (0: nothing to scale)
    Id,                        // QString: OPERID or DEPTS_ID
};

} // namespace kv::stats::StatsRoles
