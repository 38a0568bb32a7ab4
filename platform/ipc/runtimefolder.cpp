#include "runtimefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace kv::ipc {

namespace {
constexpr int kMaxSocketPath = 107;
}

QString socketPath(const ServerFolder &serverFolder, const QString &name)
{
    const QString runtime = serverFolder.runtimeFolder();
    const QString preferred = runtime + QLatin1Char('/') + name;
    if (QFile::encodeName(preferred).size() <= kMaxSocketPath)
        return preferred;
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(runtime)),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
    return QDir::tempPath() + QStringLiteral("/kv-") + QString::fromLatin1(hash) + QLatin1Char('/') + name;
}

Result<void> ensureSocketFolder(const QString &socketPath)
{
    const QString dir = QFileInfo(socketPath).absolutePath();
    if (!QDir().mkpath(dir))
        return makeError(QStringLiteral("Cannot create the folder %1 for program messages").arg(dir));
    // The fallback folder lies in the shared temporary folder: it must be ours,
    // or another user could stand in for a receiver.
    if (dir.startsWith(QDir::tempPath() + QStringLiteral("/kv-"))) {
        struct stat info {};
        if (::lstat(QFile::encodeName(dir).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::geteuid())
            return makeError(QStringLiteral("The folder %1 for program messages belongs to another user").arg(dir));
    }
    return {};
}

} // namespace kv::ipc
