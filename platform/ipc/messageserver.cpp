#include "messageserver.h"

#include "runtimefolder.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace kv::ipc {

namespace {

// Frame reader kept on each connection.
const char *const kReaderProperty = "kvFrameReader";

struct ConnectionState : QObject {
    FrameReader reader;
    PeerCredentials peer;
};

} // namespace

MessageServer::MessageServer(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler)) {}

MessageServer::~MessageServer() { close(); }

bool MessageServer::isListening() const { return m_server && m_server->isListening(); }

bool MessageServer::allowed(const PeerCredentials &peer) const
{
    if (!peer.known)
        return false;
    return peer.uid == ::geteuid() || m_allowed.contains(peer.uid);
}

Result<void> MessageServer::listen(const QString &socketPath)
{
    close();
    if (auto folder = ensureSocketFolder(socketPath); !folder)
        return folder;
    if (QFile::exists(socketPath)) {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            return makeError(QStringLiteral("Another program already listens on %1").arg(socketPath));
        }
        QLocalServer::removeServer(socketPath);
    }
    m_server = new QLocalServer(this);
    // Other users may only connect when some are allowed; their id is checked anyway.
    m_server->setSocketOptions(m_allowed.isEmpty() ? QLocalServer::UserAccessOption
                                                   : QLocalServer::WorldAccessOption);
    if (!m_server->listen(socketPath)) {
        const QString why = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return makeError(QStringLiteral("Cannot listen on %1: %2").arg(socketPath, why));
    }
    m_path = socketPath;
    connect(m_server, &QLocalServer::newConnection, this, &MessageServer::acceptConnections);
    return {};
}

void MessageServer::close()
{
    if (!m_server)
        return;
    m_server->close(); // also removes the socket file
    delete m_server;
    m_server = nullptr;
}

void MessageServer::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        const PeerCredentials peer = peerCredentials(static_cast<int>(socket->socketDescriptor()));
        if (!allowed(peer)) {
            Q_EMIT peerRejected(peer.uid);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *state = new ConnectionState;
        state->setParent(socket);
        state->setObjectName(QString::fromLatin1(kReaderProperty));
        state->peer = peer;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void MessageServer::readFrom(QLocalSocket *socket)
{
    auto *state = socket->findChild<ConnectionState *>(QString::fromLatin1(kReaderProperty), Qt::FindDirectChildrenOnly);
    if (!state)
        return;
    state->reader.append(socket->readAll());
    while (auto payload = state->reader.next()) {
        const auto message = decodeMessage(*payload);
        if (!message) {
            // Not a message of ours: the sender is dropped at once rather than
            // left waiting for an answer that never comes.
            socket->abort();
            return;
        }
        const qint64 result = m_handler ? m_handler(*message, state->peer) : 0;
        socket->write(encodeFrame(encodeAck(result)));
        socket->flush();
    }
    if (state->reader.failed())
        socket->abort();
}

} // namespace kv::ipc
