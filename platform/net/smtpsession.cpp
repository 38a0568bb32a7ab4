/*
 * Runs the client side of an SMTP dialogue over one line channel. Commands go through command(),
 * which writes a line and lets readReply() collect the answer; only the message body is written
 * directly. connectToServer() has to come first, because it opens the channel and its hello()
 * fills the capability fields that authenticate() and mailFrom() consult. m_lastReply keeps the
 * code and lines of a refusal, so they can still be examined when the returned result is an error.
 */
#include "smtpsession.h"

#include "dotstuffing.h"

namespace kv::net {

// Rebuilds the reply in its wire form: code 250 with lines "a" and "b" gives "250-a" and "250 b".
// An empty last line yields the bare code without a trailing space.
QString SmtpReply::text() const
{
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString sep = i + 1 < lines.size() ? QStringLiteral("-") : QStringLiteral(" ");
        out.append(QString::number(code) + (lines[i].isEmpty() && sep == QLatin1String(" ") ? QString() : sep + lines[i]));
    }
    if (out.isEmpty() && code)
        out.append(QString::number(code));
    return out.join(QLatin1Char('\n'));
}

QString SmtpReply::lastLine() const
{
    if (lines.isEmpty())
        return code ? QString::number(code) : QString();
    return lines.last().isEmpty() ? QString::number(code) : QString::number(code) + QLatin1Char(' ') + lines.last();
}

SmtpSession::SmtpSession(SmtpSettings settings) : m_settings(std::move(settings)) {}
SmtpSession::~SmtpSession() { disconnect(); }

void SmtpSession::trace(TraceDirection d, const QString &line) const
{
    if (m_trace)
        m_trace(d, line);
}

bool SmtpSession::isConnected() const { return m_channel.isOpen(); }
bool SmtpSession::isEncrypted() const { return m_channel.isEncrypted(); }
void SmtpSession::disconnect() { m_channel.close(); }

// Collects lines until one has no hyphen after its code. The time-out applies to each line, not to
// the whole reply. If reading breaks off midway, m_lastReply holds the lines received so far.
Result<SmtpReply> SmtpSession::readReply(const QString &shown, int timeoutMs)
{
    m_lastReply = SmtpReply();
    SmtpReply reply;
    for (;;) {
        auto line = m_channel.readLine(timeoutMs);
        if (!line) {
            m_lastReply = reply;
            return line.failure().reworded(QStringLiteral("%1: %2").arg(shown, line.error()));
        }
        const QString text = QString::fromUtf8(*line);
        trace(TraceDirection::Received, text);
        bool ok = false;
        const int code = text.left(3).toInt(&ok);
        // A bare three-digit line such as "250" is valid, so the length is tested before the
        // fourth character is looked at.
        if (!ok || code < 100 || code > 599 || (text.size() > 3 && text[3] != QLatin1Char('-') && text[3] != QLatin1Char(' '))) {
            m_lastReply = reply;
            return makeError(QStringLiteral("%1: the server's answer is not SMTP: %2").arg(shown, text.left(200)));
        }
        // Each line overwrites the code, so the last line decides; for "250-SIZE 1000" the stored
        // text is "SIZE 1000".
        reply.code = code;
        reply.lines.append(text.mid(4));
        if (text.size() <= 3 || text[3] == QLatin1Char(' '))
            break;
    }
    m_lastReply = reply;
    if (!reply.positive())
        return makeError(QStringLiteral("%1 was refused: %2").arg(shown, reply.text()));
    return reply;
}

// The trace and the error texts use shown in place of line, which lets authenticate() pass a mask
// for credentials. A negative timeoutMs selects the session's normal time-out for the reply.
Result<SmtpReply> SmtpSession::command(const QByteArray &line, const QString &shown, int timeoutMs)
{
    // An address or name with a line break would smuggle in a command of
    // its own.
    if (line.contains('\r') || line.contains('\n') || line.contains('\0')) {
        m_lastReply = SmtpReply();
        return makeError(QStringLiteral("%1: a value holds a line break and is not sent.").arg(shown.section(QLatin1Char(' '), 0, 1)));
    }
    trace(TraceDirection::Sent, shown);
    if (auto sent = m_channel.write(line + "\r\n", m_settings.timeoutMs); !sent) {
        m_lastReply = SmtpReply();
        return sent.failure().reworded(QStringLiteral("%1: %2").arg(shown, sent.error()));
    }
    return readReply(shown, timeoutMs < 0 ? m_settings.timeoutMs : timeoutMs);
}

