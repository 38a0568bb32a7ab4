#include "messageclient.h"

#include "peercredentials.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace kv::ipc {

Result<SendOutcome> sendMessage(const QString &socketPath, const Message &message, int timeoutMs,
                                const QList<uid_t> &serverUids)
{
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError:
        case QLocalSocket::ConnectionRefusedError:
            return SendOutcome{SendOutcome::Status::NoListener, 0};
        default:
            return makeError(QStringLiteral("Cannot reach %1: %2").arg(socketPath, socket.errorString()));
        }
    }
    if (auto same = checkServerUser(int(socket.socketDescriptor()), socketPath, serverUids); !same) {
        socket.abort();
        return same.failure();
    }
    const QByteArray frame = encodeFrame(encodeMessage(message));
    if (frame.size() - 4 > kMaxFrameSize)
        return makeError(QStringLiteral("Message to %1 is too large").arg(socketPath));
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return makeError(QStringLiteral("Cannot send to %1: %2").arg(socketPath, socket.errorString()));
    }
    FrameReader reader;
    auto answer = [&]() -> std::optional<Result<SendOutcome>> {
        while (auto payload = reader.next()) {
            if (isWorking(*payload)) {
                // The receiver took the message and is still at it (a window
                // it opened for the request, say): wait the time-out again.
                deadline.setRemainingTime(timeoutMs);
                continue;
            }
            if (const auto ack = decodeAck(*payload)) {
                socket.disconnectFromServer();
                return Result<SendOutcome>(SendOutcome{SendOutcome::Status::Delivered, *ack});
            }
            return Result<SendOutcome>(makeError(QStringLiteral("Invalid answer from %1").arg(socketPath)));
        }
        if (reader.failed())
            return Result<SendOutcome>(makeError(QStringLiteral("Invalid answer from %1").arg(socketPath)));
        return std::nullopt;
    };
    for (;;) {
        const bool more = socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        reader.append(socket.readAll()); // an answer may arrive together with the close
        if (auto done = answer())
            return std::move(*done);
        if (!more) {
            if (socket.state() != QLocalSocket::ConnectedState)
                return makeError(QStringLiteral("%1 closed the connection without answering").arg(socketPath));
            return makeError(QStringLiteral("No answer from %1 within %2 ms").arg(socketPath).arg(timeoutMs));
        }
    }
}

} // namespace kv::ipc
