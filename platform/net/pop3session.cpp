/*
 * Speaks the client side of POP3 over a LineChannel. An ordinary command goes through command(),
 * which sends the line and reads the status reply; multiLine() and readMessage() then read on to
 * the line with a single dot. m_ahead lists the RETR commands sent but not yet answered, and while
 * it holds numbers only retr() may read, in that order; other commands close the connection
 * instead. The reason for a failed exchange is kept in m_failure and m_failureText beside the
 * returned error.
 */
#include "pop3session.h"

#include "dotstuffing.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace kv::net {

Pop3Session::Pop3Session(Pop3Settings settings) : m_settings(std::move(settings)) {}
Pop3Session::~Pop3Session() { disconnect(); }

// The line is passed on as given, so callers mask passwords before they call this.
void Pop3Session::trace(TraceDirection d, const QString &line) const
{
    if (m_trace)
        m_trace(d, line);
}

bool Pop3Session::isConnected() const { return m_channel.isOpen(); }
bool Pop3Session::isEncrypted() const { return m_channel.isEncrypted(); }

// Drops the connection without QUIT, so under the POP3 rules messages marked by DELE stay on the
// server. m_ahead is cleared too, as those replies can no longer arrive.
void Pop3Session::disconnect()
{
    m_channel.close();
    m_ahead.clear();
}

// Replies carry no command name, so with RETR 5 pending a STAT would take the reply to RETR 5 as
// its own. Closing the connection is the way out of that state.
Result<void> Pop3Session::checkInStep(const QString &shown)
{
    if (m_ahead.isEmpty())
        return {};
    disconnect();
    return failed(Pop3Failure::Connection,
                  QStringLiteral("%1: replies to RETR commands sent ahead were still to come; the connection was closed.")
                      .arg(shown.section(QLatin1Char(' '), 0, 0)));
}

// Returns whether the session can still be used: true only when nothing was pending and the
// channel is open.
bool Pop3Session::abandonRetrsAhead()
{
    if (!m_ahead.isEmpty())
        disconnect();
    return m_channel.isOpen();
}

// Sends all the commands in one write. After {3, 4, 5} the caller must call retr(3), retr(4) and
// retr(5) in that order, each of which then only reads its reply. False means that nothing was
// queued.
bool Pop3Session::sendRetrAhead(const QList<int> &numbers)
{
    if (!m_pipelining || !m_channel.isOpen() || numbers.isEmpty())
        return false;
    QByteArray commands;
    for (int number : numbers) {
        commands += "RETR " + QByteArray::number(number) + "\r\n";
        trace(TraceDirection::Sent, QStringLiteral("RETR %1").arg(number));
    }
    // After a failed write it is unknown how many commands went out, so the replies could not be
    // matched any more.
    if (auto sent = m_channel.write(commands, m_settings.timeoutMs); !sent) {
        disconnect();
        (void)failed(Pop3Failure::Connection, QStringLiteral("RETR: %1").arg(sent.error()));
        return false;
    }
    // Added behind numbers still pending from an earlier call, which keeps m_ahead in the order of
    // the replies.
    m_ahead.append(numbers);
    return true;
}

// Stores the reason and returns an error, so a caller can return it directly, or drop it and
// return a longer text of its own.
Error Pop3Session::failed(Pop3Failure why, const QString &text)
{
    m_failure = why;
    m_failureText = text;
    return makeError(text);
}

