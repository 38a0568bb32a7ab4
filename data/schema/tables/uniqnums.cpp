/*
 * Draws a display number by reading a counter row, adding one and storing the result. Read and
 * update are separate statements, so the caller's lock must span the whole call: two callers that
 * both read 41 would both return 42.
 */
#include "uniqnums.h"

#include <db/connection.h>

namespace kv::tables {

Result<int> drawNumber(db::Connection &connection, const QString &tableName, const QString &fieldName,
                       bool createMissing)
{
    auto rs = connection.query(QStringLiteral("SELECT * FROM UniqNums WHERE TABLE_NAME = :table"),
                               {{QStringLiteral(":table"), tableName}});
    if (!rs)
        return rs.failure();
    if ((*rs)->isEmpty()) {
        if (!createMissing)
            return makeError(QStringLiteral("Cannot Locate Unique Number record"));
        auto inserted = connection.insert(QStringLiteral("UNIQNUMS"), QStringLiteral("UNIQNUMS_ID"),
                                          {{QStringLiteral("TABLE_NAME"), tableName},
                                           {QStringLiteral("FIELDNAME"), fieldName},
                                           {QStringLiteral("NEXTNUM"), 1}});
        if (!inserted)
            return inserted.failure();
        // The new row already holds 1 as handed out, so the next draw returns 2.
        return 1;
    }
    (*rs)->first();
    const int next = (*rs)->value(QStringLiteral("NEXTNUM")).toInt() + 1;
    auto updated = connection.execute(QStringLiteral("update UNIQNUMS SET NextNum = :next WHERE TABLE_NAME = :table"),
                                      {{QStringLiteral(":next"), next}, {QStringLiteral(":table"), tableName}});
    // The number is returned only once it is stored, so a failed update hands out none.
    if (!updated)
        return updated.failure();
    return next;
}

} // namespace kv::tables
