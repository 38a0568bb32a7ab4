#pragma once
// Attachments of hot tips: the checks of the attachment dialog, the cleaning
// of what is typed, the tips' own attachment folders in the server folder,
// and opening an attachment without a shell.
//
// A file attached from a workstation's own disk would be out of reach of
// every other user, so it is stored: copied (under a temporary name, then
// renamed) into the tip's folder "Links/HotTips/<TIPID>/" of the server
// folder under a cleaned, unique name, and the tip keeps that path. A file
// already inside the tips' attachment folder is kept where it is. Opening
// gives the launcher only a web address of an allowed scheme or a plain
// file that really lies inside the tips' attachment folder (links and ".."
// resolved), never a program.
#include <core/result.h>

#include <QString>

namespace kv::launch {
class Launcher;
}

namespace kv::hottips {

// "Links/HotTips" of the server folder: where the attachments of tips lie.
QString attachmentRoot(const QString &serverFolder);
// The folder of one tip below it (its TIPID cleaned to a file name).
QString tipAttachmentFolder(const QString &serverFolder, const QString &tipId);

// A title or location as the list can keep it: control characters (line
// breaks would start another attachment) removed; a bar in a title becomes
// "/" (the bar separates title and location), one in an address "%7C".
QString cleanAttachmentTitle(const QString &title);
QString cleanAttachmentLocation(const QString &location);

// The dialog's check (tmr1Timer): a file of that name exists, or the text
// holds one of HTTP://, HTTPS://, FTP://, FTPS://, MAILTO: (any case).
bool isValidAttachmentLocation(const QString &location);

// True when `path` names a plain file inside the tips' attachment folder
// (after resolving links): the only files this client opens or keeps.
bool liesInAttachmentRoot(const QString &serverFolder, const QString &path);

// The location to keep for a chosen or typed location: web addresses as they
// are (cleaned); a file inside the attachment folder as it is; any other
// existing file copied into the tip's folder, the copy's path returned.
[[nodiscard]] Result<QString> storeAttachment(const QString &serverFolder, const QString &tipId, const QString &location);

// Opens an attachment through the launcher, after the checks above. The
// error text is the one the user sees.
[[nodiscard]] Result<void> openAttachment(launch::Launcher &launcher, const QString &serverFolder, const QString &location);

// "Unable to open the "%s" file\r\n\r\nError Message: %s"
QString unableToOpenText(const QString &location, const QString &reason);

} // namespace kv::hottips
