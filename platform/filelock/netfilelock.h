#pragma once

#include <core/exception.h>

#include <QString>

#include <functional>
#include <memory>

// Network file lock: keeps other processes, on this machine or on others that see
// the same share, away from a shared resource for as long as a lock file is held.
//
// How it works here: the lock file is opened (created when missing) and an
// advisory exclusive lock (flock) is taken on it without waiting. The name lies in
// a folder many users share, so what stands there is trusted only when it is a
// plain file with no other name: a symbolic link is never followed, and a pipe,
// device, folder or hard link is refused with BadPath; a leftover of this user's
// own earlier holder is emptied, anybody else's file is never cut.
// After locking, the path is checked to still name the very file that was locked
// (same device and inode): a holder that gives its lock up removes the file while
// still holding it, so a process that opened the old file just before that finds
// the inode gone and simply tries again on a fresh file. A lock file left behind by
// a program that crashed is not locked by anyone (the system drops a dead process's
// locks), so the next attempt takes it over. On NFS the kernel maps flock to the
// server's byte-range locks, so the lock also holds between machines.
//
// The descriptor is not inherited by programs this process starts, so a job a
// holder starts never keeps its lock alive.
//
// Within one process the locks live in one process-wide list that owns them; locks
// still held when the program ends are given up (their files removed) then. A
// process cannot take a lock it already holds.
//
// Typical use:
//     TFileLock *lock = NetFileLockWait(serverDir + "/KVSCHEDULER.LCK", 300); // ~30 s
//     ... work ...
//     lock->Release();
// or, for one attempt with the reason of a refusal:
//     TFileLockAttempt a = NetFileLockTry(path);
//     if (!a.lock && a.failure == TFileLockFailure::HeldByOther) ... someone has it

class TFileLock;

// Why an attempt did not get the lock.
enum class TFileLockFailure {
    None,              // the lock was taken
    HeldByOther,       // another process (or another open file of this one) holds it
    HeldByThisProcess, // this process already holds a lock on that file
    BadPath,           // empty name, missing folder, a folder where the file should be
    AccessDenied,      // no right to create or open the file (or a read-only share)
    Other,             // any other refusal of the file system (see the message)
};

struct TFileLockAttempt {
    TFileLock *lock = nullptr; // owned by the process-wide list; give up with Release()
    TFileLockFailure failure = TFileLockFailure::None;
    QString message; // what failed, with the path and the system's text; empty on success
};

// A held lock. Exists exactly while its lock is held; owned by the process-wide
// list. Not copyable; created only through the functions below.
class TFileLock {
public:
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    // Gives the lock up: removes it from the list, which destroys it. Does nothing
    // when the object is no longer in the list. Do not use the pointer afterwards.
    void Release();

    // The full path of the lock file.
    const QString &Name() const { return m_name; }

private:
    friend TFileLockAttempt NetFileLockTry(const QString &fileName);
    friend struct std::default_delete<TFileLock>;
    // Only the list destroys a lock (through Release() or at program end); it
    // removes the lock file (when it is still ours), then closes it.
    ~TFileLock();
    TFileLock(QString name, int fd) : m_file(fd), m_name(std::move(name)) {}

    int m_file = -1; // open descriptor of the lock file, owned
    QString m_name;
};

// Raised only by NetFileLockWait once its attempts are spent; the message is
// "Timed out waiting for a lock" (the system's general exception type). LastFailure()
// tells why the last attempt failed (someone holds it, or the path is bad).
class ENetworkFileLockTimeOut : public kv::Exception {
public:
    ENetworkFileLockTimeOut(TFileLockFailure lastFailure, QString lastMessage)
        : kv::Exception(QStringLiteral("Timed out waiting for a lock")), m_lastFailure(lastFailure),
          m_lastMessage(std::move(lastMessage)) {}
    TFileLockFailure LastFailure() const { return m_lastFailure; }
    const QString &LastMessage() const { return m_lastMessage; }

private:
    TFileLockFailure m_lastFailure;
    QString m_lastMessage;
};

// One attempt, with the reason when it fails. Raises nothing.
TFileLockAttempt NetFileLockTry(const QString &fileName);

// One attempt: the lock, or nullptr whatever the reason. Raises nothing.
TFileLock *NetFileLock(const QString &fileName);

// Tries until it gets the lock, sleeping 100 ms after each failed attempt; after
// `retries` + 1 failed attempts (about (retries + 1) x 100 ms) raises
// ENetworkFileLockTimeOut. Callers pass 300 to wait about 30 seconds.
TFileLock *NetFileLockWait(const QString &fileName, quint16 retries);

// The same with the pause injected (tests count attempts without waiting).
TFileLock *NetFileLockWait(const QString &fileName, quint16 retries, const std::function<void(int ms)> &sleep);

// Number of locks this process holds (for diagnostics and tests).
int NetFileLockCount();
