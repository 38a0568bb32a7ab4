#include "folderpublish.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

Result<FolderPublishResult> publishToFolder(const QString &buildFolder, const QString &target,
                                            const std::function<bool(const QString &)> &confirm)
{
    if (!looksLikePublishedSite(target) && !(confirm && confirm(target)))
        return makeError(ErrorKind::Refused,
                         QStringLiteral("The folder %1 holds files but is not a published status site; nothing was "
                                        "published there.")
                             .arg(QDir::toNativeSeparators(target)));
    QDir dir(target);
    if (!dir.exists() && !QDir().mkpath(target))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(target)));
    FolderPublishResult result;
    const QStringList old = dir.entryList(QDir::Files | QDir::Hidden);
    const QStringList fresh = QDir(buildFolder).entryList(QDir::Files);
    // Copy first under temporary names so that a failure leaves the old site.
    for (const QString &name : fresh) {
        const QString temp = dir.filePath(QStringLiteral(".kvpublish-") + name);
        QFile::remove(temp);
        if (!QFile::copy(QDir(buildFolder).filePath(name), temp))
            return makeError(ErrorKind::Io, QStringLiteral("Cannot copy %1 to %2").arg(name, QDir::toNativeSeparators(target)));
    }
    for (const QString &name : old) {
        if (name.startsWith(QLatin1String(".kvpublish-")))
            continue;
        if (QFile::remove(dir.filePath(name)))
            ++result.removed;
    }
    for (const QString &name : fresh) {
        if (!QFile::rename(dir.filePath(QStringLiteral(".kvpublish-") + name), dir.filePath(name)))
            return makeError(ErrorKind::Io, QStringLiteral("Cannot put %1 in place in %2").arg(name, QDir::toNativeSeparators(target)));
        ++result.published;
    }
    return result;
}

} // namespace kv::status
