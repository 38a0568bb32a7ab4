/*
 * Takes a folder's lock by polling its lock file, and hands it on by move so that one object at a
 * time releases it.
 */
#include "maildroplock.h"

#include <filelock/netfilelock.h>

#include <QThread>

namespace kv::services {

MailDropLock &MailDropLock::operator=(MailDropLock &&other) noexcept
{
    if (this != &other) {
        // The lock held so far goes first; overwriting its pointer would leave it locked.
        release();
        m_lock = other.m_lock;
        other.m_lock = nullptr;
    }
    return *this;
}

void MailDropLock::release()
{
    if (m_lock)
        m_lock->Release();
    m_lock = nullptr;
}

Result<MailDropLock> MailDropLock::take(const QString &folder, int waitMs, const std::function<void(int ms)> &sleep)
{
    const QString path = folder + lockFileName();
    for (int waited = 0;; waited += 100) {
        TFileLockAttempt attempt = NetFileLockTry(path);
        if (attempt.lock)
            return MailDropLock(attempt.lock);
        const bool held = attempt.failure == TFileLockFailure::HeldByOther
            || attempt.failure == TFileLockFailure::HeldByThisProcess;
        if (!held)
            return makeError(QStringLiteral("Cannot lock the mail drop %1: %2").arg(folder, attempt.message));
        // Checked after a try: waitMs 0 tries once, 250 tries at 0, 100, 200 and 300 ms of counted
        // sleep.
        if (waited >= waitMs)
            return makeError(QStringLiteral("The mail drop %1 is in use by another program.").arg(folder));
        if (sleep)
            sleep(100);
        else
            QThread::msleep(100);
    }
}

} // namespace kv::services
