#include "programlock.h"

#include <filelock/netfilelock.h>

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace kv::ticket {

QString runtimeFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty())
        return runtime;
    return QDir::tempPath() + QStringLiteral("/kelvaro-runtime-") + QString::number(geteuid());
}

QString programLockPath(const QString &name, const QString &folder)
{
    return (folder.isEmpty() ? runtimeFolder() : folder) + QStringLiteral("/kelvaro-") + name + QStringLiteral(".lck");
}

TFileLock *holdProgramLock(const QString &lockPath)
{
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    return NetFileLock(lockPath);
}

bool isProgramRunning(const QString &lockPath)
{
    if (!QFileInfo::exists(lockPath))
        return false;
    TFileLockAttempt attempt = NetFileLockTry(lockPath);
    if (attempt.lock) {
        attempt.lock->Release();
        return false;
    }
    return attempt.failure == TFileLockFailure::HeldByOther || attempt.failure == TFileLockFailure::HeldByThisProcess;
}

} // namespace kv::ticket