Result<SmtpReply> SmtpSession::hello()
{
    const QByteArray name = m_settings.heloName.toUtf8();
    // What an earlier EHLO announced is dropped first, since this runs again after STARTTLS and
    // the server may then offer something else.
    m_capabilities.clear();
    m_authMechanisms.clear();
    m_startTlsOffered = false;
    m_supportsSize = false;
    auto ehlo = command("EHLO " + name, QStringLiteral("EHLO ") + m_settings.heloName);
    if (!ehlo) {
        // HELO is tried only after a permanent refusal on a connection that is still open; a 4xx
        // answer is returned as it is. After HELO the capability fields stay empty, so
        // authenticate() finds no mechanism.
        if (!isConnected() || m_lastReply.code < 500)
            return ehlo;
        return command("HELO " + name, QStringLiteral("HELO ") + m_settings.heloName);
    }
    for (qsizetype i = 1; i < ehlo->lines.size(); ++i) {
        const QString cap = ehlo->lines[i].trimmed();
        m_capabilities.append(cap);
        // Both "AUTH PLAIN LOGIN" and the older "AUTH=PLAIN LOGIN" lose their first five
        // characters, leaving the mechanism names. A server may send both forms, hence the removal
        // of duplicates below.
        const QString keyword = cap.section(QLatin1Char(' '), 0, 0).toUpper();
        if (keyword == QLatin1String("STARTTLS"))
            m_startTlsOffered = true;
        else if (keyword == QLatin1String("SIZE"))
            m_supportsSize = true;
        else if (keyword == QLatin1String("AUTH") || keyword.startsWith(QLatin1String("AUTH=")))
            m_authMechanisms.append(cap.mid(5).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    m_authMechanisms.removeDuplicates();
    return ehlo;
}

Result<SmtpReply> SmtpSession::connectToServer()
{
    const bool implicitTls = m_settings.tls.policy == TlsPolicy::Implicit;
    auto address = parseServerAddress(m_settings.server, implicitTls ? 465 : 25);
    if (!address)
        return address.failure();
    m_address = *address;
    trace(TraceDirection::Info, QStringLiteral("Connecting to %1:%2").arg(m_address.host).arg(m_address.port));
    m_lastReply = SmtpReply();
    if (auto opened = m_channel.open(m_address.host, m_address.port, m_settings.tls, implicitTls, m_settings.timeoutMs);
        !opened)
        return opened.failure();
    auto greeting = readReply(QStringLiteral("Greeting of %1").arg(m_address.host), m_settings.timeoutMs);
    if (!greeting) {
        disconnect();
        return greeting;
    }
    auto helo = hello();
    if (!helo)
        return helo;
    // With implicit TLS the channel was opened encrypted, so no STARTTLS step follows.
    if (implicitTls || m_settings.tls.policy == TlsPolicy::Off)
        return helo;
    // Only the Required policy gives up here; any other policy that gets this far continues
    // without TLS.
    if (!m_startTlsOffered) {
        if (m_settings.tls.policy == TlsPolicy::Required) {
            disconnect();
            return makeError(QStringLiteral("%1 does not offer STARTTLS, and TLS is required.").arg(m_address.host));
        }
        return helo;
    }
    // Once STARTTLS was offered, a refusal ends the connection under every policy that reaches
    // this step.
    if (auto start = command("STARTTLS", QStringLiteral("STARTTLS")); !start) {
        disconnect();
        return start;
    }
    if (auto tls = m_channel.startTls(m_settings.timeoutMs); !tls)
        return tls.failure();
    trace(TraceDirection::Info, QStringLiteral("TLS established"));
    return hello();
}

Result<SmtpReply> SmtpSession::authenticate(const QString &user, const QString &password)
{
    const QByteArray u = user.toUtf8();
    const QByteArray p = password.toUtf8();
    if (m_authMechanisms.contains(QLatin1String("PLAIN"))) {
        // PLAIN sends an empty authorization identity, the user and the password, separated by NUL
        // bytes: user "a" with password "b" becomes "AGEAYg==".
        const QByteArray token = (QByteArray() + '\0' + u + '\0' + p).toBase64();
        return command("AUTH PLAIN " + token, QStringLiteral("AUTH PLAIN ********"));
    }
    if (m_authMechanisms.contains(QLatin1String("LOGIN"))) {
        auto start = command("AUTH LOGIN", QStringLiteral("AUTH LOGIN"));
        if (!start)
            return start;
        // 334 is the server's prompt for the next value. Any other positive code means it is not
        // waiting for one, so the user name is not sent.
        if (start->code != 334)
            return makeError(QStringLiteral("AUTH LOGIN: unexpected answer: %1").arg(start->text()));
        auto name = command(u.toBase64(), QStringLiteral("(user name)"));
        if (!name)
            return name;
        if (name->code != 334)
            return makeError(QStringLiteral("AUTH LOGIN: unexpected answer: %1").arg(name->text()));
        return command(p.toBase64(), QStringLiteral("(password)"));
    }
    return makeError(QStringLiteral("%1 offers no authentication this client speaks (offered: %2).")
                         .arg(m_address.host, m_authMechanisms.isEmpty() ? QStringLiteral("none")
                                                                         : m_authMechanisms.join(QLatin1Char(' '))));
}

Result<SmtpReply> SmtpSession::rset() { return command("RSET", QStringLiteral("RSET")); }
Result<SmtpReply> SmtpSession::noop() { return command("NOOP", QStringLiteral("NOOP")); }

// SIZE is added only when the server announced it and size is not negative. An empty address gives
// "<>", the null sender used for delivery reports.
Result<SmtpReply> SmtpSession::mailFrom(const QString &address, qint64 size)
{
    QByteArray line = "MAIL FROM:<" + address.trimmed().toUtf8() + '>';
    if (m_supportsSize && size >= 0)
        line += " SIZE=" + QByteArray::number(size);
    return command(line, QString::fromUtf8(line));
}

Result<SmtpReply> SmtpSession::rcptTo(const QString &address)
{
    const QByteArray line = "RCPT TO:<" + address.trimmed().toUtf8() + '>';
    return command(line, QString::fromUtf8(line));
}

Result<SmtpReply> SmtpSession::data(const QByteArray &message)
{
    auto start = command("DATA", QStringLiteral("DATA"));
    if (!start)
        return start;
    // Without 354 the server is still reading commands and would take the message lines for them.
    if (start->code != 354)
        return makeError(QStringLiteral("DATA: unexpected answer: %1").arg(start->text()));
    trace(TraceDirection::Sent, QStringLiteral("(message, %1 bytes)").arg(message.size()));
    // The final dot ends the message only when it stands alone on its line, so this relies on the
    // result of dotStuff() ending with a line break.
    const QByteArray body = dotStuff(message) + ".\r\n";
    if (auto sent = m_channel.write(body, m_settings.dataTimeoutMs); !sent) {
        m_lastReply = SmtpReply();
        return sent.failure().reworded(QStringLiteral("Message data: %1").arg(sent.error()));
    }
    // The longer of the waits may be this one, as a server can process the whole message before it
    // answers; it therefore uses the data time-out too.
    return readReply(QStringLiteral("Message data"), m_settings.dataTimeoutMs);
}

// The channel is closed whether or not QUIT was answered, and the caller still gets the result of
// the command.
Result<SmtpReply> SmtpSession::quit()
{
    auto r = command("QUIT", QStringLiteral("QUIT"));
    disconnect();
    return r;
}

} // namespace kv::net
