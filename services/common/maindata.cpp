#include "maindata.h"

#include <db/connection.h>
#include <fs/fileresolver.h>
#include <fs/storedpath.h>
#include <registry/registry.h>

#include <cstdio>

namespace kv::services {

TMainData::~TMainData() = default;

QString TMainData::udlPath(const QString &serverDir)
{
    return fs::defaultFileResolver().resolveForWrite(serverDir, QStringLiteral("Configuration/KvConfig.udl"));
}

Result<std::unique_ptr<TMainData>> TMainData::create(const registry::Registry &registry, Database database,
                                                     const QString &noServerMessage)
{
    auto server = registry::serverDir(registry);
    if (!server)
        return makeError(noServerMessage);
    std::unique_ptr<TMainData> data(new TMainData);
    data->m_serverDir = fs::withTrailingSeparator(fs::localPathFromStored(*server));
    if (database == Database::Open) {
        auto connection = db::Connection::openUdl(udlPath(data->m_serverDir));
        if (!connection)
            return Error{connection.error()};
        data->m_database = std::move(connection.value());
    }
    return data;
}

void showStartupError(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

} // namespace kv::services
