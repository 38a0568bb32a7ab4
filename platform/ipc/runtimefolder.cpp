/*
 * Works out where sockets live and prepares their folders, with strict checks for those in the
 * user's own runtime folder. socketPath picks the path, and ensureSocketFolder then makes its
 * folder ready before a server listens there. Both ask userRuntimeFolderPath, which reads the
 * environment on each call, so XDG_RUNTIME_DIR must not change between them.
 */
#include "runtimefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::ipc {

namespace {

// Counted in encoded bytes, not characters: sun_path has 108 bytes on Linux, one of them kept for
// the ending zero.
constexpr int kMaxSocketPath = 107;

QString userName(uid_t uid)
{
    if (const struct passwd *pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("uid %1").arg(uid);
}

bool isInside(const QString &path, const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    // The added slash keeps a sibling out: /tmp/ab starts with /tmp/a but is not inside it. `path`
    // is compared as given, so callers pass it already cleaned.
    return path == clean || path.startsWith(clean + QLatin1Char('/'));
}

} // namespace

QString userRuntimeFolderPath()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // A relative value is ignored, as it would name a different folder for each working directory.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime);
    return QDir::tempPath() + QStringLiteral("/kelvaro-") + QString::number(::geteuid());
}

Result<void> ensurePrivateFolder(const QString &folder)
{
    // Cleaning also drops a trailing slash, which would make lstat below follow a link instead of
    // describing it.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QByteArray native = QFile::encodeName(clean);
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean && !QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return makeError(ErrorKind::Io, QStringLiteral("The folder %1 cannot be made.").arg(parent));
    // An existing folder is no error here. Making first and checking afterwards means a folder
    // that someone else created in the meantime meets the same checks.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return makeError(ErrorKind::Io,
                         QStringLiteral("The folder %1 cannot be made: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return makeError(ErrorKind::Io,
                         QStringLiteral("The folder %1 cannot be read: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(st.st_mode)) {
        // A link is trusted only where this user set it up, never in the shared
        // temporary folder, and only when what it leads to passes the checks.
        if (isInside(clean, QDir::tempPath()) || ::stat(native.constData(), &st) != 0)
            return makeError(ErrorKind::Refused,
                             QStringLiteral("The folder %1 is a symbolic link that this program does not follow; it is not used.").arg(clean));
    }
    // After a followed link, `st` was refilled by stat, so this and the next checks judge the
    // link's target.
    if (!S_ISDIR(st.st_mode))
        return makeError(ErrorKind::Refused, QStringLiteral("%1 is not a folder; it is not used.").arg(clean));
    if (st.st_uid != ::geteuid())
        return makeError(ErrorKind::Refused,
                         QStringLiteral("The folder %1 belongs to another user (%2); it is not used. Remove it or set "
                                        "XDG_RUNTIME_DIR to a folder of your own.")
                             .arg(clean, userName(st.st_uid)));
    // Only write bits count: 0755 passes, while 0775 is refused for its group bit.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return makeError(ErrorKind::Refused,
                         QStringLiteral("Other users can write in the folder %1; it is not used.").arg(clean));
    return {};
}

Result<QString> userRuntimeFolder()
{
    const QString folder = userRuntimeFolderPath();
    if (auto checked = ensurePrivateFolder(folder); !checked)
        return checked.failure();
    return folder;
}

QString socketPath(const ServerFolder &serverFolder, const QString &name)
{
    const QString runtime = serverFolder.runtimeFolder();
    const QString preferred = runtime + QLatin1Char('/') + name;
    if (QFile::encodeName(preferred).size() <= kMaxSocketPath)
        return preferred;
    // The path is cleaned first so that two spellings of one folder give the same hash. Sixteen
    // hex digits keep it short: with the runtime folder /run/user/1000 (14 bytes), 35 bytes come
    // before the name.
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(runtime)),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
    return userRuntimeFolderPath() + QStringLiteral("/kv-") + QString::fromLatin1(hash) + QLatin1Char('/') + name;
}

Result<void> ensureSocketFolder(const QString &socketPath)
{
    const QString dir = QFileInfo(socketPath).absolutePath();
    // The user's own folders are made private and checked; another user's
    // folder at their names is refused, so no other user stands in for a receiver.
    const QString runtime = userRuntimeFolderPath();
    // The runtime folder is checked before `dir`, because ensurePrivateFolder judges just the last
    // folder of a path and would not notice a foreign parent.
    if (isInside(dir, runtime)) {
        if (auto own = ensurePrivateFolder(runtime); !own)
            return own;
        return ensurePrivateFolder(dir);
    }
    if (!QDir().mkpath(dir))
        return makeError(QStringLiteral("Cannot create the folder %1 for program messages").arg(dir));
    return {};
}

} // namespace kv::ipc
