/*
 * Serves one link class to its callers over a local socket. listen() takes the lock and binds the
 * socket, and acceptConnections() makes one object per accepted peer. serve() then only decodes
 * frames into the connection's waiting list, while callNext() runs one call per event loop turn
 * and writes the reply. A call may run a nested event loop that drops connections, so serve(),
 * callNext() and release() look the socket up in m_connections afresh. release() drops the object
 * and starts the idle countdown again.
 */
#include "linkhostserver.h"

#include <filelock/netfilelock.h>
#include <ipc/peercredentials.h>
#include <ipc/runtimefolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <exception>

#include <unistd.h>

namespace kv::cmlinks {

QString linkServerSocketPath(const QUuid &classId)
{
    // Server and caller both build the path here, so the lower-case form without braces gives them
    // the same file name.
    return ipc::userRuntimeFolderPath() + QStringLiteral("/kelvaro-links/") + classId.toString(QUuid::WithoutBraces).toLower();
}

LinkHostServer::LinkHostServer(ObjectMaker maker, QObject *parent) : QObject(parent), m_maker(std::move(maker))
{
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        // The timer can run out while a caller is queued but not yet accepted; the pending check
        // keeps idle() from ending the program under it.
        if (m_connections.isEmpty() && !(m_server && m_server->hasPendingConnections()))
            Q_EMIT idle();
    });
}

LinkHostServer::~LinkHostServer() { close(); }

Result<void> LinkHostServer::listen(const QString &socketPath)
{
    // An earlier listen() would still hold the lock and the socket, and this one would then
    // collide with it.
    close();
    const QString folder = QFileInfo(socketPath).absolutePath();
    // The folder is the user's own: other users can neither reach the sockets
    // in it nor put a socket or lock of theirs there first.
    if (auto own = ipc::ensurePrivateFolder(QFileInfo(folder).absolutePath()); !own)
        return own;
    if (auto own = ipc::ensurePrivateFolder(folder); !own)
        return own;

    // The lock decides which process is the server; the loser leaves the
    // socket alone, so a caller never loses a server it is talking to.
    TFileLockAttempt attempt = NetFileLockTry(socketPath + QStringLiteral(".lock"));
    if (!attempt.lock) {
        // Only a lock held elsewhere is a Conflict, which startServing() turns into a quiet end;
        // other lock failures are reported as errors.
        if (attempt.failure == TFileLockFailure::HeldByOther)
            return Error{QStringLiteral("A server of this link already runs."), ErrorKind::Conflict};
        return Error{attempt.message, ErrorKind::Io};
    }
    m_lock = attempt.lock;
    QLocalServer::removeServer(socketPath); // left behind by a server that died
    m_server = new QLocalServer(this);
    // Must be set before listen(), which applies it when it creates the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        // Taken first, because close() deletes m_server.
        const QString why = m_server->errorString();
        close();
        return Error{QStringLiteral("Cannot listen on %1: %2").arg(socketPath, why), ErrorKind::Io};
    }
    connect(m_server, &QLocalServer::newConnection, this, &LinkHostServer::acceptConnections);
    // Does nothing while the interval is still 0; setIdleTimeout() starts the countdown then.
    restartIdleTimer();
    return {};
}

