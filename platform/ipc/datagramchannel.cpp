/*
 * Carries whole messages between local programs over Unix datagram sockets bound to file paths. A
 * receiver binds a path, then hands out messages either through receive() or through a notifier
 * and a signal; both paths use readOne(), which filters by the sender's user. The allowed users
 * should be set before bind(), because the file mode of the socket is chosen there and a later
 * change affects only the filter. Sending needs no object: it checks the owner of the socket file,
 * makes a socket for one message and closes it.
 */
#include "datagramchannel.h"

#include "runtimefolder.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kv::ipc {

namespace {

// The length is that of the encoded bytes, not of the characters. It must be smaller than the
// array, so that a zero from the memset remains at the end: the callers also pass sun_path to
// unlink(), chmod() and lstat() as a C string.
bool fillAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (encoded.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return true;
}

// Reads errno, so call it before anything else can change that value.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

DatagramReceiver::DatagramReceiver(QObject *parent) : QObject(parent) {}

DatagramReceiver::~DatagramReceiver() { close(); }

// A sender without known credentials is refused whatever the list holds. This program's effective
// user passes even when the list does not name it.
bool DatagramReceiver::allowed(const PeerCredentials &sender) const
{
    return sender.known && (sender.uid == ::geteuid() || m_allowed.contains(sender.uid));
}

// Gives up an earlier binding first, even if the new one then fails.
Result<void> DatagramReceiver::bind(const QString &socketPath)
{
    close();
    if (auto folder = ensureSocketFolder(socketPath); !folder)
        return folder;
    sockaddr_un address;
    if (!fillAddress(socketPath, address))
        return makeError(QStringLiteral("The mailslot path %1 is too long").arg(socketPath));

    if (QFile::exists(socketPath)) {
        // A reader that still lives answers a connect; a stale file refuses it.
        const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool alive = probe >= 0
                           && ::connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
        if (probe >= 0)
            ::close(probe);
        if (alive)
            return makeError(QStringLiteral("Another program already reads the mailslot %1").arg(socketPath));
        ::unlink(address.sun_path);
    }

    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return makeError(QStringLiteral("Cannot create the mailslot %1: %2").arg(socketPath, systemError()));
    // Asks the kernel to attach the sender's credentials, which allowed() relies on. It is set
    // before the bind, while no sender can reach the socket yet.
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        // The text is taken before close(), which may overwrite errno.
        const QString why = systemError();
        ::close(m_fd);
        m_fd = -1;
        return makeError(QStringLiteral("Cannot create the mailslot %1: %2").arg(socketPath, why));
    }
    ::chmod(address.sun_path, m_allowed.isEmpty() ? 0600 : 0666);
    // Set only once the bind has worked, so close() removes no socket file but one this object
    // made. With a list of allowed users the file is open to everyone, and allowed() does the
    // sorting out.
    m_path = socketPath;
    return {};
}

void DatagramReceiver::close()
{
    // The notifier goes before the descriptor it watches is closed. Calling close() again does no
    // harm, as m_fd is then -1.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        QFile::remove(m_path);
    }
    m_path.clear();
}

// Passes over refused datagrams until an allowed one comes or the queue is empty. This relies on
// the non-blocking socket: otherwise the last round would hang.
std::optional<Datagram> DatagramReceiver::readOne()
{
    for (;;) {
        QByteArray buffer(kMaxDatagramSize, Qt::Uninitialized);
        iovec io{buffer.data(), static_cast<size_t>(buffer.size())};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        const ssize_t n = ::recvmsg(m_fd, &msg, MSG_CMSG_CLOEXEC);
        // An empty datagram gives n = 0 and is still a message, so only a negative count ends the
        // loop.
        if (n < 0)
            return std::nullopt; // nothing waiting (non-blocking) or an error
        Datagram datagram;
        datagram.data = buffer.left(n);
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred cred;
                // Copied out because the control data need not be aligned for a ucred.
                std::memcpy(&cred, CMSG_DATA(c), sizeof(cred));
                datagram.sender = PeerCredentials{cred.pid, cred.uid, cred.gid, true};
            }
        }
        // A datagram longer than any sender of ours writes arrives cut off:
        // half a message is not delivered.
        if ((msg.msg_flags & MSG_TRUNC) == 0 && allowed(datagram.sender))
            return datagram;
    }
}

// Takes what already waits before it polls. An empty result can come before the time is up, for
// instance when the datagram that ended the poll was refused, so callers should loop.
std::optional<Datagram> DatagramReceiver::receive(int timeoutMs)
{
    if (m_fd < 0)
        return std::nullopt;
    if (auto ready = readOne())
        return ready;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return std::nullopt;
    return readOne();
}

// Does nothing before bind() or when already started. close() deletes the notifier, so a new
// bind() needs a new call.
void DatagramReceiver::startNotifications()
{
    if (m_fd < 0 || m_notifier)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // Empties the queue at each activation, as several datagrams may be waiting.
        while (auto datagram = readOne())
            Q_EMIT datagramReceived(*datagram);
    });
}

Result<bool> sendDatagram(const QString &socketPath, const QByteArray &data, const QList<uid_t> &readerUids)
{
    if (data.size() > kMaxDatagramSize)
        return makeError(QStringLiteral("Message to the mailslot %1 is too large").arg(socketPath));
    sockaddr_un address;
    if (!fillAddress(socketPath, address))
        return makeError(QStringLiteral("The mailslot path %1 is too long").arg(socketPath));
    // The reader's socket file is made by the reader: one of another user is
    // somebody else listening in, and is told nothing.
    struct stat reader {};
    // A path that does not exist passes this test; sendto() then fails with ENOENT and the outcome
    // is false.
    if (::lstat(address.sun_path, &reader) == 0 && S_ISSOCK(reader.st_mode) && reader.st_uid != ::geteuid()
        && !readerUids.contains(reader.st_uid))
        return makeError(ErrorKind::Refused,
                         QStringLiteral("The mailslot %1 belongs to another user (uid %2); nothing was sent to it.")
                             .arg(socketPath)
                             .arg(reader.st_uid));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return makeError(QStringLiteral("Cannot write to the mailslot %1: %2").arg(socketPath, systemError()));
    // Does not wait for a reader with a full queue: that comes back as an error.
    const ssize_t n = ::sendto(fd, data.constData(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr *>(&address), sizeof(address));
    // Kept because close() may change errno; it is put back below for systemError().
    const int err = errno;
    ::close(fd);
    if (n == data.size())
        return true;
    // ENOENT means there is no socket file, ECONNREFUSED that one is left with no reader behind
    // it.
    if (n < 0 && (err == ENOENT || err == ECONNREFUSED))
        return false;
    errno = err;
    return makeError(QStringLiteral("Cannot write to the mailslot %1: %2").arg(socketPath, systemError()));
}

} // namespace kv::ipc