// Reads exactly one line. Success does not reset m_failure; sendCommand() and the paths that send
// several commands at once clear it beforehand.
Result<void> Pop3Session::readStatus(const QString &shown)
{
    m_lastReply.clear();
    m_lastReplyLines.clear();
    auto line = m_channel.readLine(m_settings.timeoutMs);
    if (!line)
        return failed(Pop3Failure::Connection, QStringLiteral("%1: %2").arg(shown, line.error()));
    m_lastReply = QString::fromUtf8(*line);
    m_lastReplyLines = {m_lastReply};
    trace(TraceDirection::Received, m_lastReply);
    if (m_lastReply.startsWith(QLatin1String("+OK"), Qt::CaseInsensitive))
        return {};
    // m_failureText gets the server's reply alone, while the returned error also names the
    // command.
    if (m_lastReply.startsWith(QLatin1String("-ERR"), Qt::CaseInsensitive)) {
        (void)failed(Pop3Failure::Refused, m_lastReply);
        return makeError(QStringLiteral("%1 was refused: %2").arg(shown, m_lastReply));
    }
    (void)failed(Pop3Failure::Refused, m_lastReply.left(200));
    // Such an answer also counts as Refused. It is cut to 200 characters because a status line may
    // be up to 1 MiB long.
    return makeError(QStringLiteral("%1: the server's answer is not POP3: %2").arg(shown, m_lastReply.left(200)));
}

// Only the status line has been read when this returns. After a command with a multi-line reply,
// the caller must read the rest before sending anything else.
Result<QString> Pop3Session::command(const QByteArray &line, const QString &shown)
{
    if (auto sent = sendCommand(line, shown); !sent)
        return sent.failure();
    if (auto status = readStatus(shown); !status)
        return status.failure();
    return m_lastReply;
}

Result<void> Pop3Session::sendCommand(const QByteArray &line, const QString &shown)
{
    // A user name or other value with a line break would smuggle in a
    // command of its own.
    m_failure = Pop3Failure::None;
    m_failureText.clear();
    m_lastReply.clear();
    m_lastReplyLines.clear();
    // Checked before checkInStep(), so a rejected value sends nothing and leaves the connection
    // and any pending replies alone. The error names only the first word, not the value.
    if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
        return failed(Pop3Failure::Local, QStringLiteral("%1: a value holds a line break and is not sent.")
                                              .arg(shown.section(QLatin1Char(' '), 0, 0)));
    if (auto inStep = checkInStep(shown); !inStep)
        return inStep.failure();
    // The trace gets the masked form, never the line itself, which may hold a password.
    trace(TraceDirection::Sent, shown);
    if (auto sent = m_channel.write(line + "\r\n", m_settings.timeoutMs); !sent)
        return failed(Pop3Failure::Connection, QStringLiteral("%1: %2").arg(shown, sent.error()));
    return {};
}

// All or nothing: when the connection fails halfway, the lines read so far are dropped.
Result<QStringList> Pop3Session::multiLine(const QByteArray &line, const QString &shown)
{
    if (auto status = command(line, shown); !status)
        return status.failure();
    const QString status = m_lastReply;
    QStringList lines;
    for (;;) {
        auto next = m_channel.readLineView(m_settings.timeoutMs);
        if (!next)
            return failed(Pop3Failure::Connection, QStringLiteral("%1: %2").arg(shown, next.error()));
        // Tested before the dot is removed: a data line "." arrives as ".." and must not end the
        // reply.
        if (*next == ".")
            break;
        const QByteArrayView text = next->startsWith('.') ? next->sliced(1) : *next;
        lines.append(QString::fromUtf8(text));
    }
    m_lastReplyLines = QStringList{status} + lines;
    return lines;
}

