/*
 * Guards the editing of one known issue with a lock file named after its number. take() works out
 * the path, tries the network file lock and records why it failed; release() gives the lock back
 * and is also run by the destructor. For number 1042 the file is USERS/KI1042.LCK under the server
 * folder.
 */
#include "buglock.h"

#include <filelock/netfilelock.h>

#include <QDir>
#include <QRegularExpression>

namespace kv::bugs {

Result<QString> bugLockPath(const QString &serverFolder, const QString &bugName)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,25}$"));
    if (!safe.match(bugName).hasMatch())
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("The known issue number \"%1\" cannot name a lock file.").arg(bugName));
    if (serverFolder.isEmpty())
        return makeError(ErrorKind::NotConfigured, QStringLiteral("No server folder is set, so known issues cannot be locked."));
    return QDir(serverFolder).filePath(QStringLiteral("USERS/KI") + bugName + QStringLiteral(".LCK"));
}

QString bugLockRefused()
{
    return QStringLiteral("Unable to open Known Issue for editing.\r\n\r\nAnother user is currently editing the requested Known Issue.");
}

QString newBugLockRefused()
{
    return QStringLiteral("Unable to obtain file lock to create New known issue.  Potential server rights issue.");
}

BugEditLock::~BugEditLock() { release(); }

bool BugEditLock::take(const QString &serverFolder, const QString &bugName)
{
    // Any lock held so far is given up first, so a failed take leaves the object holding nothing.
    release();
    m_reason.clear();
    m_heldByOther = false;
    auto path = bugLockPath(serverFolder, bugName);
    if (!path) {
        m_reason = path.failure().message;
        return false;
    }
    // A new server folder may not have its USERS folder yet; it is made then
    // (inside an existing server folder only).
    if (QDir(serverFolder).exists())
        QDir(serverFolder).mkpath(QStringLiteral("USERS"));
    const TFileLockAttempt attempt = NetFileLockTry(*path);
    if (attempt.lock) {
        m_lock = attempt.lock;
        return true;
    }
    // A lock held by this same process counts as held by another, which refuses a second window on
    // the issue as well.
    m_heldByOther = attempt.failure == TFileLockFailure::HeldByOther || attempt.failure == TFileLockFailure::HeldByThisProcess;
    m_reason = m_heldByOther ? bugLockRefused() : attempt.message;
    return false;
}

void BugEditLock::release()
{
    if (m_lock)
        m_lock->Release();
    // Cleared so that a repeated release, such as the destructor's, does nothing.
    m_lock = nullptr;
}

} // namespace kv::bugs
