/*
 * Turns what is dropped onto a links tab into files in the links folder, and then into the fields
 * of a link. Data flows one way: ReadDrop yields items, StoreDroppedItems writes each through
 * StoreDroppedItem, and FillDroppedLink sets type, description and file name from a stored path. A
 * name is claimed first, by creating an empty file, and filled afterwards, so a failure after the
 * claim has to remove that file again. No link record is created or saved here; the callers do
 * that with the returned paths.
 */
#include "droppedlinks.h"

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <fs/cleanfilename.h>
#include <fs/fileops.h>
#include <fs/fileresolver.h>
#include <prompter/prompter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>

namespace kv::links {

namespace {

const QString kMessageFormat = QStringLiteral("message/rfc822");
const QString kFileListFormat = QStringLiteral("text/uri-list");

// The extension of a name with its dot ("" without one; a leading dot is no
// extension).
QString extensionOf(const QString &name)
{
    // In "report.v2.pdf" the last dot is at 9, which gives ".pdf"; ".profile" has its only dot at
    // 0 and gives "".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// The destructor switches the hourglass off on every way out of the scope, exceptions included.
// Only a reference to the function is kept, so the function must outlive this object; an empty one
// is skipped.
class Hourglass {
public:
    explicit Hourglass(const std::function<void(bool)> &show) : m_show(show)
    {
        if (m_show)
            m_show(true);
    }
    ~Hourglass()
    {
        if (m_show)
            m_show(false);
    }

private:
    const std::function<void(bool)> &m_show;
};

} // namespace

QStringList ClipboardFormatList()
{
    return {kMessageFormat, kFileListFormat};
}

bool CanAcceptDrop(const QMimeData &data)
{
    for (const QString &format : ClipboardFormatList())
        if (data.hasFormat(format))
            return true;
    return false;
}

QList<TKVDragNDropLink> ReadDrop(const QMimeData &data)
{
    QList<TKVDragNDropLink> items;
    if (data.hasFormat(kMessageFormat)) {
        const QByteArray message = data.data(kMessageFormat);
        if (!message.isEmpty())
            items.append({QStringLiteral("Message.eml"), message});
    }
    // Not an "else": a drop offering both formats yields the message and the files. Folders and
    // web addresses fail the test below and are left out silently.
    if (data.hasFormat(kFileListFormat)) {
        for (const QUrl &url : data.urls())
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
                items.append({url.toLocalFile(), std::nullopt});
    }
    return items;
}

Result<QString> MakeUniqueLinkFileName(const QString &folder, const QString &fileName)
{
    const QString dir = fs::withTrailingSeparator(folder);
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(dir))
        return Error{QStringLiteral("The links folder %1 cannot be created.").arg(dir), ErrorKind::Io};
    const QString name = fs::cleanFileName(fileName, {}, QStringLiteral("Link"));
    const QString extension = extensionOf(name);
    QString base = name;
    // Only the final extension is set aside ("my.docs.doc" numbers as "my.docs1.doc").
    base.chop(extension.size());
    // Tries "plan.pdf", then "plan1.pdf", "plan2.pdf" and so on; the bound makes the search end
    // with an error after 99999.
    for (int n = 0; n < 100000; ++n) {
        const QString candidate = base + (n == 0 ? QString() : QString::number(n)) + extension;
        if (fs::defaultFileResolver().find(dir, candidate))
            continue; // taken, perhaps in another letter case
        QFile file(dir + candidate);
        // NewOnly makes the open fail when the file exists, so test and creation are one step; the
        // look-up above alone would leave a gap in which two workstations could pick the same
        // name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return dir + candidate;
        if (file.exists())
            continue; // another workstation took it just now
        // Another cause, such as a folder without write permission, would most likely fail for the
        // next number too, so the search stops.
        return Error{QStringLiteral("Unable to create %1: %2").arg(dir + candidate, file.errorString()), ErrorKind::Io};
    }
    return Error{QStringLiteral("No free file name for %1 in %2.").arg(name, dir), ErrorKind::Io};
}

Result<QString> StoreDroppedItem(const QString &folder, const TKVDragNDropLink &item)
{
    const QString offered = QFileInfo(item.fileName).fileName().isEmpty() ? item.fileName : QFileInfo(item.fileName).fileName();
    auto reserved = MakeUniqueLinkFileName(folder, offered);
    if (!reserved)
        return reserved.failure();
    const QString target = *reserved;
    // Without this the claimed name would stay behind as an empty file and push later files of
    // that name to the next number.
    auto giveBack = [&target](const Error &error) -> Result<QString> {
        QFile::remove(target);
        return error;
    };
    if (item.contents) {
        QSaveFile out(target);
        // QSaveFile writes to a temporary file that commit() renames over the claimed one, so a
        // short write or a failed commit leaves no half-written target.
        if (!out.open(QIODevice::WriteOnly) || out.write(*item.contents) != item.contents->size() || !out.commit())
            return giveBack(Error{QStringLiteral("Unable to write %1: %2").arg(target, out.errorString()), ErrorKind::Io});
        return target;
    }
    // Replace is required because the claimed empty file already stands at the target.
    if (auto copied = fs::copyFile(item.fileName, target, fs::Existing::Replace); !copied)
        return giveBack(copied.failure());
    return target;
}

int LinkTypeForFile(const QString &path)
{
    const QString extension = extensionOf(QFileInfo(path).fileName());
    if (extension.isEmpty())
        return 0;
    auto rows = data::GetObjectType(QStringLiteral("LinkLaunch"))
                    ->SelectWithParams(QStringLiteral("UPPER(DEFAULTEXT) = UPPER(:ext)"), {{QStringLiteral(":ext"), extension}},
                                       QStringLiteral("DESCRIPTION"));
    for (const auto &row : rows)
        if (auto type = data::Supports<data::ILINKLAUNCH>(row))
            return type->LINKLAUNCH_ID().AsInteger();
    return 0;
}

QString GetFileTypeDescription(const QString &path)
{
    // MatchExtension judges by the name alone and does not read the file. An unknown extension
    // yields the default type, which is turned into an empty description below.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.comment() : QString();
}

QList<StoredDrop> StoreDroppedItems(const LinkServices &services, const QList<TKVDragNDropLink> &items)
{
    QList<StoredDrop> stored;
    if (items.isEmpty())
        return stored;
    Hourglass hourglass(services.hourglass);
    const QString folder = linkFolders(services).links;
    for (const TKVDragNDropLink &item : items) {
        auto path = StoreDroppedItem(folder, item);
        if (!path) {
            services.prompter->error(QStringLiteral("Error"), path.error());
            break;
        }
        stored.append({*path, !item.contents.has_value()});
    }
    return stored;
}

void FillDroppedLink(const LinkFields &link, const StoredDrop &stored)
{
    const int type = LinkTypeForFile(stored.path);
    if (stored.plainFile || type == 0)
        link.launchId->Clear();
    else
        link.launchId->SetAsInteger(type);
    const QString description = GetFileTypeDescription(stored.path);
    if (description.isEmpty())
        link.description->Clear();
    else
        link.description->SetAsString(description);
    link.fileName->SetAsString(stored.path);
}

} // namespace kv::links
