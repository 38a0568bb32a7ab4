/*
 * Reads from the kernel who holds the other end of a connected local socket, and builds on it the
 * check a sender makes before it writes, in which an unidentified peer is refused just like a
 * foreign one.
 */
#include "peercredentials.h"

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::ipc {

PeerCredentials peerCredentials(int socketDescriptor)
{
    PeerCredentials result;
    struct ucred cred {};
    socklen_t length = sizeof(cred);
    // A negative descriptor or a failed call leaves `known` false and both ids at -1, so callers
    // test `known` before they compare ids.
    if (socketDescriptor >= 0 && ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0) {
        result.pid = cred.pid;
        result.uid = cred.uid;
        result.gid = cred.gid;
        result.known = true;
    }
    return result;
}

Result<void> checkServerUser(int socketDescriptor, const QString &socketPath, const QList<uid_t> &others)
{
    const PeerCredentials peer = peerCredentials(socketDescriptor);
    if (!peer.known)
        return makeError(ErrorKind::Refused,
                         QStringLiteral("The program at %1 cannot be identified; nothing was sent to it.").arg(socketPath));
    if (peer.uid == ::geteuid() || others.contains(peer.uid))
        return {};
    // The number stands in when the uid has no passwd entry.
    QString who = QStringLiteral("uid %1").arg(peer.uid);
    if (const struct passwd *pw = ::getpwuid(peer.uid))
        who = QString::fromLocal8Bit(pw->pw_name);
    return makeError(ErrorKind::Refused,
                     QStringLiteral("The program at %1 runs as another user (%2); nothing was sent to it.").arg(socketPath, who));
}

} // namespace kv::ipc
