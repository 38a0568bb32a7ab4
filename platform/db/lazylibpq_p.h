#pragma once

#include <QString>

namespace kv::db::detail {

// Why the PostgreSQL client library could not be loaded; empty when it is
// loaded (the first call tries to load it).
QString libpqLoadError();

} // namespace kv::db::detail
