#include "linkserverconnector.h"

#include "linkhostserver.h"
#include "remotelink.h"

#include <ipc/peercredentials.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

namespace kv::cmlinks {

namespace {

std::unique_ptr<QLocalSocket> tryConnect(const QString &socketPath)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath);
    if (socket->waitForConnected(1000))
        return socket;
    return nullptr;
}

// A server found at the socket must be this user's own program.
Result<void> checkServer(QLocalSocket &socket, const QString &socketPath)
{
    auto same = ipc::checkServerUser(int(socket.socketDescriptor()), socketPath);
    if (!same)
        socket.abort();
    return same;
}

Result<LinkRef> connectOnce(const QUuid &classId, const QString &program, const LinkServerConnectOptions &options)
{
    const QString name = QFileInfo(program).fileName();
    const QString socketPath = linkServerSocketPath(classId);
    auto socket = tryConnect(socketPath);
    if (!socket) {
        const QFileInfo file(program);
        if (!file.isAbsolute())
            return Error{QStringLiteral("The link server path \"%1\" is not an absolute path.").arg(program),
                         ErrorKind::InvalidInput};
        if (!file.isFile() || !file.isExecutable())
            return Error{QStringLiteral("The link server %1 is not installed.").arg(program), ErrorKind::NotFound};
        // Several callers may start the program at once: only one of them
        // becomes the server, the others end at once.
        if (!QProcess::startDetached(program, {embeddingSwitch(), classId.toString(QUuid::WithBraces)}))
            return Error{QStringLiteral("The link server %1 could not be started.").arg(program), ErrorKind::Failed};
        QElapsedTimer waited;
        waited.start();
        while (!(socket = tryConnect(socketPath))) {
            if (waited.elapsed() > options.startTimeoutMs)
                return Error{QStringLiteral("The link server %1 did not start in time.").arg(name), ErrorKind::Failed};
            QThread::msleep(25);
        }
    }
    if (auto same = checkServer(*socket, socketPath); !same)
        return same.failure();
    return RemoteLink::open(std::make_unique<LinkChannel>(std::move(socket), name, options.callTimeoutMs));
}

} // namespace

Result<LinkRef> connectLinkServer(const QUuid &classId, const QString &program,
                                  const LinkServerConnectOptions &options)
{
    auto object = connectOnce(classId, program, options);
    // A server that was just ending when the call came in drops the
    // connection: the second attempt starts a new one.
    if (!object && object.failedWith(ErrorKind::Io))
        object = connectOnce(classId, program, options);
    return object;
}

void installLinkServerConnector(LinkObjectFactory &factory, const LinkServerConnectOptions &options)
{
    factory.setOutOfProcessConnector([options](const QUuid &classId, const QString &program) {
        return connectLinkServer(classId, program, options);
    });
}

} // namespace kv::cmlinks
