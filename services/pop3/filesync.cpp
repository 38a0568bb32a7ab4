#include "filesync.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::services {

Result<void> syncFolderEntries(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return makeError(QStringLiteral("Cannot open the folder %1").arg(folder));
    const int r = ::fsync(fd);
    ::close(fd);
    if (r != 0)
        return makeError(QStringLiteral("Cannot flush the folder %1 to the disk").arg(folder));
    return {};
}

namespace {

#ifdef __linux__
// A batch of at least this many files is flushed with its whole file system
// when no more than this much waits to be written system-wide.
constexpr qsizetype kWholeFlushFiles = 16;
constexpr qint64 kWholeFlushMostPending = 16 * 1024 * 1024;

// Bytes written by programs but not on the disk yet (dirty pages and pages on
// their way), system-wide; unknown counts as too much.
qint64 pendingWriteBytes()
{
    FILE *meminfo = std::fopen("/proc/meminfo", "re");
    if (!meminfo)
        return std::numeric_limits<qint64>::max();
    qint64 total = 0;
    int found = 0;
    char line[256];
    while (found < 2 && std::fgets(line, sizeof line, meminfo)) {
        long long kb = 0;
        if (std::sscanf(line, "Dirty: %lld kB", &kb) == 1 || std::sscanf(line, "Writeback: %lld kB", &kb) == 1) {
            total += qint64(kb) * 1024;
            ++found;
        }
    }
    std::fclose(meminfo);
    return found == 2 ? total : std::numeric_limits<qint64>::max();
}

// One flush of the file system that holds `folder`: the data and entries of
// every file on it. True when it was done without a reported error.
bool syncWholeFileSystem(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::syncfs(fd) == 0;
    ::close(fd);
    return flushed;
}
#endif

} // namespace

Result<void> syncFiles(const QStringList &paths, const QString &folder)
{
#ifdef __linux__
    // Each file's own flush is a journal commit and a flush of the disk's
    // cache, at worst, and the flushes of a batch only partly merge. One
    // flush of the whole file system costs about what one file's does, but
    // it also writes whatever else waits to be written there: it serves a
    // batch of many files when little else waits (a failure, whatever its
    // cause, leaves the files to be flushed one by one, which names the
    // file that fails). It gathers the files' writing itself: starting each
    // file's on its own first would cost more than the flush.
    const bool whole = paths.size() >= kWholeFlushFiles && pendingWriteBytes() <= kWholeFlushMostPending;
#else
    const bool whole = false;
#endif
    // A file that cannot be opened fails the batch before anything is
    // flushed. For the flushes one by one, every file's writing starts
    // first, in this pass: they then find their data on its way and meet in
    // fewer journal commits.
    for (const QString &path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return makeError(QStringLiteral("Cannot flush %1 to the disk").arg(path));
        if (!whole)
            startWriteback(fd);
        ::close(fd);
    }
#ifdef __linux__
    if (whole && syncWholeFileSystem(folder))
        return {};
#endif
    // One flush after another waits for the disk's cache once per file; the
    // flushes of several threads at once are merged into far fewer.
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> failedAt{-1};
    auto work = [&] {
        for (qsizetype i = next++; i < paths.size() && failedAt.load() < 0; i = next++) {
            const int fd = ::open(QFile::encodeName(paths.at(i)).constData(), O_RDONLY | O_CLOEXEC);
            const bool flushed = fd >= 0 && ::fdatasync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!flushed) {
                qsizetype none = -1;
                failedAt.compare_exchange_strong(none, i);
            }
        }
    };
    const qsizetype threads = std::min<qsizetype>(16, paths.size());
    std::vector<std::thread> helpers;
    for (qsizetype t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    if (const qsizetype i = failedAt.load(); i >= 0)
        return makeError(QStringLiteral("Cannot flush %1 to the disk").arg(paths.at(i)));
    return syncFolderEntries(folder);
}

void startWriteback(int fd)
{
#ifdef __linux__
    if (fd >= 0)
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

int renameBatch(const QList<QPair<QString, QString>> &moves, const QString &folder, fs::Existing existing)
{
    const QDir dir(folder);
    QMultiHash<QString, QString> spellings; // upper-cased name -> names present
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        spellings.insert(name.toUpper(), name);
    int renamed = 0;
    for (const auto &[from, toName] : moves) {
        const QString key = toName.toUpper();
        const QList<QString> present = spellings.values(key);
        const QByteArray target = QFile::encodeName(dir.filePath(toName));
        if (existing == fs::Existing::Keep) {
            if (!present.isEmpty())
                continue;
            if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0)
                continue;
        } else {
            const QByteArray source = QFile::encodeName(from);
            if (::rename(source.constData(), target.constData()) != 0)
                continue;
            // rename() leaves both names when they name one file already.
            struct stat a, b;
            if (::stat(source.constData(), &a) == 0 && ::stat(target.constData(), &b) == 0 && a.st_dev == b.st_dev
                && a.st_ino == b.st_ino && ::unlink(source.constData()) != 0)
                continue;
            for (const QString &other : present)
                if (other != toName)
                    QFile::remove(dir.filePath(other));
            spellings.remove(key);
        }
        spellings.insert(key, toName);
        ++renamed;
    }
    return renamed;
}

Result<void> linkFile(const QString &from, const QString &to, bool *taken)
{
    const bool linked = ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    if (taken)
        *taken = !linked && errno == EEXIST;
    if (!linked)
        return makeError(QStringLiteral("Cannot link %1 to %2").arg(from, to));
    return {};
}

Result<void> copyUnsynced(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Cannot read %1: %2").arg(from, in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return makeError(QStringLiteral("Cannot create %1: %2").arg(to, out.errorString()));
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
            out.close();
            QFile::remove(to);
            return makeError(QStringLiteral("Cannot copy %1 to %2").arg(from, to));
        }
        if (n == 0)
            break;
    }
    if (!out.flush()) {
        out.close();
        QFile::remove(to);
        return makeError(QStringLiteral("Cannot write %1: %2").arg(to, out.errorString()));
    }
    startWriteback(out.handle());
    return {};
}

} // namespace kv::services
