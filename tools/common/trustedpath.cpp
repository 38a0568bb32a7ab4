/*
 * Creates a uniquely named folder under the temporary path and returns its name.
 */
#include "trustedpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::tools {

Result<QString> makePrivateFolder(const QString &prefix)
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    // mkdtemp() replaces the six X in `pattern` itself, so the buffer holds the real path
    // afterwards; the folder gets mode 0700.
    if (!::mkdtemp(pattern.data()))
        return makeError(QStringLiteral("Unable to create a private folder in %1: %2")
                             .arg(QDir::tempPath(), QString::fromLocal8Bit(std::strerror(errno))));
    return QFile::decodeName(pattern);
}

} // namespace kv::tools
