// The data link helpers live apart from ProgramContext so that a program that
// only needs to find its database (a server job) does not link the desktop
// launcher, and with it the GUI libraries, into its start-up.

#include "programcontext.h"

#include <fs/fileresolver.h>

namespace kv::program {

QString dataLinkRelativePath()
{
    return QStringLiteral("Configuration/KvConfig.udl");
}

Result<QString> findDataLink(const ServerFolder &folder)
{
    if (!folder.isNull()) {
        if (auto found = fs::defaultFileResolver().find(folder.path(), dataLinkRelativePath()))
            return *found;
    }
    // The words of the connection's own check, so that a missing link reads
    // the same whichever way it was looked for.
    return makeError(ErrorKind::NotFound, QStringLiteral("The connection file %1 does not exist.")
                                              .arg(folder.filePath(dataLinkRelativePath())));
}

} // namespace kv::program
