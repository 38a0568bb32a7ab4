#pragma once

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

} // namespace kv::ipc
