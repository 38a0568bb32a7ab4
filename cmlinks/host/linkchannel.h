#pragma once

#include "linkwire.h"

#include <ipc/frame.h>

#include <QLocalSocket>
#include <QString>

#include <memory>

namespace kv::cmlinks {

// The caller's end of a connection to a link server: sends one request and
// waits for its reply, without an event loop. Used from the thread that made it.
class LinkChannel {
public:
    // `callTimeoutMs` bounds the wait for one reply; -1 waits as long as the
    // server lives (a server that dies ends the wait at once).
    LinkChannel(std::unique_ptr<QLocalSocket> socket, QString serverName, int callTimeoutMs);

    Result<wire::Reply> call(const wire::Request &request);

    template <typename R, typename... Args>
    Result<R> invoke(const QUuid &iid, const char *method, const Args &...arguments)
    {
        auto reply = call(wire::Request{iid.toByteArray(), method, QVariantList{wire::toWire(arguments)...}});
        if (!reply)
            return reply.failure();
        return wire::fromReply<R>(*reply);
    }

    bool isConnected() const { return m_socket && m_socket->state() == QLocalSocket::ConnectedState; }

private:
    Error lost(const QString &what) const;

    std::unique_ptr<QLocalSocket> m_socket;
    QString m_serverName;
    int m_callTimeoutMs;
    ipc::FrameReader m_reader;
};

} // namespace kv::cmlinks
