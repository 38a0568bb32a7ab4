#include "demoserver.h"

#include <db/connection.h>
#include <db/datalink.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>

#include <QDir>
#include <QFileInfo>

namespace kv::newdb {

QStringList serverSubFolders()
{
    return {QStringLiteral("Configuration"),          QStringLiteral("Database"),
            QStringLiteral("PostOfficeBoxes/In"),     QStringLiteral("PostOfficeBoxes/Out"),
            QStringLiteral("PostOfficeBoxes/Sent"),   QStringLiteral("PostOfficeBoxes/Deleted"),
            QStringLiteral("Links"),                  QStringLiteral("JOBQUEUE")};
}

Result<QString> createDemoServerFolder(const DemoServerOptions &options)
{
    if (options.folder.trimmed().isEmpty())
        return makeError(QStringLiteral("No server folder was given."));
    const QDir root(QFileInfo(options.folder).absoluteFilePath());
    const QString udl = root.filePath(demoUdlRelativePath());
    if (QFileInfo::exists(udl))
        return makeError(QStringLiteral("%1 already exists; the server folder is set up already.").arg(udl));
    for (const QString &sub : serverSubFolders()) {
        if (!root.mkpath(sub))
            return makeError(QStringLiteral("The folder %1 cannot be created.").arg(root.filePath(sub)));
    }

    db::DataLink link;
    link.provider = db::Provider::SQLite;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = demoDataSource();
    // The database first: a data link is only left behind for a complete database.
    auto parsed = db::parseInitString(db::buildInitString(link), QFileInfo(udl).absolutePath());
    if (!parsed)
        return makeError(parsed.error());
    if (QFileInfo::exists(parsed->dataSource))
        return makeError(QStringLiteral("%1 already exists.").arg(parsed->dataSource));
    auto created = createDatabase(*parsed, options.database);
    if (!created)
        return makeError(created.error());
    created->reset();

    if (auto r = db::writeDataLink(udl, link); !r)
        return makeError(r.error());
    if (options.registry) {
        if (auto r = writeServerFolder(*options.registry, ServerFolder::fromStored(root.absolutePath())); !r)
            return makeError(r.error());
    }
    return udl;
}

} // namespace kv::newdb
