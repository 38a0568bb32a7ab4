/*
 * Uses a lock file for each program name to tell whether that program runs: one function takes the
 * lock to keep it, another tries it and lets go at once.
 */
#include "programlock.h"

#include <filelock/netfilelock.h>
#include <ipc/runtimefolder.h>

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace kv::ticket {

QString runtimeFolder() { return ipc::userRuntimeFolderPath(); }

QString programLockPath(const QString &name, const QString &folder)
{
    return (folder.isEmpty() ? runtimeFolder() : folder) + QStringLiteral("/kelvaro-") + name + QStringLiteral(".lck");
}

TFileLock *holdProgramLock(const QString &lockPath)
{
    if (!ipc::ensurePrivateFolder(QFileInfo(lockPath).absolutePath()))
        return nullptr;
    return NetFileLock(lockPath);
}

bool isProgramRunning(const QString &lockPath)
{
    // A lock in a folder that is not this user's own tells nothing.
    if (!QFileInfo::exists(lockPath) || !ipc::ensurePrivateFolder(QFileInfo(lockPath).absolutePath()))
        return false;
    TFileLockAttempt attempt = NetFileLockTry(lockPath);
    if (attempt.lock) {
        attempt.lock->Release();
        return false;
    }
    // Failures other than a held lock count as not running.
    return attempt.failure == TFileLockFailure::HeldByOther || attempt.failure == TFileLockFailure::HeldByThisProcess;
}

} // namespace kv::ticket
