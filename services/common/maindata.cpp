/*
 * Sets up the data module in steps: the registry overload obtains the server folder, the next one
 * turns a failed lookup into the caller's message, and the last one builds the object and opens
 * the database if asked. A caller gets either a complete object or an error.
 */
#include "maindata.h"

#include <db/connection.h>
#include <program/programcontext.h>

#include <cstdio>

namespace kv::services {

TMainData::~TMainData() = default;

QString TMainData::udlPath(const ServerFolder &serverFolder)
{
    // When no data link is found, the standard path is returned, so the result always names a file
    // but does not prove that it exists.
    return program::findDataLink(serverFolder).valueOr(serverFolder.filePath(program::dataLinkRelativePath()));
}

Result<std::unique_ptr<TMainData>> TMainData::create(const registry::Registry &registry, Database database,
                                                     const QString &noServerMessage)
{
    return create(ServerFolder::fromRegistry(registry), database, noServerMessage);
}

Result<std::unique_ptr<TMainData>> TMainData::create(const Result<ServerFolder> &server, Database database,
                                                     const QString &noServerMessage)
{
    if (!server)
        return server.failure().reworded(noServerMessage);
    return create(server.value(), database);
}

Result<std::unique_ptr<TMainData>> TMainData::create(const ServerFolder &serverFolder, Database database)
{
    if (serverFolder.isNull())
        return makeError(ErrorKind::NotConfigured, NoServerRunMessage);
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<TMainData> data(new TMainData);
    data->m_serverFolder = serverFolder;
    if (database == Database::Open) {
        auto connection = db::Connection::openUdl(udlPath(serverFolder));
        // Returning here also destroys the half-built object, which the unique_ptr owns.
        if (!connection)
            return connection.failure().as(ErrorKind::Database);
        data->m_database = std::move(connection.value());
    }
    return data;
}

void showStartupError(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fflush(stdout); // the console's lines first
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

} // namespace kv::services
