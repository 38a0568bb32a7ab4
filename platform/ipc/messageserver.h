#pragma once

#include "frame.h"
#include "peercredentials.h"

#include <core/result.h>

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace kv::ipc {

// The receiving end of a named window: listens on a local socket, takes
// framed messages, hands each to the handler on the thread that owns the
// server (between other events, as a window procedure would) and answers with
// the handler's result. Only peers whose user id is allowed are heard: by
// default the user this program runs as; a peer of another user is dropped
// without an answer and reported by peerRejected().
//
// The handler never runs inside the socket's read: a message is taken, then
// handled from the event loop, and answered afterwards if its sender is still
// connected. A handler may therefore show a window with an event loop of its
// own; while it runs, the sender gets a "still working" frame every
// kKeepAliveMs, so a sender that waits is not cut off by its time-out, and a
// sender that hangs up meanwhile just gets no answer. The messages of one
// connection are handled one after the other.
class MessageServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<qint64(const Message &, const PeerCredentials &)>;

    explicit MessageServer(Handler handler, QObject *parent = nullptr);
    ~MessageServer() override;

    // Other users allowed besides the program's own.
    void setAllowedUids(const QList<uid_t> &uids) { m_allowed = uids; }

    // Listens on `socketPath`, creating its folder. Fails when another program
    // already listens there; a socket file left by a program that died is replaced.
    Result<void> listen(const QString &socketPath);
    void close();
    bool isListening() const;
    QString socketPath() const { return m_path; }

Q_SIGNALS:
    void peerRejected(uid_t uid);

private:
    void acceptConnections();
    void readFrom(QLocalSocket *socket);
    void serveNext(const QPointer<QLocalSocket> &socket);
    bool allowed(const PeerCredentials &peer) const;

    Handler m_handler;
    QList<uid_t> m_allowed;
    QLocalServer *m_server = nullptr;
    QString m_path;
};

} // namespace kv::ipc
