#pragma once

#include "linechannel.h"
#include "serveraddress.h"
#include "tlssettings.h"

#include <core/result.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv::net {

// Why a small client of our own rather than libcurl: the sender must know the
// answer to every single RCPT TO (a refused recipient loses only that
// recipient, and each answer goes into the job's transcript), send RSET
// between messages on one connection and keep the full reply text of every
// command. libcurl's SMTP gives one result per transfer and no per-recipient
// replies.

struct SmtpSettings {
    QString server;           // "host" or "host:port" (default port 25, or 465 with TlsPolicy::Implicit)
    TlsSettings tls;
    QString heloName = QStringLiteral("localhost");  // the name given in EHLO / HELO
    int timeoutMs = 9000;     // limit of every step
    int dataTimeoutMs = 180000;  // limit for the answer after the message data
};

// One reply of the server: its code and its lines without the code.
struct SmtpReply {
    int code = 0;
    QStringList lines;

    bool positive() const { return code >= 200 && code < 400; }
    // The reply as the server sent it: "250-first", "250 last", one a line.
    QString text() const;
    // The last line with its code ("550 5.1.1 no such user").
    QString lastLine() const;
};

// One SMTP (RFC 5321) client session. Every command returns the server's
// reply; a refused command (4xx/5xx) or a broken connection is an error whose
// text carries the reply, and lastReply() holds the reply in both cases (code 0
// when nothing was received). Passwords never appear in errors or the trace.
class SmtpSession {
public:
    explicit SmtpSession(SmtpSettings settings);
    ~SmtpSession();

    void setTrace(TraceFunction trace) { m_trace = std::move(trace); }
    void setTimeout(int ms) { m_settings.timeoutMs = ms; }

    // Connects, reads the greeting, says EHLO (HELO when EHLO is refused) and
    // upgrades with STARTTLS as the TLS policy says, saying EHLO again after.
    Result<SmtpReply> connectToServer();
    // AUTH PLAIN when offered, else AUTH LOGIN. Fails when the server offers
    // neither.
    Result<SmtpReply> authenticate(const QString &user, const QString &password);

    Result<SmtpReply> rset();
    // With the SIZE parameter when the server announced SIZE and size >= 0.
    Result<SmtpReply> mailFrom(const QString &address, qint64 size = -1);
    Result<SmtpReply> rcptTo(const QString &address);
    // DATA, the message dot-stuffed with CRLF line ends, and the final dot.
    Result<SmtpReply> data(const QByteArray &message);
    Result<SmtpReply> noop();
    Result<SmtpReply> quit();
    void disconnect();

    bool isConnected() const;
    bool isEncrypted() const;
    bool startTlsOffered() const { return m_startTlsOffered; }
    bool supportsSize() const { return m_supportsSize; }
    QStringList authMechanisms() const { return m_authMechanisms; }
    QStringList capabilities() const { return m_capabilities; }
    const SmtpReply &lastReply() const { return m_lastReply; }

private:
    Result<SmtpReply> readReply(const QString &shown, int timeoutMs);
    Result<SmtpReply> command(const QByteArray &line, const QString &shown, int timeoutMs = -1);
    Result<SmtpReply> hello();
    void trace(TraceDirection d, const QString &line) const;

    SmtpSettings m_settings;
    ServerAddress m_address;
    LineChannel m_channel;
    TraceFunction m_trace;
    SmtpReply m_lastReply;
    QStringList m_capabilities;
    QStringList m_authMechanisms;
    bool m_startTlsOffered = false;
    bool m_supportsSize = false;
};

} // namespace kv::net