// The steps build on each other: the greeting supplies the APOP time stamp, and CAPA tells whether
// STLS can be asked for. Success means the session is ready for a login, with TLS running if the
// policy and the server led to it.
Result<void> Pop3Session::connectToServer()
{
    const bool implicitTls = m_settings.tls.policy == TlsPolicy::Implicit;
    // 995 is the standard port for POP3 with TLS from the start, 110 for plain POP3 and STLS.
    auto address = parseServerAddress(m_settings.server, implicitTls ? 995 : 110);
    if (!address)
        return address.failure();
    m_address = *address;
    // Values of an earlier connection must go, as login() may connect a second time and a time
    // stamp is valid for one connection only.
    m_stlsOffered = false;
    m_greeting.clear();
    m_timestamp.clear();
    trace(TraceDirection::Info, QStringLiteral("Connecting to %1:%2").arg(m_address.host).arg(m_address.port));
    if (auto opened = m_channel.open(m_address.host, m_address.port, m_settings.tls, implicitTls, m_settings.timeoutMs);
        !opened)
        return opened;
    // The server speaks first, so a status is read without a command having been sent.
    if (auto greeting = readStatus(QStringLiteral("Greeting of %1").arg(m_address.host)); !greeting) {
        disconnect();
        return greeting;
    }
    m_greeting = m_lastReply;
    static const QRegularExpression stamp(QStringLiteral("<[^<>\\s]*@[^<>\\s]*>"));
    // The angle brackets belong to the match, since APOP hashes them too: "+OK ready <12.34@host>"
    // gives "<12.34@host>".
    const QRegularExpressionMatch match = stamp.match(m_greeting);
    if (match.hasMatch())
        m_timestamp = match.captured(0);

    // CAPA is optional (RFC 2449): a server that refuses it offers neither
    // STLS nor PIPELINING.
    m_pipelining = false;
    if (auto caps = multiLine("CAPA", QStringLiteral("CAPA")); caps) {
        for (const QString &cap : *caps) {
            // Only the first word counts, as a capability may have arguments: "LOGIN-DELAY 900"
            // gives "LOGIN-DELAY".
            const QString name = cap.trimmed().section(QLatin1Char(' '), 0, 0);
            if (name.compare(QLatin1String("STLS"), Qt::CaseInsensitive) == 0)
                m_stlsOffered = true;
            if (name.compare(QLatin1String("PIPELINING"), Qt::CaseInsensitive) == 0)
                m_pipelining = true;
        }
    } else if (!m_channel.isOpen()) {
        // A refused CAPA leaves the channel open and is ignored; this return is for a connection
        // lost on the way.
        return caps.failure();
    }
    if (implicitTls || m_settings.tls.policy == TlsPolicy::Off)
        return {};
    if (!m_stlsOffered) {
        // Only Required turns a missing STLS into a failure; any other policy that gets here goes
        // on without TLS.
        if (m_settings.tls.policy == TlsPolicy::Required) {
            disconnect();
            return makeError(QStringLiteral("%1 does not offer STLS, and TLS is required.").arg(m_address.host));
        }
        return {};
    }
    // Once STLS was offered, a refusal ends the connection under every policy that reaches this
    // point; there is no return to plain text.
    if (auto stls = command("STLS", QStringLiteral("STLS")); !stls) {
        disconnect();
        return stls.failure();
    }
    // startTls() has closed the channel itself when it fails here.
    if (auto tls = m_channel.startTls(m_settings.timeoutMs); !tls)
        return tls;
    trace(TraceDirection::Info, QStringLiteral("TLS established"));
    return {};
}

Result<void> Pop3Session::loginUserPass(const QString &user, const QString &password)
{
    // The password is sent only after the server has accepted the user name.
    if (auto r = command("USER " + user.toUtf8(), QStringLiteral("USER ") + user); !r)
        return r.failure();
    if (auto r = command("PASS " + password.toUtf8(), QStringLiteral("PASS ********")); !r)
        return r.failure();
    return {};
}

// Proves knowledge of the password without sending it: the MD5 of time stamp and password goes out
// as 32 lower-case hex digits. Works only on the connection whose greeting gave the time stamp.
Result<void> Pop3Session::loginApop(const QString &user, const QString &password)
{
    if (m_timestamp.isEmpty())
        return makeError(QStringLiteral("APOP is not possible: the greeting of %1 has no time stamp.").arg(m_address.host));
    const QByteArray digest =
        QCryptographicHash::hash(m_timestamp.toUtf8() + password.toUtf8(), QCryptographicHash::Md5).toHex();
    if (auto r = command("APOP " + user.toUtf8() + ' ' + digest, QStringLiteral("APOP %1 ********").arg(user)); !r)
        return r.failure();
    return {};
}

