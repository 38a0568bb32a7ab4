#include "messageserver.h"

#include "runtimefolder.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

namespace kv::ipc {

namespace {

// Frame reader kept on each connection.
const char *const kReaderProperty = "kvFrameReader";

struct ConnectionState : QObject {
    FrameReader reader;
    PeerCredentials peer;
    QList<Message> waiting; // taken, not yet handed to the handler
    bool busy = false;      // the handler runs one of this connection's messages
    QTimer *keepAlive = nullptr;
};

ConnectionState *stateOf(QLocalSocket *socket)
{
    return socket ? socket->findChild<ConnectionState *>(QString::fromLatin1(kReaderProperty), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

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
    auto *state = stateOf(socket);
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
        state->waiting.append(*message);
    }
    if (state->reader.failed()) {
        socket->abort();
        return;
    }
    if (!state->waiting.isEmpty() && !state->busy)
        QTimer::singleShot(0, this, [this, guarded = QPointer<QLocalSocket>(socket)] { serveNext(guarded); });
}

void MessageServer::serveNext(const QPointer<QLocalSocket> &socket)
{
    // The handler runs outside the socket's read: it may show a window with an
    // event loop of its own, in which the sender can hang up and its socket go.
    auto *state = stateOf(socket.data());
    if (!state || state->busy || state->waiting.isEmpty())
        return;
    const Message message = state->waiting.takeFirst();
    const PeerCredentials peer = state->peer;
    state->busy = true;
    if (!state->keepAlive) {
        state->keepAlive = new QTimer(state);
        state->keepAlive->setInterval(kKeepAliveMs);
        QLocalSocket *raw = socket.data();
        connect(state->keepAlive, &QTimer::timeout, raw, [raw] {
            if (raw->state() == QLocalSocket::ConnectedState) {
                raw->write(encodeFrame(encodeWorking()));
                raw->flush();
            }
        });
    }
    state->keepAlive->start();
    const QPointer<MessageServer> self(this);
    const qint64 result = m_handler ? m_handler(message, peer) : 0;
    if (!self || !socket)
        return; // the sender hung up while its message ran: nobody to answer
    state = stateOf(socket.data());
    if (!state)
        return;
    state->keepAlive->stop();
    state->busy = false;
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(encodeFrame(encodeAck(result)));
        socket->flush();
    }
    if (!state->waiting.isEmpty())
        QTimer::singleShot(0, this, [this, socket] { serveNext(socket); });
}

} // namespace kv::ipc
