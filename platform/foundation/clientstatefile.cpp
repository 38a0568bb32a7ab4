/*
 * Builds the state file's path; the folder text ends in a slash, so names append directly.
 */
#include "clientstatefile.h"

#include <QStandardPaths>

namespace kv {

QString clientStateFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/QNKV4/");
}

QString clientStateFilePath() { return clientStateFolder() + QStringLiteral("QNKV4.INI"); }

} // namespace kv
