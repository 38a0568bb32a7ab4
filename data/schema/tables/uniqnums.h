#pragma once

// The counters of UNIQNUMS from which display numbers are drawn, and the
// database step of drawing one. Drawing is serialised between workstations by
// a lock file that the caller holds around drawNumber; the database does not
// serialise it.

#include <schema/builtins.h>

#include <core/result.h>

#include <QString>

namespace kv::db {
class Connection;
}

namespace kv::tables {

using kv::schema::Counter;
using kv::schema::counters;
using kv::schema::kHotTipNumber;
using kv::schema::kInquiryNumber;
using kv::schema::kKnownIssueNumber;
using kv::schema::kReturnNumber;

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