Result<void> Pop3Session::login(const QString &user, const QString &password, Pop3Auth method)
{
    // Connecting comes first because the automatic choice depends on the time stamp in the
    // greeting.
    if (!isConnected()) {
        if (auto c = connectToServer(); !c)
            return c;
    }
    switch (method) {
    case Pop3Auth::UserPass:
        return loginUserPass(user, password);
    case Pop3Auth::Apop:
        return loginApop(user, password);
    case Pop3Auth::Auto:
        break;
    }
    if (m_timestamp.isEmpty())
        return loginUserPass(user, password);
    if (auto apop = loginApop(user, password); apop)
        return apop;
    // Many servers close or lock the session after a failed APOP.
    trace(TraceDirection::Info, QStringLiteral("APOP refused; trying USER and PASS on a new connection"));
    disconnect();
    if (auto c = connectToServer(); !c)
        return c;
    // The new connection has gone through greeting and TLS again. If this attempt fails too, its
    // error is the one the caller sees.
    return loginUserPass(user, password);
}

Result<Pop3Stat> Pop3Session::stat()
{
    auto reply = command("STAT", QStringLiteral("STAT"));
    if (!reply)
        return reply.failure();
    const QStringList parts = reply->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool countOk = false, sizeOk = false;
    Pop3Stat stat;
    // "+OK 2 320" splits into three parts, giving count 2 and size 320; further words are ignored.
    if (parts.size() >= 3) {
        stat.count = parts[1].toInt(&countOk);
        stat.size = parts[2].toLongLong(&sizeOk);
    }
    if (!countOk || !sizeOk)
        return makeError(QStringLiteral("STAT: unreadable answer: %1").arg(*reply));
    return stat;
}

// Lines without two readable numbers are skipped, so the list can be shorter than the server's
// reply.
Result<QList<Pop3ListEntry>> Pop3Session::list()
{
    auto lines = multiLine("LIST", QStringLiteral("LIST"));
    if (!lines)
        return lines.failure();
    QList<Pop3ListEntry> entries;
    for (const QString &line : *lines) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool numberOk = false, sizeOk = false;
        if (parts.size() < 2)
            continue;
        Pop3ListEntry e{parts[0].toInt(&numberOk), parts[1].toLongLong(&sizeOk)};
        if (numberOk && sizeOk)
            entries.append(e);
    }
    return entries;
}

Result<QList<Pop3UidlEntry>> Pop3Session::uidl()
{
    auto lines = multiLine("UIDL", QStringLiteral("UIDL"));
    if (!lines)
        return lines.failure();
    QList<Pop3UidlEntry> entries;
    for (const QString &line : *lines) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool numberOk = false;
        if (parts.isEmpty())
            continue;
        // A line with a number but no identifier is kept with an empty one: "7" gives number 7 and
        // an empty text.
        Pop3UidlEntry e{parts[0].toInt(&numberOk), parts.value(1)};
        if (numberOk)
            entries.append(e);
    }
    return entries;
}

// Works in two ways: with nothing pending it sends RETR itself, otherwise it reads the reply to a
// command sendRetrAhead() has already sent. The message goes to `out` as it arrives, so after a
// failure `out` may hold a part of it.
Result<qint64> Pop3Session::retr(int number, QIODevice &out, const Pop3RetrLimits &limits)
{
    const QString shown = QStringLiteral("RETR %1").arg(number);
    if (m_ahead.isEmpty()) {
        if (auto status = command("RETR " + QByteArray::number(number), shown); !status)
            return status.failure();
        return readMessage(shown, out, limits);
    }
    // This path does not go through sendCommand(), which would otherwise clear the last failure.
    m_failure = Pop3Failure::None;
    m_failureText.clear();
    if (m_ahead.first() != number) {
        // Copied before disconnect() empties m_ahead.
        const int expected = m_ahead.first();
        disconnect();
        return failed(Pop3Failure::Connection,
                      QStringLiteral("%1: RETR %2 was sent ahead and is answered first; the connection was closed.")
                          .arg(shown)
                          .arg(expected));
    }
    // Removed before reading, so that m_ahead afterwards holds only the commands behind this one.
    m_ahead.removeFirst();
    Result<qint64> read = makeError(QString());
    if (auto status = readStatus(shown); !status)
        read = status.failure();
    else
        read = readMessage(shown, out, limits);
    // When nothing else is pending, a refused message leaves the connection open for further
    // commands.
    if (!read && !m_ahead.isEmpty()) {
        // A refused or broken message: the replies to the RETR commands after
        // it are still coming, and nothing else may be read as an answer.
        const Pop3Failure why = m_failure;
        const QString text = m_failureText;
        disconnect();
        m_failure = why;
        m_failureText = text;
    }
    return read;
}

