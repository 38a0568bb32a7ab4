#pragma once

#include "tlssettings.h"

#include <core/result.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>

class QSslSocket;
class QTcpSocket;

namespace kv::net {

// What a session hands to its trace: a line sent or received, with secrets
// already masked.
enum class TraceDirection { Sent, Received, Info };
using TraceFunction = std::function<void(TraceDirection, const QString &line)>;

// A blocking, line-based client connection over TCP with optional TLS: the
// common ground of the POP3 and SMTP sessions. A connection that starts plain
// runs on a plain socket; the TLS library is loaded only for one that starts
// with TLS or is upgraded (a plain run saves its loading and set-up). Every call takes the session's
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
    // Bytes the server sent after its acceptance and before the handshake
    // are never read as if TLS protected them: the connection is closed.
    Result<void> startTls(int timeoutMs);
    void close();

    bool isOpen() const;
    bool isEncrypted() const;
    qint64 bytesAvailable() const;

    // Why the last read failed.
    enum class ReadFailure { None, TimedOut, Closed, TooLong, Deadline };

    // A status or reply line: at most `StatusLineLimit` bytes.
    static constexpr qsizetype StatusLineLimit = 1024 * 1024;

    // One line without its CR LF, read whole however long it is up to
    // `maxLength` bytes. `timeoutMs` limits each wait for more bytes (a
    // server that goes quiet); `deadline` limits the whole line. A line over
    // the limit or past the deadline leaves the connection out of step with
    // the server, so the channel closes itself then.
    Result<QByteArray> readLine(int timeoutMs, qsizetype maxLength = StatusLineLimit,
                                QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // The same without a copy: the view stays valid until the next call on
    // the channel.
    Result<QByteArrayView> readLineView(int timeoutMs, qsizetype maxLength = StatusLineLimit,
                                        QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    ReadFailure lastReadFailure() const { return m_failure; }
    Result<void> write(const QByteArray &bytes, int timeoutMs);

private:
    Result<void> checkEncrypted(int timeoutMs);
    // A TLS socket set up with m_tls for m_host.
    std::unique_ptr<QSslSocket> makeTlsSocket() const;
    // Moves what the socket holds into the buffer; false when nothing came.
    bool fill();

    std::unique_ptr<QTcpSocket> m_socket;
    QSslSocket *m_tlsSocket = nullptr; // m_socket when it is a TLS socket
    QString m_host;
    TlsSettings m_tls;
    // Bytes received and not yet handed out start at m_start; m_scanned of
    // them are known to hold no line feed.
    QByteArray m_buffer;
    qsizetype m_start = 0;
    qsizetype m_scanned = 0;
    ReadFailure m_failure = ReadFailure::None;
};

} // namespace kv::net
