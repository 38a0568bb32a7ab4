#pragma once

#include "linkdispatcher.h"

#include <contract/orvunknown.h>
#include <core/result.h>
#include <ipc/frame.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QLocalServer;
class QLocalSocket;
class TFileLock;

namespace kv::cmlinks {

// Where the one server process of a link class listens for the callers of
// this user: a socket in a private folder of the user's runtime folder, named
// after the class id.
QString linkServerSocketPath(const QUuid &classId);

// The server side of an out-of-process link: one process serves every caller
// of the machine's user. Each connection gets an object of its own (made when
// the caller connects), and the calls of all callers run one after the other
// on this object's thread, each outside the socket's read (a call may show a
// window). A caller that goes away, even in the middle of a call, has its
// object released once the call returns, and gets no answer. Only peers of the same user are served.
class LinkHostServer : public QObject {
    Q_OBJECT
public:
    using ObjectMaker = std::function<Result<LinkRef>()>;

    explicit LinkHostServer(ObjectMaker maker, QObject *parent = nullptr);
    ~LinkHostServer() override;

    // Listens on `socketPath`. A server of the same class already running is
    // a Conflict: that server serves the callers, and this one should end.
    Result<void> listen(const QString &socketPath);
    void close();

    // idle() is emitted once no caller has been connected for `ms`
    // (counted from listen() or from the last caller leaving).
    void setIdleTimeout(int ms);
    int objectCount() const { return int(m_connections.size()); }

Q_SIGNALS:
    void idle();
    void objectCreated();
    void objectReleased();

private:
    struct Connection {
        LinkRef object;
        Error refusal; // why no object could be made (answered to every call)
        ipc::FrameReader reader;
        QList<wire::Request> waiting; // taken, not yet called
        bool busy = false;            // one of its calls runs
    };

    void acceptConnections();
    void serve(QLocalSocket *socket);
    void callNext(const QPointer<QLocalSocket> &socket);
    void release(QLocalSocket *socket);
    void restartIdleTimer();

    ObjectMaker m_maker;
    LinkDispatcher m_dispatcher;
    QLocalServer *m_server = nullptr;
    TFileLock *m_lock = nullptr;
    QHash<QLocalSocket *, Connection> m_connections;
    QTimer m_idleTimer;
};

} // namespace kv::cmlinks
