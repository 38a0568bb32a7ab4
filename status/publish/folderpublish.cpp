#include "folderpublish.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>

#include <fs/bulkfiles.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace kv::status {

bool looksLikePublishedSite(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    if (files.isEmpty())
        return true;
    for (const QString &f : files) {
        if (f.compare(QLatin1String("searchinquiry.htm"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {
const QString stagingMark = QStringLiteral(".kvstaging-");

QString stagingPrefix(const QString &target)
{
    return QLatin1Char('.') + QFileInfo(target).fileName() + stagingMark;
}

// Leftovers of a run that ended in the middle (its staging or old folder).
void removeLeftovers(const QString &target)
{
    const QFileInfo info(target);
    QDir parent = info.absoluteDir();
    for (const QString &name : parent.entryList({stagingPrefix(target) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        (void)fs::removeFolderTree(parent.filePath(name));
}

// The files of the old site left in `folder` (after a swap): they are
// removed with the folder; sub-folders moved there are not ours to delete.
int countFiles(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
}
} // namespace

Result<FolderPublishResult> publishToFolder(const QString &buildFolder, const QString &target,
                                            const std::function<bool(const QString &)> &confirm)
{
    if (!looksLikePublishedSite(target) && !(confirm && confirm(target)))
        return makeError(ErrorKind::Refused,
                         QStringLiteral("The folder %1 holds files but is not a published status site; nothing was "
                                        "published there.")
                             .arg(QDir::toNativeSeparators(target)));
    // A link to the site's folder: the folder it names is the one replaced.
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.exists() ? targetInfo.canonicalFilePath() : QDir::cleanPath(targetInfo.absoluteFilePath());
    const QString parentPath = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parentPath))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(parentPath)));
    removeLeftovers(folder);

    // The new site is written beside the old one, made durable with one sync
    // and then swapped in, so the folder always shows one whole site.
    const QString staging = parentPath + QLatin1Char('/') + stagingPrefix(folder)
                            + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
                            + QString::number(QRandomGenerator::system()->generate(), 16);
    if (!QDir().mkdir(staging))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(staging)));
    struct Cleanup {
        QString path;
        ~Cleanup()
        {
            if (!path.isEmpty())
                (void)fs::removeFolderTree(path);
        }
    } cleanup{staging};
    FolderPublishResult result;
    const QStringList fresh = QDir(buildFolder).entryList(QDir::Files);
    // A few threads: creating many small files is bound by the file system's
    // latency per file, which overlaps well.
    {
        std::atomic<qsizetype> next{0};
        std::mutex failureMutex;
        QString failure;
        auto work = [&] {
            for (qsizetype i = next++; i < fresh.size(); i = next++) {
                const QString &name = fresh.at(i);
                if (auto r = fs::copyNewFile(QDir(buildFolder).filePath(name), staging + QLatin1Char('/') + name); !r) {
                    std::lock_guard lock(failureMutex);
                    if (failure.isEmpty())
                        failure = QStringLiteral("Cannot copy %1 to %2: %3").arg(name, QDir::toNativeSeparators(target), r.error());
                    next = fresh.size();
                }
            }
        };
        std::vector<std::thread> workers;
        const int threads = int(std::clamp<qsizetype>(fresh.size() / 64, 1, 8));
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
        for (std::thread &w : workers)
            w.join();
        if (!failure.isEmpty())
            return makeError(ErrorKind::Io, failure);
    }
    if (auto r = fs::syncFileSystemOf(staging); !r)
        return r.failure();
    result.published = int(fresh.size());

    QDir dir(folder);
    if (!dir.exists()) {
        if (!QDir().rename(staging, folder))
            return makeError(ErrorKind::Io, QStringLiteral("Cannot put the site in place in %1").arg(QDir::toNativeSeparators(target)));
        cleanup.path.clear();
        (void)fs::syncFileSystemOf(parentPath);
        return result;
    }
    // Sub-folders of the target are not part of the site and stay with it;
    // so does the folder's access mode.
    const QStringList subFolders = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    QFile::setPermissions(staging, QFile::permissions(folder));
    auto swapped = subFolders.isEmpty() ? fs::exchangeFolders(staging, folder) : Result<bool>(false);
    if (!swapped)
        return swapped.failure();
    if (*swapped) {
        // `staging` now holds the old site; the caller removes it (see
        // removeOldSite), which can take a while on a busy disk.
        result.removed = countFiles(staging);
        result.oldSite = staging;
        cleanup.path.clear();
        (void)fs::syncFileSystemOf(parentPath);
        return result;
    }
    // No swap here (or sub-folders to keep): each file is renamed into place,
    // which replaces it in one step, then the old site's other files go.
    const QStringList old = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : fresh) {
        if (!QFile::exists(folder + QLatin1Char('/') + name) || QFileInfo(folder + QLatin1Char('/') + name).isFile()) {
            if (::rename(QFile::encodeName(staging + QLatin1Char('/') + name).constData(),
                         QFile::encodeName(folder + QLatin1Char('/') + name).constData())
                != 0)
                return makeError(ErrorKind::Io, QStringLiteral("Cannot put %1 in place in %2").arg(name, QDir::toNativeSeparators(target)));
        }
    }
    const QSet<QString> kept(fresh.begin(), fresh.end());
    for (const QString &name : old) {
        // Replaced by the new site's file, or removed.
        if (kept.contains(name) || QFile::remove(dir.filePath(name)))
            ++result.removed;
    }
    (void)fs::syncFileSystemOf(folder);
    return result;
}

Result<void> removeOldSite(const FolderPublishResult &published)
{
    if (published.oldSite.isEmpty())
        return {};
    return fs::removeFolderTree(published.oldSite);
}

} // namespace kv::status
