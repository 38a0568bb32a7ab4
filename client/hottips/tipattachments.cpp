/*
 * Cleans, checks, stores and opens the attachments of tips. The paths are all built from the
 * server folder the caller passes in, and no state is kept between calls. Storing and opening
 * share two decisions: an existing file takes precedence over text that looks like an address, and
 * liesInAttachmentRoot tells whether a file already belongs to the tips. The path storeAttachment
 * returns is meant to be kept in the tip and later handed to openAttachment, which checks it
 * afresh.
 */
#include "tipattachments.h"

#include <data/hottips/hottip.h>
#include <data/hottips/tiplinks.h>

#include <fs/cleanfilename.h>
#include <fs/fileops.h>
#include <launcher/launcher.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kv::hottips {

QString attachmentRoot(const QString &serverFolder) { return QDir(serverFolder).filePath(QStringLiteral("Links/HotTips")); }

QString tipAttachmentFolder(const QString &serverFolder, const QString &tipId)
{
    return QDir(attachmentRoot(serverFolder)).filePath(fs::cleanFileName(tipId, {}, QStringLiteral("tip")));
}

namespace {
// Drops line breaks, tabs and other control characters, and also invisible format characters such
// as zero-width marks.
QString withoutControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            out += c;
    return out;
}
} // namespace

QString cleanAttachmentTitle(const QString &title)
{
    QString t = withoutControls(title);
    t.replace(QLatin1Char('|'), QLatin1Char('/'));
    // Trimming comes last, because removing a control character can leave blanks at either end.
    // For example, a tab, a space and "A|B" become "A/B".
    return t.trimmed();
}

QString cleanAttachmentLocation(const QString &location)
{
    QString l = withoutControls(location);
    // "%7C" is the percent-encoded form of the bar, so an address keeps its meaning.
    l.replace(QLatin1Char('|'), QLatin1String("%7C"));
    return l.trimmed();
}

bool isValidAttachmentLocation(const QString &location)
{
    if (location.isEmpty())
        return false;
    // isFile is false for a folder, so a folder's path does not pass.
    if (QFileInfo(location).isFile())
        return true;
    return isWebLocation(location);
}

bool liesInAttachmentRoot(const QString &serverFolder, const QString &path)
{
    // Both sides are made canonical before they are compared, which resolves links and "..". The
    // canonical path is empty for something that does not exist, so a missing root or file gives
    // false.
    const QString root = QFileInfo(attachmentRoot(serverFolder)).canonicalFilePath();
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !QFileInfo(real).isFile())
        return false;
    // The added slash makes the match end at a folder name: with the root "/srv/Links/HotTips", a
    // file in "/srv/Links/HotTips2" does not match.
    return real.startsWith(root + QLatin1Char('/'));
}

Result<QString> storeAttachment(const QString &serverFolder, const QString &tipId, const QString &location)
{
    // A chosen file is taken by its real name; only the copy's name is cleaned.
    const QString raw = location.trimmed();
    // The cleaned form serves for addresses and messages only. Looking up the file by it could
    // miss one whose real name holds a bar or an invisible character.
    const QString cleaned = cleanAttachmentLocation(location);
    if (raw.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Enter a location for this attachment or press cancel."));
    const QFileInfo source(raw);
    if (!source.exists()) {
        if (isWebLocation(cleaned))
            return cleaned;
        return makeError(ErrorKind::NotFound, QStringLiteral("The file \"%1\" does not exist.").arg(cleaned));
    }
    if (!source.isFile())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" is not a file.").arg(cleaned));
    // This comes before the tip's folder is made, so storing an already stored attachment again
    // neither copies it nor leaves an empty folder behind.
    if (liesInAttachmentRoot(serverFolder, raw))
        return QFileInfo(raw).canonicalFilePath();
    const QString folder = tipAttachmentFolder(serverFolder, tipId);
    if (!QDir().mkpath(folder))
        return makeError(ErrorKind::Io, QStringLiteral("The folder \"%1\" cannot be made.").arg(folder));
    const QString name = fs::cleanFileName(source.fileName(), folder, QStringLiteral("attachment"));
    const QString target = QDir(folder).filePath(name);
    if (auto copied = fs::copyFile(source.absoluteFilePath(), target, fs::Existing::Keep); !copied)
        return copied.failure();
    return target;
}

QString unableToOpenText(const QString &location, const QString &reason)
{
    // Both values are filled in by one arg call, so a "%1" or "%2" inside the location is left as
    // it stands and not taken for a place marker.
    return QStringLiteral("Unable to open the \"%1\" file\r\n\r\nError Message: %2").arg(location, reason);
}

Result<void> openAttachment(launch::Launcher &launcher, const QString &serverFolder, const QString &location)
{
    const QString trimmed = location.trimmed();
    // Checks run in order: address, existence, folder, program. Each failure has its own reason
    // inside the same message frame.
    if (!QFileInfo::exists(trimmed) && isWebLocation(trimmed)) {
        if (!isAllowedWebLink(trimmed))
            return makeError(ErrorKind::InvalidInput, unableToOpenText(location, QStringLiteral("Only web and mail addresses are opened.")));
        const QUrl url(linkAsBrowserReadsIt(trimmed));
        if (!url.isValid())
            return makeError(ErrorKind::InvalidInput, unableToOpenText(location, QStringLiteral("The address is not valid.")));
        if (auto opened = launcher.openUrl(url); !opened)
            return opened.failure().reworded(unableToOpenText(location, opened.error()));
        return {};
    }
    if (!QFileInfo::exists(trimmed))
        return makeError(ErrorKind::NotFound, unableToOpenText(location, QStringLiteral("The file does not exist.")));
    if (!liesInAttachmentRoot(serverFolder, trimmed))
        return makeError(ErrorKind::Refused,
                         unableToOpenText(location, QStringLiteral("The file lies outside the hot tips' attachment folder.")));
    // The type is checked on the resolved file, and that same path is opened, so a
    // harmless-looking link name does not hide a program behind it. Desktop entries are named
    // separately because they can start a program without being executable themselves.
    const QFileInfo info(QFileInfo(trimmed).canonicalFilePath());
    if (info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return makeError(ErrorKind::Refused, unableToOpenText(location, QStringLiteral("Programs are not started from a hot tip.")));
    if (auto opened = launcher.openDocument(info.filePath()); !opened)
        return opened.failure().reworded(unableToOpenText(location, opened.error()));
    return {};
}

} // namespace kv::hottips
