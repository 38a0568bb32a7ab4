#pragma once

#include <core/result.h>

#include <QList>
#include <QString>

#include <sys/types.h>

namespace kv::ipc {

// Who is at the other end of a local socket, as the kernel tells it.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    bool known = false;
};

// The credentials of the peer of a connected local stream socket.
PeerCredentials peerCredentials(int socketDescriptor);

// A caller's check of the program it reached at `socketPath`: it must run as
// this user (or as one of `others`). Otherwise an error of kind Refused that
// names the socket and the user found there; the caller then sends nothing.
Result<void> checkServerUser(int socketDescriptor, const QString &socketPath, const QList<uid_t> &others = {});

} // namespace kv::ipc
