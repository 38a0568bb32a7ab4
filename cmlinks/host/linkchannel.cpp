/*
 * Carries one request at a time to a link server and blocks until its reply is in. The request
 * goes out as a frame, then incoming bytes gather in the reader until a whole frame can be
 * decoded. A failure on the way comes back as an Io error that names the server.
 */
#include "linkchannel.h"

#include <QElapsedTimer>

namespace kv::cmlinks {

LinkChannel::LinkChannel(std::unique_ptr<QLocalSocket> socket, QString serverName, int callTimeoutMs)
    : m_socket(std::move(socket)), m_serverName(std::move(serverName)), m_callTimeoutMs(callTimeoutMs)
{
}

Error LinkChannel::lost(const QString &what) const
{
    return Error{QStringLiteral("The link server %1 %2.").arg(m_serverName, what), ErrorKind::Io};
}

Result<wire::Reply> LinkChannel::call(const wire::Request &request)
{
    if (!isConnected())
        return lost(QStringLiteral("is no longer connected"));
    m_socket->write(ipc::encodeFrame(wire::encodeRequest(request)));
    // The timeout applies afresh to each wait here; the clock for the reply starts only once the
    // request is written out.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_callTimeoutMs))
            return lost(QStringLiteral("did not take the call (%1)").arg(m_socket->errorString()));
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (auto frame = m_reader.next()) {
            auto reply = wire::decodeReply(*frame);
            if (!reply) {
                m_socket->abort();
                return lost(QStringLiteral("sent a reply that could not be read"));
            }
            return *reply;
        }
        if (m_reader.failed()) {
            m_socket->abort();
            return lost(QStringLiteral("sent a reply that is too long"));
        }
        // Bytes already received are taken in before the connection state is checked, so a reply
        // sent just before the server closed still counts.
        if (m_socket->bytesAvailable() > 0) {
            m_reader.append(m_socket->readAll());
            continue;
        }
        // With a timeout of 5000 and 1200 ms gone, 3800 are left; after 5200 ms it is 0, since -1
        // would wait without limit.
        const int left = m_callTimeoutMs < 0 ? -1 : int(qMax<qint64>(0, m_callTimeoutMs - waited.elapsed()));
        if (m_socket->state() != QLocalSocket::ConnectedState)
            return lost(QStringLiteral("closed the connection during %1").arg(QString::fromLatin1(request.method)));
        if (left == 0 || !m_socket->waitForReadyRead(left)) {
            if (m_socket->state() != QLocalSocket::ConnectedState)
                return lost(QStringLiteral("closed the connection during %1")
                                .arg(QString::fromLatin1(request.method)));
            // A late reply would answer the wrong call: this connection is spent.
            m_socket->abort();
            return lost(QStringLiteral("did not answer %1 in time").arg(QString::fromLatin1(request.method)));
        }
    }
}

} // namespace kv::cmlinks
