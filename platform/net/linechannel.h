#pragma once

#include "tlssettings.h"

#include <core/result.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QSslSocket;

namespace kv::net {

// What a session hands to its trace: a line sent or received, with secrets
// already masked.
enum class TraceDirection { Sent, Received, Info };
using TraceFunction = std::function<void(TraceDirection, const QString &line)>;

// A blocking, line-based client connection over TCP with optional TLS: the
// common ground of the POP3 and SMTP sessions. Every call takes the session's
// time-out as its limit. It works without a Qt event loop (console programs,
// test threads). Not thread-safe: one thread drives one channel.
class LineChannel {
public:
    LineChannel();
    ~LineChannel();
    LineChannel(const LineChannel &) = delete;
    LineChannel &operator=(const LineChannel &) = delete;

    // Connects; with `implicitTls` the TLS handshake follows at once.
    Result<void> open(const QString &host, quint16 port, const TlsSettings &tls, bool implicitTls, int timeoutMs);
    // Upgrades the open connection (after STLS / STARTTLS was accepted).
    Result<void> startTls(int timeoutMs);
    void close();

    bool isOpen() const;
    bool isEncrypted() const;
    qint64 bytesAvailable() const;

    // One line without its CR LF. Fails on time-out, a closed connection or a
    // line longer than 1 MiB.
    Result<QByteArray> readLine(int timeoutMs);
    Result<void> write(const QByteArray &bytes, int timeoutMs);

private:
    Result<void> checkEncrypted(int timeoutMs);

    std::unique_ptr<QSslSocket> m_socket;
    QString m_host;
    TlsSettings m_tls;
};

} // namespace kv::net