// Expects the +OK line to have been read already. The returned size counts the bytes written, with
// the extra dots removed and CRLF after each line.
Result<qint64> Pop3Session::readMessage(const QString &shown, QIODevice &out, const Pop3RetrLimits &limits)
{
    // Lines are collected into blocks and written a block at a time.
    static constexpr qsizetype blockSize = 256 * 1024;
    QByteArray block;
    block.reserve(blockSize + 4096);
    qint64 written = 0;
    auto flushBlock = [&]() -> bool {
        if (block.isEmpty())
            return true;
        if (out.write(block) != block.size())
            return false;
        written += block.size();
        // Emptied with resize(0) to keep the reserved memory for the next block.
        block.resize(0);
        return true;
    };
    for (;;) {
        // A line may be as long as what is left of the message's allowance.
        const qsizetype allowance = limits.maxBytes < 0
            ? std::numeric_limits<qsizetype>::max() / 2
            : qsizetype(std::max<qint64>(0, limits.maxBytes - written - block.size())) + 1;
        // The 1 added to the allowance leaves room for the closing dot: with maxBytes used up the
        // limit is 1, and "." can still be read.
        auto line = m_channel.readLineView(m_settings.timeoutMs, allowance, limits.deadline);
        if (!line) {
            // For TooLong and Deadline the channel has already closed itself, so no disconnect()
            // is needed here.
            switch (m_channel.lastReadFailure()) {
            case LineChannel::ReadFailure::TooLong:
                return failed(Pop3Failure::TooLarge, QStringLiteral("%1: the message is larger than %2 bytes; the rest was not read.")
                                                         .arg(shown)
                                                         .arg(limits.maxBytes));
            case LineChannel::ReadFailure::Deadline:
                return failed(Pop3Failure::Deadline, QStringLiteral("%1: the message did not arrive in the time allowed.").arg(shown));
            default:
                return failed(Pop3Failure::Connection, QStringLiteral("%1: %2").arg(shown, line.error()));
            }
        }
        if (*line == ".")
            break;
        const QByteArrayView text = line->startsWith('.') ? line->sliced(1) : *line;
        // The 2 stands for the CRLF added below. With maxBytes 100 and 90 bytes collected, a line
        // of 8 fits exactly and one of 9 fails. Checking before appending keeps `out` within the
        // limit; a negative maxBytes means no limit.
        if (limits.maxBytes >= 0 && written + block.size() + text.size() + 2 > limits.maxBytes) {
            disconnect(); // the rest is still coming
            return failed(Pop3Failure::TooLarge, QStringLiteral("%1: the message is larger than %2 bytes; the rest was not read.")
                                                     .arg(shown)
                                                     .arg(limits.maxBytes));
        }
        block.append(text.data(), text.size());
        block.append("\r\n", 2);
        if (block.size() >= blockSize && !flushBlock())
            return failed(Pop3Failure::Local, QStringLiteral("%1: cannot write the message: %2").arg(shown, out.errorString()));
    }
    // Writes the last block, which is usually smaller than blockSize.
    if (!flushBlock())
        return failed(Pop3Failure::Local, QStringLiteral("%1: cannot write the message: %2").arg(shown, out.errorString()));
    return written;
}

// Holds the whole message in memory; after a failure the bytes received so far are dropped and
// only the error is returned.
Result<QByteArray> Pop3Session::retr(int number)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto r = retr(number, buffer);
    if (!r)
        return r.failure();
    buffer.close();
    return bytes;
}

