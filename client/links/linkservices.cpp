/*
 * Gathers what the link windows share: rights, folders, a common view of both link records, the
 * type filter and launching. Folders are worked out from the settings on each call and not cached.
 * Launching picks its path by the kind of the link's type: a document opened from its resolved
 * path, a program started with arguments, or a stored message handed to the viewer callback.
 * Failures it detects are thrown with a text for the user.
 */
#include "linkservices.h"

#include <maindata/globaldata.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <fs/fileresolver.h>
#include <launcher/launcher.h>

#include <QFileInfo>
#include <QProcess>

namespace kv::links {

LinkRights currentRights(const maindata::TMainData &mainData)
{
    LinkRights rights;
    // With no user logged in, the three rights keep their default of false.
    if (const auto &user = mainData.User().user()) {
        rights.add = user->SEC_ADD_LINK().AsBoolean();
        rights.edit = user->SEC_EDIT_LINK().AsBoolean();
        rights.remove = user->SEC_DEL_LINK().AsBoolean();
    }
    return rights;
}

LinkFolders linkFolders(const LinkServices &services)
{
    auto &settings = services.mainData->Settings();
    const QString server = fs::withTrailingSeparator(services.pathMapper.toLocal(settings.GetServerPath()));
    // A setting holding only spaces counts as unset. With server folder /srv/kv/ and no Links
    // MainDir, the result is /srv/kv/Links/.
    auto folder = [&](const QString &group, const QString &key, const QString &fallback) {
        const QString stored = settings.GetSettingDef(group, key, QString()).trimmed();
        if (!stored.isEmpty())
            return fs::withTrailingSeparator(services.pathMapper.toLocal(stored));
        // Never a folder relative to wherever the program happens to run.
        if (server.isEmpty() || QFileInfo(server).isRelative())
            throw Exception(QStringLiteral("The server folder is not known, so the folder %1 %2 cannot be found.").arg(group, key));
        return server + fallback;
    };
    LinkFolders f;
    // Both folders are worked out together, so one that cannot be found throws even for a caller
    // that needs just the other.
    f.links = folder(QStringLiteral("Links"), QStringLiteral("MainDir"), QStringLiteral("Links/"));
    f.inbox = folder(QStringLiteral("POSTOFFICE"), QStringLiteral("INBOX"), QStringLiteral("PostOfficeBoxes/In/"));
    f.linksSetting = settings.GetSettingDef(QStringLiteral("Links"), QStringLiteral("MainDir"), QString());
    return f;
}

// The pointers refer to fields held by the record itself. Storing the record beside them keeps it
// alive for as long as this struct exists.
LinkFields linkFields(const data::IInterfacePtr &record)
{
    LinkFields f;
    if (auto l = data::Supports<data::ILINKS>(record)) {
        f.record = record;
        f.key = &l->LINKS_ID();
        f.launchId = &l->LINKLAUNCH_ID();
        f.description = &l->LINKS_DESCRIPTION();
        f.fileName = &l->LINKFILENAME();
        f.date = &l->LINKDATE();
        f.user = &l->LINKUSER();
    } else if (auto c = data::Supports<data::ICONLINKS>(record)) {
        f.record = record;
        f.key = &c->CONLINKS_ID();
        f.launchId = &c->LINKLAUNCH_ID();
        f.description = &c->LINKS_DESCRIPTION();
        f.fileName = &c->LINKFILENAME();
        f.date = &c->LINKDATE();
        f.user = &c->LINKUSER();
    }
    return f;
}

std::shared_ptr<data::ILINKLAUNCH> loadLinkType(int linkLaunchId)
{
    // Id 0 means no type, so the query is skipped.
    if (linkLaunchId == 0)
        return nullptr;
    auto rows = data::GetObjectType(QStringLiteral("LinkLaunch"))
                    ->SelectWithParams(QStringLiteral("LINKLAUNCH_ID = :id"), {{QStringLiteral(":id"), linkLaunchId}});
    return rows.empty() ? nullptr : data::Supports<data::ILINKLAUNCH>(rows.front());
}

QStringList filterCaptions()
{
    return {QStringLiteral("Show All Items"), QStringLiteral("E-Mail Only"), QStringLiteral("File Attachments Only"),
            QStringLiteral("Other Files Only")};
}

// Matches filterCaptions by position, so an entry added or moved in one list must be added or
// moved in the other.
QStringList filterValues()
{
    return {QStringLiteral("*"), QStringLiteral("2,3,4,5,6,7,8,9"), QStringLiteral("1"), QStringLiteral("~")};
}

// For example, "2,3,4,5,6,7,8,9" lets type 4 through but not type 1, and "~" lets 10 through but
// not 9.
bool passesFilter(const QString &filter, int linkLaunchId)
{
    if (filter == QLatin1String("*"))
        return true;
    if (filter == QLatin1String("~"))
        return linkLaunchId > 9;
    for (const QString &piece : filter.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        if ((ok ? id : -1) == linkLaunchId)
            return true;
    }
    return false;
}

namespace {

QString namePart(const QString &fileName)
{
    // Both separators are looked for, as stored names may use either. With neither present the cut
    // is -1, and mid(0) returns the whole name.
    const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(cut + 1);
}

bool hasFolderPart(const QString &fileName)
{
    return fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'));
}

// The file `name` (a bare name; never leaves the folder) in `folder`, any
// letter case.
std::optional<QString> findIn(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    auto found = fs::defaultFileResolver().find(folder, name);
    // A folder of the same name does not count as a match.
    if (found && QFileInfo(*found).isFile())
        return found;
    return std::nullopt;
}

int linkKind(const std::shared_ptr<data::ILINKLAUNCH> &type)
{
    // A missing type reads as kind 0, the same as a type that starts nothing of its own.
    return type ? type->LINKTYPE().AsInteger() : 0;
}

} // namespace

// A returned path does not prove that the file exists: when nothing is found, the expected
// location comes back. Callers therefore test it with isFile.
QString resolveLinkFile(const LinkServices &services, const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    if (hasFolderPart(fileName)) {
        const QString local = services.pathMapper.toLocal(fileName);
        if (auto found = fs::defaultFileResolver().find(local))
            return *found;
        return local;
    }
    const LinkFolders folders = linkFolders(services);
    // The links folder is searched first, so its file wins when both folders hold the same name.
    if (auto found = findIn(folders.links, fileName))
        return *found;
    if (auto found = findIn(folders.inbox, fileName))
        return *found;
    return folders.links + fileName;
}

QStringList programArguments(const QString &linkParams, const QString &fileName)
{
    // Splitting has to come before the replacement. With parameters "-o %s" and the file "my
    // file.txt", the result is two arguments, "-o" and "my file.txt"; the other order would break
    // the name at its space.
    QStringList arguments = QProcess::splitCommand(linkParams);
    for (QString &a : arguments)
        a.replace(QLatin1String("%s"), fileName);
    return arguments;
}

bool LaunchLink(const LinkServices &services, const LinkFields &link, const std::shared_ptr<data::ILINKLAUNCH> &type,
                const std::shared_ptr<data::IINQUIRY> &inquiry, const std::shared_ptr<data::IInterfaceList> &linkList, bool readOnly)
{
    if (!link)
        return false;
    const QString fileName = link.fileName->AsString();
    const int launchId = link.launchId->AsInteger();
    // Links without a usable type are opened as plain documents. False is returned only for an
    // empty link or when there is no file name either.
    if (launchId == 0 || !type || linkKind(type) == 0) {
        if (fileName.isEmpty())
            return false;
        const QString path = resolveLinkFile(services, fileName);
        if (!QFileInfo(path).isFile())
            throw Exception(QStringLiteral("The linked file %1 does not exist.").arg(fileName));
        valueOrThrow(services.launcher->openDocument(path));
        return true;
    }
    switch (linkKind(type)) {
    case 1: {
        const QString params = type->LINKPARAMS().AsString();
        const QString command = type->LINKCOMMAND().AsString().trimmed();
        if (command.isEmpty())
            throw Exception(QStringLiteral("The link type \"%1\" names no program to start.").arg(type->DESCRIPTION().AsString()));
        // The program gets the file name as stored in the link, not a resolved path.
        valueOrThrow(services.launcher->startProgram(command, programArguments(params, fileName)));
        return true;
    }
    case 2: {
        const LinkFolders folders = linkFolders(services);
        // Only the last part of the stored name is used, so "mail\a.eml" is looked up as "a.eml"
        // in the links folder, then in the inbox folder.
        const QString name = namePart(fileName);
        auto found = findIn(folders.links, name);
        if (!found)
            found = findIn(folders.inbox, name);
        if (!found)
            throw Exception(QStringLiteral("Unable to locate the %1 E-Mail in the links folder %2").arg(name, folders.linksSetting));
        // Tested after the search, so a missing message file is reported ahead of a missing
        // viewer.
        if (!services.viewMessage)
            throw Exception(QStringLiteral("No message viewer is available to show %1.").arg(name));
        // The inquiry, link list and read-only flag matter to this kind alone; documents and
        // programs are launched without them.
        MessageViewRequest request;
        request.path = *found;
        request.inquiry = inquiry;
        request.linkList = linkList;
        request.link = link.record;
        request.type = type;
        request.readOnly = readOnly;
        services.viewMessage(request);
        return true;
    }
    // Kind 0 was handled above, so this is reached by kinds other than 0, 1 and 2.
    default:
        throw Exception(QStringLiteral("Unknown link type.  Unable to launch"));
    }
}

} // namespace kv::links
