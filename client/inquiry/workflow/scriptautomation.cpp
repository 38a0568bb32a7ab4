/*
 * Runs script methods for other programs over a local socket and, at the end, holds the blocking
 * client function for the same exchange. A peer that passes the user check gets its own
 * TKVScriptEngine, frame reader and call queue, kept alive by the lambdas tied to its socket.
 * Incoming bytes pass through the frame reader into the queue; a zero-delay timer then takes one
 * call at a time to invoke() and writes the result back as one frame. Failures inside invoke()
 * come back as error results, so a failed call is answered and the connection goes on.
 */
#include "scriptautomation.h"

#include <ipc/frame.h>
#include <ipc/peercredentials.h>
#include <ipc/runtimefolder.h>
#include <prompter/prompter.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <memory>

namespace kv::inquiry {

namespace {

// Next to "ok" stands either "value" or "error", so a reader must test "ok" first, as
// callScriptAutomation() does. A call that returns nothing has an invalid QVariant, which becomes
// a JSON null.
QByteArray answer(const Result<QVariant> &result)
{
    QJsonObject o;
    o.insert(QStringLiteral("ok"), result.ok());
    if (result.ok())
        o.insert(QStringLiteral("value"), QJsonValue::fromVariant(result.value()));
    else
        o.insert(QStringLiteral("error"), result.error());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

ScriptAutomationServer::ScriptAutomationServer(ScriptServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_owner(::geteuid())
{
}

ScriptAutomationServer::~ScriptAutomationServer() { close(); }

Result<void> ScriptAutomationServer::listen(const QString &socketPath)
{
    // A second listen() replaces the first server. When a later step fails, the idle server object
    // stays in m_server until the next close().
    close();
    if (Result<void> folder = ipc::ensureSocketFolder(socketPath); !folder)
        return folder;
    m_server = new QLocalServer(this);
    // Qt applies the access option when the socket is created, so it must be set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        // A socket file left by a program that died is replaced; a live one is not.
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        // A connection within half a second proves that a running program owns the path; otherwise
        // the file counts as left over and is removed so that the second listen() can bind to it.
        if (probe.waitForConnected(500))
            return makeError(QStringLiteral("Another program already serves %1").arg(socketPath));
        QLocalServer::removeServer(socketPath);
        if (!m_server->listen(socketPath))
            return makeError(QStringLiteral("Cannot listen on %1: %2").arg(socketPath, m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, &ScriptAutomationServer::accept);
    return {};
}

// Can be called repeatedly, because the pointer is reset. Qt makes accepted sockets children of
// the server, so deleting it also destroys the open connections; serve() notices this through its
// QPointer.
void ScriptAutomationServer::close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

void ScriptAutomationServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const ipc::PeerCredentials peer = ipc::peerCredentials(int(socket->socketDescriptor()));
        // A peer whose credentials cannot be read is refused like one of another user. With owner
        // 1000, only a known uid of 1000 gets through.
        if (!peer.known || peer.uid != m_owner) {
            Q_EMIT peerRejected(peer.uid);
            socket->abort();
            // serve() is what normally ties a socket's deletion to its disconnect, so a refused
            // socket has to be released here.
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void ScriptAutomationServer::serve(QLocalSocket *socket)
{
    // The object of this connection: no inquiry, no contact.
    struct Connection {
        std::shared_ptr<TKVScriptEngine> object;
        ipc::FrameReader reader;
        QList<QJsonObject> waiting; // calls taken, not yet run
        bool busy = false;
    };
    // Shared by the read handler and the runner, so the queue and the engine outlive the socket
    // when it goes away during a call.
    auto connection = std::make_shared<Connection>();
    connection->object = std::make_shared<TKVScriptEngine>(m_services);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A call may ask the operator (a modal box with its own event loop), in
    // which the caller can hang up and its socket go: calls run outside the
    // socket's read, one after the other, and are answered only while the
    // caller is still connected.
    auto runNext = std::make_shared<std::function<void(QPointer<QLocalSocket>)>>();
    *runNext = [this, connection, weakRun = std::weak_ptr(runNext)](QPointer<QLocalSocket> guarded) {
        // A call that finds the connection busy stays queued; the running call schedules the next
        // one when it ends.
        if (!guarded || connection->busy || connection->waiting.isEmpty())
            return;
        const QJsonObject request = connection->waiting.takeFirst();
        // Stays set while invoke() may be inside a nested event loop. Calls that arrive then are
        // only queued, which keeps them in order and stops two from using the same engine at once.
        connection->busy = true;
        // The server may also be destroyed inside that nested loop. Between the call and the test
        // of this pointer, only the shared connection may be touched, no member of the server.
        const QPointer<ScriptAutomationServer> self(this);
        const Result<QVariant> result = invoke(*connection->object, request.value(QStringLiteral("method")).toString(),
                                               request.value(QStringLiteral("args")).toArray().toVariantList());
        connection->busy = false;
        if (!self || !guarded)
            return; // the caller hung up meanwhile
        if (guarded->state() == QLocalSocket::ConnectedState) {
            guarded->write(ipc::encodeFrame(answer(result)));
            guarded->flush();
        }
        // The function holds itself weakly, because a strong reference would be a cycle that never
        // frees the connection. The timer returns to the event loop between calls instead of
        // recursing, and its strong reference keeps the function alive until it has run.
        if (auto run = weakRun.lock(); run && !connection->waiting.isEmpty())
            QTimer::singleShot(0, this, [run, guarded] { (*run)(guarded); });
    };
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, connection, runNext] {
        // One read may hold part of a frame or several. If two and a half frames arrive, two calls
        // are queued and the rest waits in the reader. A payload that is not a JSON object becomes
        // an empty request, which is answered as an unknown method.
        connection->reader.append(socket->readAll());
        while (std::optional<QByteArray> payload = connection->reader.next())
            connection->waiting.append(QJsonDocument::fromJson(*payload).object());
        // Once framing has failed, no later frame can be trusted to start in the right place, so
        // the connection is dropped without an answer.
        if (connection->reader.failed()) {
            socket->abort();
            return;
        }
        // Several reads can each start a timer before the first one fires; the surplus runs find
        // the queue empty or the connection busy and return.
        if (!connection->waiting.isEmpty() && !connection->busy)
            QTimer::singleShot(0, this, [runNext, guarded = QPointer<QLocalSocket>(socket)] { (*runNext)(guarded); });
    });
}

// Method names match without regard to case. Missing arguments do not fail: value(i) yields an
// invalid QVariant, read as empty text or 0.
Result<QVariant> ScriptAutomationServer::invoke(TKVScriptEngine &object, const QString &method, const QVariantList &args)
{
    auto text = [&args](int i) { return args.value(i).toString(); };
    const QString m = method.toLower();
    try {
        if (m == QLatin1String("cmfieldasstring"))
            return QVariant(object.CMFieldAsString(text(0)));
        if (m == QLatin1String("cmfieldasboolean"))
            return QVariant(object.CMFieldAsBoolean(text(0)));
        // JSON has no date type, so the date travels as ISO text.
        if (m == QLatin1String("cmfieldasdatetime"))
            return QVariant(object.CMFieldAsDateTime(text(0)).toString(Qt::ISODate));
        if (m == QLatin1String("cmfieldasfloat"))
            return QVariant(object.CMFieldAsFloat(text(0)));
        if (m == QLatin1String("cmfieldasinteger"))
            return QVariant(object.CMFieldAsInteger(text(0)));
        if (m == QLatin1String("inqfieldasstring"))
            return QVariant(object.InqFieldAsString(text(0)));
        if (m == QLatin1String("confirmemail"))
            return QVariant(object.ConfirmEmail(text(0)));
        if (m == QLatin1String("lookupkvuser"))
            return QVariant(object.LookupKVUser(text(0)));
        if (m == QLatin1String("lookupsalesperson"))
            return QVariant(object.LookupSalesperson(text(0)));
        if (m == QLatin1String("emailtemplateid")) {
            const int templateId = args.value(0).toInt();
            const QString address = text(2);
            // Without an address the call succeeds with an empty value, and the operator is not
            // asked.
            if (address.isEmpty())
                return QVariant();
            // Mail leaves only when the operator agrees to this caller's request.
            if (!m_services.prompter->confirm(QStringLiteral("Confirm"),
                                              QStringLiteral("A program on this computer asks to send e-mail template %1 to "
                                                             "%2.\r\nDo you want to send it?")
                                                  .arg(templateId)
                                                  .arg(address)))
                return makeError(QStringLiteral("The operator did not allow the e-mail to be sent."));
            object.EmailTemplateId(templateId, text(1), address);
            return QVariant();
        }
    } catch (const Exception &e) {
        return makeError(e.message());
    } catch (const std::exception &e) {
        return makeError(QString::fromUtf8(e.what()));
    }
    return makeError(QStringLiteral("Unknown method %1").arg(method));
}

// Connecting, sending and waiting for the answer each get the full timeout, so with 30000 ms a
// call can take about 90 seconds in the worst case.
Result<QVariant> callScriptAutomation(const QString &socketPath, const QString &method, const QVariantList &args, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return makeError(QStringLiteral("The script automation object is not reachable: %1").arg(socket.errorString()));
    // The server's user is checked before the request is written, so a server that fails the check
    // receives nothing.
    if (auto same = ipc::checkServerUser(int(socket.socketDescriptor()), socketPath); !same)
        return same.failure();
    QJsonObject request;
    request.insert(QStringLiteral("method"), method);
    request.insert(QStringLiteral("args"), QJsonArray::fromVariantList(args));
    socket.write(ipc::encodeFrame(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    if (!socket.waitForBytesWritten(timeoutMs))
        return makeError(QStringLiteral("The request could not be sent: %1").arg(socket.errorString()));
    ipc::FrameReader reader;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (std::optional<QByteArray> payload = reader.next()) {
            const QJsonObject o = QJsonDocument::fromJson(*payload).object();
            if (o.value(QStringLiteral("ok")).toBool())
                return o.value(QStringLiteral("value")).toVariant();
            return makeError(o.value(QStringLiteral("error")).toString());
        }
        if (reader.failed())
            return makeError(QStringLiteral("The answer was malformed."));
        // The wait shrinks with every partial read: with 30000 ms allowed and 12000 ms gone, 18000
        // ms remain. A server that sends piece by piece cannot extend the limit.
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            return makeError(QStringLiteral("No answer from the script automation object (%1)").arg(socket.errorString()));
        reader.append(socket.readAll());
    }
}

} // namespace kv::inquiry
