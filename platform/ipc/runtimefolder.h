#pragma once

#include <core/result.h>
#include <serverfolder/serverfolder.h>

#include <QString>

namespace kv::ipc {

// Programs meet through named sockets in the "Runtime" folder of the server
// folder: the socket of a named window or mailslot is that folder + its name.
// A socket path is limited to 107 bytes; when the server folder is too deep
// for that, the sockets go to a folder in the temporary folder named after a
// hash of the server folder, so all programs on the machine still agree.
QString socketPath(const ServerFolder &serverFolder, const QString &name);

// Creates the folder of a socket path when missing.
Result<void> ensureSocketFolder(const QString &socketPath);

} // namespace kv::ipc
