/*
 * Checks a file and then the folders above it up to the root, and stops with an error at the first
 * that fails the test of owner or write rights. Owners are judged by one shared test, which
 * accepts everyone under Owners::Any.
 */
#include "trustedpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::launch {

Result<void> checkNotReplaceable(const QString &path, Owners owners)
{
    const auto trustedOwner = [owners](uid_t owner) {
        return owners == Owners::Any || owner == 0 || owner == ::geteuid();
    };
    QString current = QFileInfo(path).absoluteFilePath();
    struct stat st {};
    if (::stat(QFile::encodeName(current).constData(), &st) != 0)
        return makeError(QStringLiteral("%1: %2").arg(current, QString::fromLocal8Bit(std::strerror(errno))));
    if (!trustedOwner(st.st_uid))
        return makeError(QStringLiteral("%1 belongs to another user.").arg(current));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return makeError(QStringLiteral("%1 may be changed by other users.").arg(current));
    // The folder checks below reuse st, so the file's owner is kept for the sticky test.
    const uid_t fileOwner = st.st_uid;
    for (QDir dir = QFileInfo(current).absoluteDir();; ) {
        const QString folder = dir.absolutePath();
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return makeError(QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        if (!trustedOwner(st.st_uid))
            return makeError(QStringLiteral("The folder %1 belongs to another user.").arg(folder));
        const bool sticky = st.st_mode & S_ISVTX;
        // In a sticky folder a file can be renamed or deleted only by its owner, the folder's
        // owner or root. So mode 1777 passes for a file of the user or root, while mode 0777
        // fails.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(sticky && trustedOwner(fileOwner)))
            return makeError(QStringLiteral("Other users may replace files in the folder %1.").arg(folder));
        if (dir.isRoot())
            break;
        dir.cdUp();
    }
    return {};
}

} // namespace kv::launch
