#pragma once

// A demo server folder for tests on either engine.

#include <dbfixture.h>
#include <newdb/demoserver.h>

#include <core/result.h>

#include <QString>

#include <memory>

namespace kvtest {

// Makes the demo server folder of `options` and returns its data link's path.
// On PostgreSQL the link is then pointed at a new test database holding the
// schema of a new server; that database is handed to `pg`, whose lifetime is
// the database's.
kv::Result<QString> createDemoServerOn(Engine engine, const kv::newdb::DemoServerOptions &options,
                                       std::unique_ptr<TestDatabase> &pg);

} // namespace kvtest
