#pragma once

#include <core/result.h>
#include <serverfolder/serverfolder.h>

#include <QString>

namespace kv::ipc {

// Programs meet through named sockets in the "Runtime" folder of the server
// folder: the socket of a named window or mailslot is that folder + its name.
// A socket path is limited to 107 bytes; when the server folder is too deep
// for that, the socket goes to a folder in this user's runtime folder named
// after a hash of the server folder.
QString socketPath(const ServerFolder &serverFolder, const QString &name);

// Creates the folder of a socket path when missing; a folder in the user's
// runtime folder is made and checked as ensurePrivateFolder() does.
Result<void> ensureSocketFolder(const QString &socketPath);

// The user's runtime folder: where this user's own sockets and locks live
// (the client's single-instance lock and remote control, the link servers,
// the ticket folder, the locks of running programs). XDG_RUNTIME_DIR when set;
// without it "kelvaro-<uid>" in the temporary folder, a name another user can
// take first, which is why every use goes through userRuntimeFolder().
QString userRuntimeFolderPath();

// userRuntimeFolderPath(), made and checked by ensurePrivateFolder(): a folder
// somebody else made or can write in is refused and never used.
Result<QString> userRuntimeFolder();

// Makes `folder` with mode 0700 when missing (its parents as needed) and checks
// what stands there: a real folder (not a link), owned by this user, in which
// no other user can create or rename names. Anything else is an error of kind
// Refused that names the folder and its owner.
Result<void> ensurePrivateFolder(const QString &folder);

} // namespace kv::ipc
