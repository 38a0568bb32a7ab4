/*
 * Builds the demo folder and, for PostgreSQL only, creates a test database with the schema and
 * replaces the folder's data link with one to it; the first step that fails ends the work and its
 * error is returned.
 */
#include "demofolder.h"

#include <QFile>

namespace kvtest {

kv::Result<QString> createDemoServerOn(Engine engine, const kv::newdb::DemoServerOptions &options,
                                       std::unique_ptr<TestDatabase> &pg)
{
    auto udl = kv::newdb::createDemoServerFolder(options);
    if (!udl || engine != Engine::PostgreSQL)
        return udl;
    auto database = TestDatabase::create(Engine::PostgreSQL);
    if (!database)
        return database.failure();
    pg = std::move(database.value());
    auto connected = pg->connect();
    if (!connected)
        return connected.failure();
    if (auto schema = kv::newdb::createSchema(*connected.value(), options.database); !schema)
        return schema.failure();
    // QFile::copy does not overwrite, so the old link has to go first.
    QFile::remove(udl.value());
    if (!QFile::copy(pg->writeUdl(), udl.value()))
        return kv::makeError(QStringLiteral("The data link %1 cannot be written").arg(udl.value()));
    return udl;
}

} // namespace kvtest
