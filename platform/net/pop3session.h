#pragma once

#include "linechannel.h"
#include "serveraddress.h"
#include "tlssettings.h"

#include <core/result.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QPair>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace kv::net {

// Why a small client of our own rather than libcurl: the fetcher needs one
// connection on which it issues STAT, UIDL, RETR n, DELE n and NOOP one by one,
// keeps the server's exact reply lines for its error texts, drains what the
// server still sends after a failed RETR and streams each message into a file.
// libcurl's POP3 runs one command per transfer, hides the status lines and has
// no APOP; a line protocol over QSslSocket gives all of this in a few hundred
// lines and the same TLS checks as the rest of the system.

enum class Pop3Auth {
    Auto,      // APOP when the greeting carries a time stamp, USER/PASS when APOP is refused or impossible
    UserPass,  // USER and PASS only
    Apop,      // APOP only; fails when the greeting has no time stamp
};

struct Pop3Settings {
    QString server;          // "host" or "host:port" (default port 110, or 995 with TlsPolicy::Implicit)
    TlsSettings tls;
    int timeoutMs = 9000;    // limit of every step (connect, each reply line, each write)
};

struct Pop3Stat {
    int count = 0;
    qint64 size = 0;
};
struct Pop3ListEntry {
    int number = 0;
    qint64 size = 0;
};
struct Pop3UidlEntry {
    int number = 0;
    QString uid;
};

// Bounds of one RETR: a server that sends endless data or drips it is cut
// off. Either bound reached ends the transfer and closes the connection (the
// rest of the message is still on its way, so the session is out of step).
struct Pop3RetrLimits {
    qint64 maxBytes = -1; // message bytes written; -1 = no limit
    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever);
};

// Why the last command failed.
enum class Pop3Failure {
    None,
    Refused,    // the server answered -ERR (or something that is not POP3)
    Connection, // no answer in time, or the connection closed
    TooLarge,   // RETR: the message went past its byte limit
    Deadline,   // RETR: the message took longer than its deadline
    Local,      // the message could not be written
};

// One POP3 (RFC 1939) client session. Every command returns an error when the
// server answers -ERR or does not answer in time; the error text carries the
// server's reply line. The password never appears in an error or in the trace.
class Pop3Session {
public:
    explicit Pop3Session(Pop3Settings settings);
    ~Pop3Session();

    void setTrace(TraceFunction trace) { m_trace = std::move(trace); }
    void setTimeout(int ms) { m_settings.timeoutMs = ms; }
    int timeout() const { return m_settings.timeoutMs; }

    // Connects, reads the greeting and upgrades to TLS with STLS as the TLS
    // policy says.
    Result<void> connectToServer();
    // Logs in as the method says (connecting first when not connected). Auto
    // falls back from a refused APOP to USER/PASS over a fresh connection.
    Result<void> login(const QString &user, const QString &password, Pop3Auth method = Pop3Auth::Auto);

    Result<Pop3Stat> stat();
    Result<QList<Pop3ListEntry>> list();
    // Lines whose first token is not a number are left out.
    Result<QList<Pop3UidlEntry>> uidl();
    // Streams message n into `out` with CRLF line ends, dot-stuffing undone.
    // Lines of any length are taken whole, bounded only by `limits`.
    // Returns the number of bytes written.
    // When RETR n was sent ahead (sendRetrAhead), only its reply is read; a
    // number that is not the next one sent ahead closes the connection. A
    // failed RETR while others are still on their way closes it too: their
    // replies would otherwise be taken for the answers to later commands.
    Result<qint64> retr(int number, QIODevice &out, const Pop3RetrLimits &limits = {});
    // Sends RETR for each number without waiting for the replies, when the
    // server announced PIPELINING (else nothing is sent and false returned).
    // Each message is then read with retr(n), in the same order; any other
    // command before they are all read closes the connection and fails.
    bool sendRetrAhead(const QList<int> &numbers);
    // RETR commands sent ahead whose replies were not read yet.
    int retrsAhead() const { return int(m_ahead.size()); }
    // Closes the connection when RETR replies are still on their way (the
    // caller gives up the messages sent ahead); true when it stays open.
    bool abandonRetrsAhead();
    Result<QByteArray> retr(int number);
    Result<void> dele(int number);
    // DELE for every number, sent in one go when the server announced
    // PIPELINING (else one by one); the numbers the server refused, each with
    // its reply. Stops at a lost connection (the rest count as refused).
    Result<QList<QPair<int, QString>>> deleAll(const QList<int> &numbers);
    Result<void> noop();
    Result<void> rset();
    Result<void> quit();
    // QUIT in two steps, for a caller with work of its own to do while the
    // server ends the session: sendQuit sends it (closing the connection when
    // that fails), finishQuit reads the reply and closes the connection.
    // Nothing else may be sent in between.
    Result<void> sendQuit();
    Result<void> finishQuit();
    void disconnect();

    // Reads and drops every line that has already arrived, each read limited
    // by `timeoutMs`; used to get back in step after a failed transfer.
    void drainPending(int timeoutMs);

    bool isConnected() const;
    bool isEncrypted() const;
    bool stlsOffered() const { return m_stlsOffered; }
    QString greeting() const { return m_greeting; }
    // The APOP time stamp of the greeting ("<...@...>"), or empty.
    QString timestamp() const { return m_timestamp; }
    // The status line the server gave to the last command (starting "+OK" or
    // "-ERR"); empty when that command got none. Never an earlier reply.
    QString lastReply() const { return m_lastReply; }
    // What went wrong with the last command: the server's reply to it when it
    // refused, else why no reply came (time-out, closed connection, limit).
    QString lastFailureText() const { return m_failureText; }
    Pop3Failure lastFailure() const { return m_failure; }
    bool pipelining() const { return m_pipelining; }
    // Every line of the last reply, the status line first.
    QStringList lastReplyLines() const { return m_lastReplyLines; }

private:
    Result<QString> command(const QByteArray &line, const QString &shown);
    // Sends one command line (checked, traced) without reading its reply.
    Result<void> sendCommand(const QByteArray &line, const QString &shown);
    // Fails (closing the connection) while RETR replies are still on their way.
    Result<void> checkInStep(const QString &shown);
    Result<qint64> readMessage(const QString &shown, QIODevice &out, const Pop3RetrLimits &limits);
    Result<QStringList> multiLine(const QByteArray &line, const QString &shown);
    Result<void> readStatus(const QString &shown);
    Error failed(Pop3Failure why, const QString &text);
    Result<void> loginUserPass(const QString &user, const QString &password);
    Result<void> loginApop(const QString &user, const QString &password);
    void trace(TraceDirection d, const QString &line) const;

    Pop3Settings m_settings;
    ServerAddress m_address;
    LineChannel m_channel;
    TraceFunction m_trace;
    QString m_greeting;
    QString m_timestamp;
    QString m_lastReply;
    QStringList m_lastReplyLines;
    QString m_failureText;
    Pop3Failure m_failure = Pop3Failure::None;
    bool m_stlsOffered = false;
    bool m_pipelining = false;
    QList<int> m_ahead; // RETR numbers sent ahead, in the order sent
};

} // namespace kv::net
