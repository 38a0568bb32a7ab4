#pragma once

#include <core/result.h>

#include <QString>

#include <functional>

class TFileLock;

namespace kv::services {

// The lock of a mail-drop folder, held by the fetcher and the importer for
// as long as they work on it: one program at a time writes or empties a drop,
// in this process or any other, so a file found there that is half written
// belongs to a program that is gone. The lock file is "MAILDROP.LCK" in the
// folder; a dead holder's lock is free again (see TFileLock).
class MailDropLock {
public:
    MailDropLock() = default;
    ~MailDropLock() { release(); }
    MailDropLock(MailDropLock &&other) noexcept : m_lock(other.m_lock) { other.m_lock = nullptr; }
    MailDropLock &operator=(MailDropLock &&other) noexcept;
    MailDropLock(const MailDropLock &) = delete;
    MailDropLock &operator=(const MailDropLock &) = delete;

    // Takes the lock of `folder` (ending with '/'), trying for up to `waitMs`
    // milliseconds. Fails with a message when another program holds it.
    static Result<MailDropLock> take(const QString &folder, int waitMs,
                                     const std::function<void(int ms)> &sleep = {});
    static QString lockFileName() { return QStringLiteral("MAILDROP.LCK"); }

    bool held() const { return m_lock != nullptr; }
    void release();

private:
    explicit MailDropLock(TFileLock *lock) : m_lock(lock) {}
    TFileLock *m_lock = nullptr; // owned by the process-wide lock list
};

} // namespace kv::services
