#pragma once

// The counters of UNIQNUMS from which display numbers are drawn, and the
// database step of drawing one. Drawing is serialised between workstations by
// a lock file that the caller holds around drawNumber; the database does not
// serialise it.

#include <core/result.h>

#include <QString>

#include <span>

namespace kv::db {
class Connection;
}

namespace kv::tables {

struct Counter {
    const char *tableName; // TABLE_NAME: the counter's name; rows are found by it alone
    const char *fieldName; // FIELDNAME: written only when the row is created
    bool createMissing;    // a missing row is created (and 1 handed out) instead of failing
};

inline constexpr Counter kInquiryNumber{"inquiry", "inqno", false};
inline constexpr Counter kKnownIssueNumber{"BUGS", "BUGID", false};
inline constexpr Counter kReturnNumber{"RMA", "RMA_ID", false};
inline constexpr Counter kHotTipNumber{"HOTTIPS", "TIPID", true};

// The counters of the system, as a new database creates them.
std::span<const Counter> counters();

// Draws the next number: NEXTNUM + 1, which is stored back, so NEXTNUM always
// holds the last number handed out. A missing row fails with "Cannot Locate
// Unique Number record" unless `createMissing`, which inserts the row with
// NEXTNUM 1 and returns 1.
Result<int> drawNumber(db::Connection &connection, const QString &tableName, const QString &fieldName,
                       bool createMissing);
inline Result<int> drawNumber(db::Connection &connection, const Counter &counter)
{
    return drawNumber(connection, QLatin1String(counter.tableName), QLatin1String(counter.fieldName),
                      counter.createMissing);
}

} // namespace kv::tables
