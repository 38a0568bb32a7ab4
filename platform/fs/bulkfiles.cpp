/*
 * Copies, flushes, deletes and swaps files and folders with direct POSIX and Linux calls, and
 * reports failures as results that carry the system's error text. Copying does not flush to disk;
 * syncFileSystemOf does that for a whole file system, so one call can follow many copies. Deleting
 * works through open folder descriptors and does not follow symbolic links below the given path.
 */
#include "bulkfiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::fs {

namespace {
QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Closes its descriptor on each way out of a function. It must not be copied, as both copies would
// close the same number.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

Result<void> copyNewFile(const QString &from, const QString &to)
{
    Fd in, out;
    in.fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        return makeError(ErrorKind::Io, QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(from), systemError(errno)));
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return makeError(ErrorKind::Io, QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(from), systemError(errno)));
    // O_EXCL makes the call fail if the target exists, so an existing file is not overwritten.
    // After a later error the partly written target stays behind for the caller to handle.
    out.fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out.fd < 0)
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create %1: %2").arg(QDir::toNativeSeparators(to), systemError(errno)));
    off_t left = st.st_size;
#ifdef __linux__
    // In the kernel, without passing the bytes through this process.
    while (left > 0) {
        // The null offsets make the call move both descriptors' own positions, so the loop below
        // carries on exactly where this one stops. One call may copy less than was asked for.
        const ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, size_t(left), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // not supported here, or the file shrank: copy what is left below
        left -= n;
    }
#endif
    char buffer[65536];
    // Reads to the real end of the file, not to the size taken earlier. After a complete kernel
    // copy the first read normally returns 0; bytes added since then are still copied.
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return makeError(ErrorKind::Io, QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(from), systemError(errno)));
        if (n == 0)
            break;
        // A write may take only part of the buffer, so it is repeated from the first byte not yet
        // written.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return makeError(ErrorKind::Io, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(to), systemError(errno)));
            done += w;
        }
    }
    // Closed by hand because some file systems report a failed write only here. The descriptor is
    // then set to -1 on both paths so that the destructor does not close it a second time.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(to), systemError(errno)));
    }
    out.fd = -1;
    return {};
}

Result<void> syncFileSystemOf(const QString &path)
{
    Fd dir;
    // The path must name a folder; any folder on the file system will do to reach the whole of it.
    dir.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0)
        return makeError(ErrorKind::Io, QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), systemError(errno)));
#ifdef __linux__
    if (::syncfs(dir.fd) != 0)
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write %1 to disk: %2").arg(QDir::toNativeSeparators(path), systemError(errno)));
#else
    ::sync();
#endif
    // EINVAL means that this file system cannot sync a folder by itself, which is not treated as a
    // failure.
    if (::fsync(dir.fd) != 0 && errno != EINVAL)
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write %1 to disk: %2").arg(QDir::toNativeSeparators(path), systemError(errno)));
    return {};
}

namespace {
// Empties the folder open as `fd` (which this takes over) and its sub-folders.
int removeContents(int fd)
{
    // From here the stream owns the descriptor, and closedir closes it.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return errno;
    }
    // An error does not stop the loop: the rest is still deleted, and the last error seen is
    // returned.
    int failure = 0;
    while (dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not give the type in the entry, so it is looked up. A link to a
        // folder does not count as a folder, so the link itself is removed and its target is left
        // alone.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) {
            // O_NOFOLLOW also covers an entry replaced by a link after the check: the open fails
            // instead of emptying the link's target.
            const int sub = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                failure = errno;
                continue;
            }
            // The call closes sub before it returns, so only one descriptor per level of depth is
            // open at a time.
            if (const int err = removeContents(sub))
                failure = err;
            if (::unlinkat(::dirfd(dir), e->d_name, AT_REMOVEDIR) != 0)
                failure = errno;
        } else if (::unlinkat(::dirfd(dir), e->d_name, 0) != 0) {
            failure = errno;
        }
    }
    ::closedir(dir);
    return failure;
}
} // namespace

Result<void> removeFolderTree(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A folder that is already gone counts as removed, so the call can be repeated.
        if (errno == ENOENT)
            return {};
        return makeError(ErrorKind::Io, QStringLiteral("Cannot remove %1: %2").arg(QDir::toNativeSeparators(path), systemError(errno)));
    }
    if (const int err = removeContents(fd))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot remove %1: %2").arg(QDir::toNativeSeparators(path), systemError(err)));
    // rmdir takes only an empty folder, so this has to follow the removal of the contents.
    if (::rmdir(name.constData()) != 0)
        return makeError(ErrorKind::Io, QStringLiteral("Cannot remove %1: %2").arg(QDir::toNativeSeparators(path), systemError(errno)));
    return {};
}

Result<bool> exchangeFolders(const QString &a, const QString &b)
{
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    // Both names must exist. The kernel swaps them in one step, so neither name is missing at any
    // moment.
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(), RENAME_EXCHANGE) == 0)
        return true;
    const int err = errno;
    // These codes are taken to mean that a swap is not possible here, for instance across two file
    // systems (EXDEV). False tells the caller that nothing was swapped and another way is needed;
    // other codes become errors.
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EXDEV || err == EBUSY)
        return false;
    return makeError(ErrorKind::Io, QStringLiteral("Cannot swap %1 and %2: %3")
                                        .arg(QDir::toNativeSeparators(a), QDir::toNativeSeparators(b), systemError(err)));
#else
    (void)a;
    (void)b;
    return false;
#endif
}

} // namespace kv::fs