// In POP3 this only marks the message: the server removes it after a successful QUIT, and RSET
// takes the mark away.
Result<void> Pop3Session::dele(int number)
{
    if (auto r = command("DELE " + QByteArray::number(number), QStringLiteral("DELE %1").arg(number)); !r)
        return r.failure();
    return {};
}

// A refused number does not stop the others; it is returned with its reason. Only a connection
// failure makes the whole call fail, and some messages may then have been marked already.
Result<QList<QPair<int, QString>>> Pop3Session::deleAll(const QList<int> &numbers)
{
    QList<QPair<int, QString>> refused;
    if (numbers.isEmpty())
        return refused;
    // Needed here because the pipelined branch writes to the channel without sendCommand() and its
    // check.
    if (auto inStep = checkInStep(QStringLiteral("DELE")); !inStep)
        return inStep.failure();
    if (!m_pipelining) {
        for (int number : numbers) {
            if (auto r = dele(number); !r) {
                // An open channel means the server only refused this number; a closed one makes
                // the remaining numbers pointless.
                if (!m_channel.isOpen())
                    return r.failure();
                refused.append({number, lastFailureText()});
            }
        }
        return refused;
    }
    m_failure = Pop3Failure::None;
    m_failureText.clear();
    QByteArray commands;
    for (int number : numbers) {
        commands += "DELE " + QByteArray::number(number) + "\r\n";
        trace(TraceDirection::Sent, QStringLiteral("DELE %1").arg(number));
    }
    if (auto sent = m_channel.write(commands, m_settings.timeoutMs); !sent)
        return failed(Pop3Failure::Connection, QStringLiteral("DELE: %1").arg(sent.error()));
    // Replies come in the order of the commands and are matched by position: for {4, 7, 9} with an
    // -ERR second, only 7 is listed. Reading goes on after a refusal, since the later replies are
    // still on their way.
    for (int number : numbers) {
        if (auto status = readStatus(QStringLiteral("DELE %1").arg(number)); !status) {
            if (m_failure == Pop3Failure::Connection)
                return status.failure();
            refused.append({number, lastFailureText()});
        }
    }
    return refused;
}

Result<void> Pop3Session::noop()
{
    if (auto r = command("NOOP", QStringLiteral("NOOP")); !r)
        return r.failure();
    return {};
}

Result<void> Pop3Session::rset()
{
    if (auto r = command("RSET", QStringLiteral("RSET")); !r)
        return r.failure();
    return {};
}

Result<void> Pop3Session::quit()
{
    if (auto sent = sendQuit(); !sent)
        return sent;
    return finishQuit();
}

// The first half of quit(). After success finishQuit() must follow to read the reply; after a
// failure the connection is already closed.
Result<void> Pop3Session::sendQuit()
{
    auto sent = sendCommand("QUIT", QStringLiteral("QUIT"));
    if (!sent)
        disconnect();
    return sent;
}

// Closes the connection whatever the answer was. The status matters, as the server carries out the
// deletions at this point and an error can mean that some were not done.
Result<void> Pop3Session::finishQuit()
{
    auto status = readStatus(QStringLiteral("QUIT"));
    disconnect();
    return status;
}

void Pop3Session::drainPending(int timeoutMs)
{
    // What is pending may be the reply to a RETR sent ahead: never dropped
    // as noise (the caller would then read a later reply as its answer).
    if (!abandonRetrsAhead())
        return;
    // Stops as soon as nothing has arrived, so a quiet server costs no time; only a line that has
    // begun is waited for, up to timeoutMs.
    while (m_channel.isOpen() && m_channel.bytesAvailable() > 0) {
        // Half the maximum serves as no limit, because readLineView() adds 1 to it and must not
        // overflow.
        auto line = m_channel.readLineView(timeoutMs, std::numeric_limits<qsizetype>::max() / 2);
        if (!line)
            return;
        trace(TraceDirection::Received, QString::fromUtf8(line->first(std::min<qsizetype>(line->size(), 200))));
    }
}

} // namespace kv::net
