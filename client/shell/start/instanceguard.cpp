#include "instanceguard.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace kv::client {

QString SingleInstanceLock::runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

SingleInstanceLock::SingleInstanceLock(QString folder)
{
    if (folder.isEmpty())
        folder = runtimeFolder();
    m_path = QDir(folder).filePath(QStringLiteral("kelvaro-client-") + instanceId() + QStringLiteral(".lock"));
}

SingleInstanceLock::~SingleInstanceLock() = default;

Result<IInstanceGuard::Claim> SingleInstanceLock::claim()
{
    if (m_lock && m_lock->isLocked())
        return Claim::First;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return makeError(QStringLiteral("The folder of %1 cannot be created.").arg(m_path));
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // held for the life of the process: only a dead holder makes it stale
    if (m_lock->tryLock(0))
        return Claim::First;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        return Claim::AlreadyRunning;
    case QLockFile::PermissionError:
        return makeError(QStringLiteral("Access is denied: %1").arg(m_path));
    default:
        return makeError(QStringLiteral("The instance lock %1 cannot be made.").arg(m_path));
    }
}

} // namespace kv::client
