#include "netfilelock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process-wide list of held locks. Function-local so it exists before the
// first lock and is destroyed at program end, which gives up what is left.
struct LockList {
    std::mutex mutex;
    std::vector<std::unique_ptr<TFileLock>> locks;
};

LockList &lockList()
{
    static LockList list;
    return list;
}

// Takes `lock` off the list and hands it over; null when it is not held.
std::unique_ptr<TFileLock> takeFromList(const TFileLock *lock)
{
    LockList &list = lockList();
    std::lock_guard guard(list.mutex);
    auto it = std::find_if(list.locks.begin(), list.locks.end(),
                           [lock](const std::unique_ptr<TFileLock> &l) { return l.get() == lock; });
    if (it == list.locks.end())
        return nullptr;
    std::unique_ptr<TFileLock> taken = std::move(*it);
    list.locks.erase(it);
    return taken;
}

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

TFileLockFailure classifyOpenError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return TFileLockFailure::BadPath;
    case EACCES:
    case EPERM:
    case EROFS:
        return TFileLockFailure::AccessDenied;
    default:
        return TFileLockFailure::Other;
    }
}

TFileLockAttempt failed(TFileLockFailure why, QString message)
{
    TFileLockAttempt a;
    a.failure = why;
    a.message = std::move(message);
    return a;
}

// Same file as the one open on `fd`? A link at the path is never the file.
bool pathNamesDescriptor(const QByteArray &path, int fd)
{
    struct stat byPath {};
    struct stat byFd {};
    if (::lstat(path.constData(), &byPath) != 0 || ::fstat(fd, &byFd) != 0)
        return false;
    return byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
}

} // namespace

TFileLock::~TFileLock()
{
    if (m_file < 0)
        return;
    // Remove the file while the lock is still held, and only when the path still
    // names our file: closing first would let a newcomer lock this file and then
    // lose it to our removal while a third process creates a fresh one.
    const QByteArray path = QFile::encodeName(m_name);
    if (pathNamesDescriptor(path, m_file))
        ::unlink(path.constData());
    ::close(m_file);
    m_file = -1;
}

void TFileLock::Release()
{
    std::unique_ptr<TFileLock> doomed = takeFromList(this);
    if (!doomed)
        return;
    // `doomed` (this object) is destroyed here, outside the list's mutex.
}

void TFileLock::ShareWith(QProcess &process) const
{
    const int fd = m_file;
    // Runs in the child between fork and exec: only the lock's descriptor
    // loses its close-on-exec flag there.
    process.setChildProcessModifier([fd] { ::fcntl(fd, F_SETFD, 0); });
}

void TFileLock::LeaveToChildren()
{
    std::unique_ptr<TFileLock> doomed = takeFromList(this);
    if (!doomed)
        return;
    // Closing our descriptor neither unlocks nor removes anything while a
    // child still has the same open file: no flock(LOCK_UN), no unlink.
    ::close(doomed->m_file);
    doomed->m_file = -1;
}

TFileLockAttempt NetFileLockTry(const QString &fileName)
{
    if (fileName.trimmed().isEmpty())
        return failed(TFileLockFailure::BadPath, QStringLiteral("No lock file name given"));
    const QString full = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    const QByteArray path = QFile::encodeName(full);

    LockList &list = lockList();
    {
        std::lock_guard guard(list.mutex);
        for (const auto &l : list.locks) {
            if (l->Name() == full)
                return failed(TFileLockFailure::HeldByThisProcess,
                              QStringLiteral("This program already holds the lock %1").arg(full));
        }
    }

    // A few rounds only cover the case of a holder removing the file between our
    // open and our lock; each round either succeeds or ends the attempt.
    for (int round = 0; round < 8; ++round) {
        // Never through a link, and without blocking on a pipe planted at the name.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            if (err == ELOOP)
                return failed(TFileLockFailure::BadPath,
                              QStringLiteral("The lock file %1 is a symbolic link; it is not followed").arg(full));
            return failed(classifyOpenError(err),
                          QStringLiteral("Cannot open the lock file %1: %2").arg(full, systemText(err)));
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            const int err = errno;
            ::close(fd);
            return failed(TFileLockFailure::Other, QStringLiteral("Cannot read the lock file %1: %2").arg(full, systemText(err)));
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            return failed(TFileLockFailure::BadPath, QStringLiteral("The lock file %1 is not a plain file").arg(full));
        }
        if (opened.st_nlink != 1) {
            // A second name for some other file (a hard link to a database, say).
            ::close(fd);
            return failed(TFileLockFailure::BadPath,
                          QStringLiteral("The lock file %1 is also known under another name; it is not used").arg(full));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return failed(TFileLockFailure::HeldByOther, QStringLiteral("The lock %1 is held by another program").arg(full));
            return failed(TFileLockFailure::Other,
                          QStringLiteral("Cannot lock the file %1: %2").arg(full, systemText(err)));
        }
        if (!pathNamesDescriptor(path, fd)) {
            // The previous holder removed this file after we opened it: try anew.
            ::close(fd);
            continue;
        }
        // A lock file that this user's earlier holder left with content is
        // emptied; a file of anybody else is used as it stands, never cut.
        if (opened.st_size > 0 && opened.st_uid == ::geteuid() && ::ftruncate(fd, 0) != 0) {
            // An emptied file is a courtesy, not a condition of holding the lock.
        }
        TFileLockAttempt ok;
        auto lock = std::unique_ptr<TFileLock>(new TFileLock(full, fd));
        ok.lock = lock.get();
        std::lock_guard guard(list.mutex);
        list.locks.push_back(std::move(lock));
        return ok;
    }
    return failed(TFileLockFailure::HeldByOther, QStringLiteral("The lock %1 keeps changing hands").arg(full));
}

TFileLock *NetFileLock(const QString &fileName)
{
    return NetFileLockTry(fileName).lock;
}

TFileLock *NetFileLockWait(const QString &fileName, quint16 retries, const std::function<void(int ms)> &sleep)
{
    unsigned failures = 0;
    for (;;) {
        TFileLockAttempt a = NetFileLockTry(fileName);
        if (a.lock)
            return a.lock;
        sleep(100);
        if (++failures > retries)
            throw ENetworkFileLockTimeOut(a.failure, a.message);
    }
}

TFileLock *NetFileLockWait(const QString &fileName, quint16 retries)
{
    return NetFileLockWait(fileName, retries, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

int NetFileLockCount()
{
    LockList &list = lockList();
    std::lock_guard guard(list.mutex);
    return int(list.locks.size());
}
