#include "linechannel.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace kv::net {

static constexpr qsizetype MaxLineLength = 1024 * 1024;

LineChannel::LineChannel() = default;
LineChannel::~LineChannel() { close(); }

Result<void> LineChannel::open(const QString &host, quint16 port, const TlsSettings &tls, bool implicitTls, int timeoutMs)
{
    close();
    m_host = host;
    m_tls = tls;
    m_socket = std::make_unique<QSslSocket>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!tls.extraCaCertificates.isEmpty())
        config.addCaCertificates(tls.extraCaCertificates);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(config);
    m_socket->setPeerVerifyName(tls.peerVerifyName.isEmpty() ? host : tls.peerVerifyName);

    if (implicitTls) {
        m_socket->connectToHostEncrypted(host, port);
        if (!m_socket->waitForConnected(timeoutMs)) {
            const QString why = m_socket->errorString();
            close();
            return makeError(QStringLiteral("Cannot connect to %1:%2: %3").arg(host).arg(port).arg(why));
        }
        return checkEncrypted(timeoutMs);
    }
    m_socket->connectToHost(host, port);
    if (!m_socket->waitForConnected(timeoutMs)) {
        const QString why = m_socket->errorString();
        close();
        return makeError(QStringLiteral("Cannot connect to %1:%2: %3").arg(host).arg(port).arg(why));
    }
    return {};
}

Result<void> LineChannel::startTls(int timeoutMs)
{
    if (!isOpen())
        return makeError(QStringLiteral("The connection to %1 is closed.").arg(m_host));
    m_socket->startClientEncryption();
    return checkEncrypted(timeoutMs);
}

Result<void> LineChannel::checkEncrypted(int timeoutMs)
{
    if (m_socket->waitForEncrypted(timeoutMs) && m_socket->isEncrypted())
        return {};
    QStringList reasons;
    for (const QSslError &e : m_socket->sslHandshakeErrors())
        reasons.append(e.errorString());
    if (reasons.isEmpty())
        reasons.append(m_socket->errorString());
    close();
    return makeError(QStringLiteral("TLS with %1 failed: %2").arg(m_host, reasons.join(QLatin1String("; "))));
}

void LineChannel::close()
{
    if (!m_socket)
        return;
    m_socket->abort();
    m_socket.reset();
}

bool LineChannel::isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
bool LineChannel::isEncrypted() const { return m_socket && m_socket->isEncrypted(); }
qint64 LineChannel::bytesAvailable() const { return m_socket ? m_socket->bytesAvailable() : 0; }

Result<QByteArray> LineChannel::readLine(int timeoutMs)
{
    if (!m_socket)
        return makeError(QStringLiteral("The connection to %1 is closed.").arg(m_host));
    QDeadlineTimer deadline(timeoutMs);
    while (!m_socket->canReadLine()) {
        if (m_socket->bytesAvailable() > MaxLineLength)
            return makeError(QStringLiteral("%1 sent a line longer than %2 bytes.").arg(m_host).arg(MaxLineLength));
        if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0)
            return makeError(QStringLiteral("%1 closed the connection.").arg(m_host));
        if (deadline.hasExpired())
            return makeError(QStringLiteral("No answer from %1 within %2 ms.").arg(m_host).arg(timeoutMs));
        if (!m_socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (m_socket->canReadLine())
                break;
            if (m_socket->state() != QAbstractSocket::ConnectedState) {
                // The last line may come without its line end before the close.
                if (m_socket->bytesAvailable() > 0)
                    return m_socket->readAll();
                return makeError(QStringLiteral("%1 closed the connection.").arg(m_host));
            }
            if (deadline.hasExpired())
                return makeError(QStringLiteral("No answer from %1 within %2 ms.").arg(m_host).arg(timeoutMs));
        }
    }
    QByteArray line = m_socket->readLine(MaxLineLength);
    // Only the line end goes: a carriage return before it that belongs to
    // the text (a message line of a careless mailer) stays.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

Result<void> LineChannel::write(const QByteArray &bytes, int timeoutMs)
{
    if (!isOpen())
        return makeError(QStringLiteral("The connection to %1 is closed.").arg(m_host));
    if (m_socket->write(bytes) != bytes.size())
        return makeError(QStringLiteral("Cannot send to %1: %2").arg(m_host, m_socket->errorString()));
    QDeadlineTimer deadline(timeoutMs);
    while (m_socket->bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return makeError(QStringLiteral("Sending to %1 took longer than %2 ms.").arg(m_host).arg(timeoutMs));
        if (!m_socket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))
            && m_socket->state() != QAbstractSocket::ConnectedState)
            return makeError(QStringLiteral("Cannot send to %1: %2").arg(m_host, m_socket->errorString()));
    }
    return {};
}

} // namespace kv::net
