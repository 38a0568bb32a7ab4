/*
 * Sends one message to a local stream socket and waits for the receiver's answer. The steps are
 * fixed: connect, check which user serves the socket, send the whole frame, then read frames until
 * an acknowledgement comes. A single deadline runs through all of them, and only a "still working"
 * frame starts it afresh. The socket is non-blocking, so each wait goes through poll() with the
 * time that is left. A missing receiver is an outcome of its own, not an error.
 */
#include "messageclient.h"

#include "peercredentials.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The sender works on the plain socket: a job program that only reports to
// the scheduler then loads no network library at its start.

namespace kv::ipc {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Owns the descriptor, so that each early return of sendMessage() closes it.
class SocketHandle {
public:
    explicit SocketHandle(int fd) : m_fd(fd) {}
    ~SocketHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SocketHandle(const SocketHandle &) = delete;
    SocketHandle &operator=(const SocketHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// For poll(), too, -1 means no limit. The cap keeps a long remaining time within an int.
int remainingMs(const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left < 0)
        return -1; // never expires
    return int(std::min<qint64>(left, 1 << 30));
}

// Waits until `events` happen on `fd` or the deadline passes; the events
// that came (0 on time-out), or -1 with errno set.
int waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    // The time left is worked out anew in each round, so signals cannot stretch the wait.
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n;
        // May hold POLLERR or POLLHUP although nobody asked for them. The callers just try the
        // send or receive next, which shows what happened.
        return p.revents;
    }
}

} // namespace

Result<SendOutcome> sendMessage(const QString &socketPath, const Message &message, int timeoutMs,
                                const QList<uid_t> &serverUids)
{
    QDeadlineTimer deadline(timeoutMs);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    // No name, or one no socket can have, is no receiver.
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof(address.sun_path)))
        return SendOutcome{SendOutcome::Status::NoListener, 0};
    // The size test above leaves room for the closing zero, which comes from the initialisation of
    // `address`.
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));

    SocketHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0)
        return makeError(QStringLiteral("Cannot reach %1: %2").arg(socketPath, systemError(errno)));
    // A local connect succeeds or fails at once; with a full backlog it gives EAGAIN and is not
    // left in progress, so the call itself must be repeated.
    for (;;) {
        if (::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        // No file, no listener behind the file, or a path through something that is not a folder:
        // in each case nobody is there to receive.
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR)
            return SendOutcome{SendOutcome::Status::NoListener, 0};
        if (error != EAGAIN) // a full backlog is tried again until the time is up
            return makeError(QStringLiteral("Cannot reach %1: %2").arg(socketPath, systemError(error)));
        // The pause that follows is at most 10 ms and ends with the deadline: with 4 ms left it
        // lasts 4.
        if (deadline.hasExpired())
            return makeError(QStringLiteral("Cannot reach %1: %2").arg(socketPath, systemError(ETIMEDOUT)));
        ::poll(nullptr, 0, std::min(10, std::max(0, remainingMs(deadline))));
    }
    // Done before the first byte is sent, so a refused server learns nothing of the message.
    if (auto same = checkServerUser(socket.fd(), socketPath, serverUids); !same)
        return same.failure();
    const QByteArray frame = encodeFrame(encodeMessage(message));
    // The 4 bytes of the length do not count. A FrameReader at the other end fails on a larger
    // payload, so it is refused here with a clear error.
    if (frame.size() - 4 > kMaxFrameSize)
        return makeError(QStringLiteral("Message to %1 is too large").arg(socketPath));
    // The socket may take only part of a large frame; `sent` marks where the next round goes on.
    for (qsizetype sent = 0; sent < frame.size();) {
        const ssize_t n = ::send(socket.fd(), frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        const int error = errno;
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0 && error != EAGAIN)
            return makeError(QStringLiteral("Cannot send to %1: %2").arg(socketPath, systemError(error)));
        // The socket's buffer is full, so wait until the receiver has read some of it.
        const int events = waitFor(socket.fd(), POLLOUT, deadline);
        if (events == 0)
            return makeError(QStringLiteral("Cannot send to %1: %2").arg(socketPath, systemError(ETIMEDOUT)));
        if (events < 0)
            return makeError(QStringLiteral("Cannot send to %1: %2").arg(socketPath, systemError(errno)));
    }
    FrameReader reader;
    // Looks at the frames collected so far. An empty result means to read on; anything else,
    // success or error, is the final result of sendMessage().
    auto answer = [&]() -> std::optional<Result<SendOutcome>> {
        while (auto payload = reader.next()) {
            if (isWorking(*payload)) {
                // The receiver took the message and is still at it (a window
                // it opened for the request, say): wait the time-out again.
                deadline.setRemainingTime(timeoutMs);
                continue;
            }
            // A payload that is neither empty nor 8 bytes long is no valid answer and ends the
            // exchange.
            if (const auto ack = decodeAck(*payload))
                return Result<SendOutcome>(SendOutcome{SendOutcome::Status::Delivered, *ack});
            return Result<SendOutcome>(makeError(QStringLiteral("Invalid answer from %1").arg(socketPath)));
        }
        if (reader.failed())
            return Result<SendOutcome>(makeError(QStringLiteral("Invalid answer from %1").arg(socketPath)));
        return std::nullopt;
    };
    char buffer[4096];
    for (;;) {
        const int events = waitFor(socket.fd(), POLLIN, deadline);
        if (events < 0)
            return makeError(QStringLiteral("Cannot read the answer of %1: %2").arg(socketPath, systemError(errno)));
        // The message has been sent whole by now, so this error does not say whether the receiver
        // acted on it.
        if (events == 0)
            return makeError(QStringLiteral("No answer from %1 within %2 ms").arg(socketPath).arg(timeoutMs));
        // Everything that came, an answer that arrives together with the
        // close included.
        bool closed = false;
        // Reads until the socket has nothing more; an answer longer than the buffer is put
        // together by `reader`.
        for (;;) {
            const ssize_t n = ::recv(socket.fd(), buffer, sizeof(buffer), 0);
            if (n > 0) {
                reader.append(QByteArray(buffer, qsizetype(n)));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Zero is the peer's orderly close. Errors other than "nothing there yet", such as a
            // reset connection, count as closed too.
            closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        // Must come before the test of `closed`: a receiver may answer and close at once, and its
        // answer still counts.
        if (auto done = answer())
            return std::move(*done);
        if (closed)
            return makeError(QStringLiteral("%1 closed the connection without answering").arg(socketPath));
    }
}

} // namespace kv::ipc
