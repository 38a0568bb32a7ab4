#pragma once

// The main data services raise database failures to their callers, as the
// windows above them expect; these two calls turn a failed result into the
// exception that carries the driver's text.

#include <db/connection.h>
#include <db/recordset.h>

#include <core/exception.h>

#include <memory>

namespace kv::maindata::detail {

inline std::unique_ptr<db::RecordSet> query(db::Connection &connection, const QString &sql, const db::Params &params = {})
{
    auto result = connection.query(sql, params);
    if (!result)
        throw kv::Exception(result.error());
    return std::move(result.value());
}

inline int execute(db::Connection &connection, const QString &sql, const db::Params &params = {})
{
    auto result = connection.execute(sql, params);
    if (!result)
        throw kv::Exception(result.error());
    return result.value();
}

} // namespace kv::maindata::detail
