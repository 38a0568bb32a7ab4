#pragma once
// The edit lock of one known issue: the file USERS/KI<issue number>.LCK in the
// server folder, held open exclusively (network file lock) for as long as the
// issue's window is open. Whoever cannot take it (another agent, or this
// program a second time) gets the issue read-only. A lock file left behind by
// a program that ended abnormally holds nobody off: the lock is the open file.
#include <core/result.h>

#include <QString>

class TFileLock;

namespace kv::bugs {

// The lock file of an issue number. The number names a file in a shared
// folder, so only letters, digits, '-' and '_' are accepted; anything else
// (a separator, "..", a drive) is an InvalidInput error.
[[nodiscard]] Result<QString> bugLockPath(const QString &serverFolder, const QString &bugName);

// "Unable to open Known Issue for editing." ... the text a refused opener shows.
QString bugLockRefused();
// The text shown when a new issue cannot take its lock.
QString newBugLockRefused();

class BugEditLock {
public:
    BugEditLock() = default;
    ~BugEditLock(); // gives the lock up
    BugEditLock(const BugEditLock &) = delete;
    BugEditLock &operator=(const BugEditLock &) = delete;

    // Takes the lock of the issue (making the server folder's USERS folder
    // when it is missing); false (with the reason) when it cannot be taken:
    // held elsewhere, no server folder, or a bad number.
    bool take(const QString &serverFolder, const QString &bugName);
    void release();

    bool held() const { return m_lock != nullptr; }
    // Why the last take failed.
    const QString &reason() const { return m_reason; }
    // True when the last take failed because somebody holds the lock.
    bool heldByOther() const { return m_heldByOther; }

private:
    TFileLock *m_lock = nullptr;
    QString m_reason;
    bool m_heldByOther = false;
};

} // namespace kv::bugs
