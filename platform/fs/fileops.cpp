/*
 * Renames, copies and moves files while treating names that differ only in letter case as one
 * name. Renames, with or without a FolderNames listing, go through tryRename(), which reports
 * failure as an errno value plus the path of a blocking spelling; renameError() turns both into
 * the message. A move tries that rename first and turns to copy and delete only when the two paths
 * lie on different file systems. With Existing::Replace, other spellings are removed only once the
 * new file is in place.
 */
#include "fileops.h"

#include "fileresolver.h"

#include <core/atomicfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace kv::fs {

namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Other spellings of `path`'s name in its folder.
QStringList caseVariants(const QString &path)
{
    const QFileInfo info(path);
    QStringList variants;
    for (const QString &entry : QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                    | QDir::NoDotAndDotDot))
        if (entry != info.fileName() && entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            variants << info.absolutePath() + QLatin1Char('/') + entry;
    return variants;
}

// Compares canonical paths, so a link and its target count as the same file. A path that does not
// exist gives an empty canonical path.
bool sameFile(const QString &a, const QString &b)
{
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

// Deletes the other spellings of `to`, but spares one that resolves to the same file as `from`.
// Callers pass `to` twice, which spares a spelling that leads to the file just put in place.
void removeVariants(const QString &to, const QString &from)
{
    for (const QString &variant : caseVariants(to))
        if (!sameFile(variant, from))
            QFile::remove(variant);
}

Result<void> copyContent(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    AtomicFileWriter target;
    if (auto opened = target.open(to); !opened)
        return opened;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof(buffer));
        // read() gives a negative count on failure and 0 at the end, so a read error returns
        // before commit() and cannot pass for a shorter file.
        if (n < 0)
            return makeError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
        if (n == 0)
            break;
        if (auto written = target.write(buffer, n); !written)
            return written;
    }
    return target.commit();
}

// Renames in one step; false with `err` set when that fails. `knownVariants`,
// when given, are the other spellings of `to` (saves listing the folder).
bool tryRename(const QString &from, const QString &to, Existing existing, int &err, QString &blocker,
               const QStringList *knownVariants = nullptr)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    err = 0;
    if (existing == Existing::Replace) {
        if (::rename(src.constData(), dst.constData()) == 0) {
            // Runs only after the rename worked; a failed one leaves the other spellings
            // untouched.
            removeVariants(to, to);
            return true;
        }
        err = errno;
        return false;
    }
    // A spelling that is `from` itself does not block, so a rename may change letter case alone:
    // for "a.txt" to "A.txt" the variant found is the source. The exact name `to` is not in this
    // list; RENAME_NOREPLACE refuses it below.
    for (const QString &variant : knownVariants ? *knownVariants : caseVariants(to)) {
        if (!sameFile(variant, from)) {
            blocker = variant;
            err = EEXIST;
            return false;
        }
    }
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    err = errno;
    // EINVAL means the file system lacks the flag, ENOSYS that the kernel lacks the call; any
    // other error is the real answer and goes back as it is. In the fallback the link comes before
    // the unlink, so the content has a name at every moment.
    if (err != EINVAL && err != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing target too.
    if (::link(src.constData(), dst.constData()) != 0) {
        err = errno;
        return false;
    }
    ::unlink(src.constData());
    return true;
}

QString renameError(const QString &verb, const QString &from, const QString &to, int err, const QString &blocker)
{
    // With a blocker no rename was tried, so the message names the spelling in the way instead of
    // a system error text.
    if (!blocker.isEmpty())
        return QStringLiteral("Cannot %1 %2 to %3: %4 exists").arg(verb, from, to, blocker);
    return QStringLiteral("Cannot %1 %2 to %3: %4").arg(verb, from, to, systemError(err));
}

} // namespace

Result<void> renameFile(const QString &from, const QString &to, Existing existing)
{
    int err = 0;
    QString blocker;
    if (tryRename(from, to, existing, err, blocker))
        return {};
    return makeError(renameError(QStringLiteral("rename"), from, to, err, blocker));
}

FolderNames::FolderNames(QString folder) : m_folder(std::move(folder))
{
    // renameWithin() puts its own '/' between folder and name, so one at the end is dropped here;
    // the root "/" stays whole.
    if (m_folder.endsWith(QLatin1Char('/')) && m_folder.size() > 1)
        m_folder.chop(1);
    const QStringList entries = QDir(m_folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        m_byFolded[entry.toCaseFolded()].append(entry);
}

std::optional<QString> FolderNames::find(const QString &name) const
{
    const auto it = m_byFolded.constFind(name.toCaseFolded());
    // renameWithin() can leave an empty list behind when the last spelling is renamed away, and
    // first() needs an entry.
    if (it == m_byFolded.constEnd() || it->isEmpty())
        return std::nullopt;
    return it->contains(name) ? name : it->first();
}

Result<void> renameWithin(FolderNames &names, const QString &fromName, const QString &toName)
{
    const QString from = names.m_folder + QLatin1Char('/') + fromName;
    const QString to = names.m_folder + QLatin1Char('/') + toName;
    QStringList variants;
    // Leaves out toName itself, as caseVariants() does: an exact collision is for the rename to
    // refuse.
    for (const QString &entry : names.m_byFolded.value(toName.toCaseFolded()))
        if (entry != toName)
            variants << names.m_folder + QLatin1Char('/') + entry;
    int err = 0;
    QString blocker;
    if (!tryRename(from, to, Existing::Keep, err, blocker, &variants))
        return makeError(renameError(QStringLiteral("rename"), from, to, err, blocker));
    // The listing follows only a rename that worked. When just the case changes, both names share
    // one folded entry, so ["a.txt"] loses its old spelling and becomes ["A.txt"].
    names.m_byFolded[fromName.toCaseFolded()].removeOne(fromName);
    names.m_byFolded[toName.toCaseFolded()].append(toName);
    return {};
}

Result<void> copyFile(const QString &from, const QString &to, Existing existing)
{
    if (existing == Existing::Keep) {
        // caseVariants() skips the exact name, so that one needs its own check.
        if (QFileInfo::exists(to) || !caseVariants(to).isEmpty())
            return makeError(QStringLiteral("Cannot copy %1 to %2: the target exists").arg(from, to));
    }
    if (auto copied = copyContent(from, to); !copied)
        return copied;
    removeVariants(to, to);
    return {};
}

Result<void> moveFile(const QString &from, const QString &to, Existing existing)
{
    int err = 0;
    QString blocker;
    if (tryRename(from, to, existing, err, blocker))
        return {};
    // EXDEV says the paths are on different file systems. Any other error, such as an existing
    // target, ends the move here without a copy.
    if (err != EXDEV)
        return makeError(renameError(QStringLiteral("move"), from, to, err, blocker));
    if (auto copied = copyFile(from, to, existing); !copied)
        return copied;
    // The copy is already committed, so when this delete fails both files exist although an error
    // is returned.
    if (!QFile::remove(from))
        return makeError(QStringLiteral("Moved %1 to %2 but cannot delete the original").arg(from, to));
    return {};
}

} // namespace kv::fs