void LinkHostServer::close()
{
    for (QLocalSocket *socket : m_connections.keys()) {
        // Cut the signals before abort(), which can emit disconnected at once: release() would
        // then erase the entry and emit objectReleased() during the shutdown.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_connections.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    // The lock goes last, so that no other process can become the server while this one still has
    // its socket.
    if (m_lock) {
        m_lock->Release();
        m_lock = nullptr;
    }
}

void LinkHostServer::setIdleTimeout(int ms)
{
    m_idleTimer.setInterval(ms);
    restartIdleTimer();
}

void LinkHostServer::restartIdleTimer()
{
    // An interval of 0 means no idle limit. Starting a running timer begins the full countdown
    // again.
    if (m_server && m_connections.isEmpty() && m_idleTimer.interval() > 0)
        m_idleTimer.start();
}

void LinkHostServer::acceptConnections()
{
    // One newConnection signal can stand for several sockets. m_server is tested in each round in
    // case code run by the loop has called close().
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        const ipc::PeerCredentials peer = ipc::peerCredentials(int(socket->socketDescriptor()));
        // Checked before m_maker runs, so a peer that is unknown or of another user never causes
        // an object to be made.
        if (!peer.known || peer.uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_idleTimer.stop();
        Connection connection;
        try {
            auto made = m_maker();
            // A failed or empty result still keeps the connection: the caller gets the refusal as
            // the answer to its first request, the one RemoteLink::open() sends.
            if (made && *made)
                connection.object = *made;
            else
                connection.refusal = made ? Error{QStringLiteral("The link server could not create its object.")}
                                          : made.failure();
        } catch (const std::exception &e) {
            connection.refusal = Error{QString::fromLocal8Bit(e.what())};
        }
        // Read before the move below empties connection.object.
        const bool created = bool(connection.object);
        m_connections.insert(socket, std::move(connection));
        if (created)
            Q_EMIT objectCreated();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { release(socket); });
        // Bytes that came before readyRead was connected may bring no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0)
            serve(socket);
    }
}

void LinkHostServer::serve(QLocalSocket *socket)
{
    auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    found->reader.append(socket->readAll());
    while (std::optional<QByteArray> frame = found->reader.next()) {
        auto request = wire::decodeRequest(*frame);
        if (!request) {
            // abort() can run release() at once and erase the entry, so nothing may use `found`
            // after it.
            socket->abort();
            return;
        }
        found->waiting.append(std::move(*request));
    }
    if (found->reader.failed()) {
        socket->abort();
        return;
    }
    if (!found->waiting.isEmpty() && !found->busy)
        QTimer::singleShot(0, this, [this, guarded = QPointer<QLocalSocket>(socket)] { callNext(guarded); });
}

void LinkHostServer::callNext(const QPointer<QLocalSocket> &socket)
{
    // Calls run outside the socket's read: a link object may show a window with
    // an event loop of its own, in which the caller can leave and its socket go.
    if (!socket)
        return;
    auto found = m_connections.find(socket.data());
    // Several turns may be queued for one socket; the surplus ones find it busy or its list empty
    // and end here.
    if (found == m_connections.end() || found->busy || found->waiting.isEmpty())
        return;
    const wire::Request request = found->waiting.takeFirst();
    wire::Reply reply;
    if (!found->object) {
        reply = wire::failure(found->refusal.message, found->refusal.kind);
    } else {
        found->busy = true;
        // Hold the object for the call: a caller leaving midway releases
        // it only after the call has returned.
        LinkRef object = found->object;
        const QPointer<LinkHostServer> self(this);
        try {
            reply = m_dispatcher.dispatch(*object, request);
        } catch (const std::exception &e) {
            reply = wire::failure(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            reply = wire::failure(QStringLiteral("The link object failed without a message."));
        }
        if (!self || !socket)
            return; // the caller left during the call: nobody to answer
        // The old iterator may be stale: other callers coming or going during the call change the
        // hash.
        found = m_connections.find(socket.data());
        if (found == m_connections.end())
            return;
        found->busy = false;
    }
    if (socket->state() == QLocalSocket::ConnectedState)
        socket->write(ipc::encodeFrame(wire::encodeReply(reply)));
    // A busy connection gets no turn from serve(), so requests that arrived during the call are
    // picked up here.
    if (!found->waiting.isEmpty())
        QTimer::singleShot(0, this, [this, socket] { callNext(socket); });
}

void LinkHostServer::release(QLocalSocket *socket)
{
    auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    const bool hadObject = bool(found->object);
    m_connections.erase(found); // the last reference: the object goes
    // Deleted later, as this runs inside a signal of the socket itself.
    socket->deleteLater();
    if (hadObject)
        Q_EMIT objectReleased();
    restartIdleTimer();
}

} // namespace kv::cmlinks
