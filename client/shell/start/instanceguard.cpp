#include "instanceguard.h"

#include <ipc/runtimefolder.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace kv::client {

QString SingleInstanceLock::runtimeFolder() { return ipc::userRuntimeFolderPath(); }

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
    // Another user's folder at the runtime folder's name could hold the lock
    // for ever or hand it to anybody: it is refused with the reason.
    if (auto folder = ipc::ensurePrivateFolder(QFileInfo(m_path).absolutePath()); !folder)
        return folder.failure();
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
