#include "peercredentials.h"

#include <sys/socket.h>

namespace kv::ipc {

PeerCredentials peerCredentials(int socketDescriptor)
{
    PeerCredentials result;
    struct ucred cred {};
    socklen_t length = sizeof(cred);
    if (socketDescriptor >= 0 && ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0) {
        result.pid = cred.pid;
        result.uid = cred.uid;
        result.gid = cred.gid;
        result.known = true;
    }
    return result;
}

} // namespace kv::ipc
