/*
 * Drives a TCP or TLS socket with blocking waits and cuts what arrives into lines. open() creates
 * the socket, and startTls() replaces a plain one by a TLS socket on the same connection; both TLS
 * routes end in checkEncrypted(). Reading searches m_buffer for a line feed and calls fill() when
 * there is none, while write() goes straight to the socket. m_start and m_scanned describe
 * m_buffer, so the three must change together. close() resets them with the socket, which lets the
 * channel be opened again.
 */
#include "linechannel.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace kv::net {

LineChannel::LineChannel() = default;
LineChannel::~LineChannel() { close(); }

// Reads m_host and m_tls, so open() must store both before this is called.
std::unique_ptr<QSslSocket> LineChannel::makeTlsSocket() const
{
    auto socket = std::make_unique<QSslSocket>();
    socket->setReadBufferSize(4 * 1024 * 1024);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!m_tls.extraCaCertificates.isEmpty())
        config.addCaCertificates(m_tls.extraCaCertificates);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(config);
    // The name is set explicitly because the socket startTls() builds from a descriptor was never
    // given a host name to compare with the certificate.
    socket->setPeerVerifyName(m_tls.peerVerifyName.isEmpty() ? m_host : m_tls.peerVerifyName);
    return socket;
}

Result<void> LineChannel::open(const QString &host, quint16 port, const TlsSettings &tls, bool implicitTls, int timeoutMs)
{
    close();
    m_host = host;
    m_tls = tls;
    if (implicitTls) {
        auto socket = makeTlsSocket();
        // A borrowed pointer, taken before the move empties the local one; m_socket is the owner.
        m_tlsSocket = socket.get();
        m_socket = std::move(socket);
        m_tlsSocket->connectToHostEncrypted(host, port);
        // This wait covers the connection only. The handshake gets timeoutMs again in
        // checkEncrypted(), so opening with implicit TLS can take about twice that value.
        if (!m_socket->waitForConnected(timeoutMs)) {
            // The text is copied first because close() destroys the socket that holds it.
            const QString why = m_socket->errorString();
            close();
            return makeError(QStringLiteral("Cannot connect to %1:%2: %3").arg(host).arg(port).arg(why));
        }
        return checkEncrypted(timeoutMs);
    }
    m_socket = std::make_unique<QTcpSocket>();
    // A server that sends faster than the reader takes it away waits instead
    // of filling the memory.
    m_socket->setReadBufferSize(4 * 1024 * 1024);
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
    if (m_tlsSocket)
        return makeError(QStringLiteral("The connection to %1 is encrypted already.").arg(m_host));
    // Early bytes can sit in two places: already moved into m_buffer, or still in the socket.
    if (m_buffer.size() > m_start || m_socket->bytesAvailable() > 0) {
        close();
        return makeError(QStringLiteral("TLS with %1 failed: the server sent data before the TLS handshake.").arg(m_host));
    }
    // The TLS socket takes over the connection: a second descriptor of it,
    // as the plain socket closes its own when it goes.
    const int descriptor = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) {
        close();
        return makeError(QStringLiteral("TLS with %1 failed: %2").arg(m_host, QString::fromLocal8Bit(std::strerror(errno))));
    }
    auto socket = makeTlsSocket();
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        const QString why = socket->errorString();
        ::close(descriptor);
        close();
        return makeError(QStringLiteral("TLS with %1 failed: %2").arg(m_host, why));
    }
    m_socket->abort();
    m_tlsSocket = socket.get();
    m_socket = std::move(socket);
    // The check above left no unread bytes, so this drops only bytes that were already handed out.
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
    m_tlsSocket->startClientEncryption();
    return checkEncrypted(timeoutMs);
}

// Certificate errors say more than the general socket error, so that one is used only when there
// are none. Failure closes the channel, and the reasons are collected before that.
Result<void> LineChannel::checkEncrypted(int timeoutMs)
{
    if (m_tlsSocket->waitForEncrypted(timeoutMs) && m_tlsSocket->isEncrypted())
        return {};
    QStringList reasons;
    for (const QSslError &e : m_tlsSocket->sslHandshakeErrors())
        reasons.append(e.errorString());
    if (reasons.isEmpty())
        reasons.append(m_socket->errorString());
    close();
    return makeError(QStringLiteral("TLS with %1 failed: %2").arg(m_host, reasons.join(QLatin1String("; "))));
}

// Does nothing without a socket, so repeated calls are fine. m_host and m_failure are kept: later
// error texts still name the host, and lastReadFailure() still tells why a read closed the
// channel.
void LineChannel::close()
{
    if (!m_socket)
        return;
    m_socket->abort();
    m_socket.reset();
    m_tlsSocket = nullptr;
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
}

bool LineChannel::isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
bool LineChannel::isEncrypted() const { return m_tlsSocket && m_tlsSocket->isEncrypted(); }
// Counts bytes in the socket and in m_buffer; a positive number does not mean that a whole line is
// there.
qint64 LineChannel::bytesAvailable() const
{
    return m_socket ? m_socket->bytesAvailable() + (m_buffer.size() - m_start) : 0;
}

// Takes only what the socket already holds and never waits; the waiting is done in readLineView().
bool LineChannel::fill()
{
    const qint64 waiting = m_socket->bytesAvailable();
    if (waiting <= 0)
        return false;
    // Handed-out bytes go once they are the larger part, so the buffer never
    // holds more than about twice the line being read.
    if (m_start > 0 && (m_start == m_buffer.size() || (m_start >= 65536 && m_start * 2 >= m_buffer.size()))) {
        // With m_start at 65536, a buffer of 100000 bytes is shifted and one of 200000 is not.
        // m_scanned counts from m_start and so stays right.
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    const qsizetype old = m_buffer.size();
    const qsizetype needed = old + qsizetype(waiting);
    // Growing at least twofold keeps a very long line from being copied anew for each small
    // arrival.
    if (m_buffer.capacity() < needed)
        m_buffer.reserve(std::max(needed, m_buffer.capacity() * 2));
    m_buffer.resize(needed);
    const qint64 got = m_socket->read(m_buffer.data() + old, waiting);
    // Cuts the buffer back to what was really read; an error result of -1 counts as 0 bytes.
    m_buffer.resize(old + std::max<qint64>(got, 0));
    return got > 0;
}

// Repeats three steps until a line is complete: search the buffer, fill it, wait for the socket.
// The view points into m_buffer, which the next fill() may move or reallocate.
Result<QByteArrayView> LineChannel::readLineView(int timeoutMs, qsizetype maxLength, QDeadlineTimer deadline)
{
    m_failure = ReadFailure::None;
    if (!m_socket) {
        m_failure = ReadFailure::Closed;
        return makeError(QStringLiteral("The connection to %1 is closed.").arg(m_host));
    }
    auto fail = [this](ReadFailure why, const QString &text) -> Result<QByteArrayView> {
        m_failure = why;
        // The rest of the line (or of the reply) is still on its way: nothing
        // read from this connection afterwards would be in step.
        if (why == ReadFailure::TooLong || why == ReadFailure::Deadline || why == ReadFailure::TimedOut)
            close();
        return makeError(text);
    };
    QDeadlineTimer idle(timeoutMs);
    for (;;) {
        const char *begin = m_buffer.constData() + m_start;
        const qsizetype available = m_buffer.size() - m_start;
        // Only new bytes are searched: with 10 scanned and 14 available, memchr looks at 4.
        if (m_scanned < available) {
            const void *end = std::memchr(begin + m_scanned, '\n', size_t(available - m_scanned));
            if (end) {
                const qsizetype length = static_cast<const char *>(end) - begin;
                qsizetype lineLength = length;
                // Only the line end goes: a carriage return before it that
                // belongs to the text (a careless mailer's) stays.
                if (lineLength > 0 && begin[lineLength - 1] == '\r')
                    --lineLength;
                if (lineLength > maxLength)
                    return fail(ReadFailure::TooLong,
                                QStringLiteral("%1 sent a line longer than %2 bytes.").arg(m_host).arg(maxLength));
                // Only the position moves. The bytes stay in m_buffer until a later fill(), which
                // is what keeps the view valid.
                m_start += length + 1;
                m_scanned = 0;
                return QByteArrayView(begin, lineLength);
            }
            m_scanned = available;
        }
        // One byte over the limit is allowed, as it may be the CR of a line that just fits: with
        // maxLength 10, 11 bytes wait for more and 12 fail.
        if (available > maxLength + 1)
            return fail(ReadFailure::TooLong, QStringLiteral("%1 sent a line longer than %2 bytes.").arg(m_host).arg(maxLength));
        // Each arrival restarts the idle time but not the deadline, so a slow trickle still ends
        // at the deadline.
        if (fill()) {
            idle.setRemainingTime(timeoutMs);
            continue;
        }
        // The state is looked at only once fill() finds nothing, so lines received before a close
        // are still delivered.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            if (available > 0) {
                // The last line may come without its line end before the close.
                m_start = m_buffer.size();
                m_scanned = 0;
                return QByteArrayView(begin, available);
            }
            m_failure = ReadFailure::Closed;
            return makeError(QStringLiteral("%1 closed the connection.").arg(m_host));
        }
        if (deadline.hasExpired())
            return fail(ReadFailure::Deadline, QStringLiteral("%1 did not finish sending in the time allowed.").arg(m_host));
        if (idle.hasExpired())
            return fail(ReadFailure::TimedOut, QStringLiteral("No answer from %1 within %2 ms.").arg(m_host).arg(timeoutMs));
        // A timer that never expires reports -1 as its remaining time, which would win the min(),
        // hence the isForever() case. At least 1 ms is waited when the time runs out after the
        // checks above.
        const qint64 wait = std::max<qint64>(1, std::min(idle.remainingTime(), deadline.isForever()
                                                                                   ? idle.remainingTime()
                                                                                   : deadline.remainingTime()));
        m_socket->waitForReadyRead(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
    }
}

Result<QByteArray> LineChannel::readLine(int timeoutMs, qsizetype maxLength, QDeadlineTimer deadline)
{
    auto line = readLineView(timeoutMs, maxLength, deadline);
    if (!line)
        return line.failure();
    return line->toByteArray();
}

// Returns once the socket's write queue is empty, which does not mean the server has read the
// bytes. A failure leaves the channel as it is; closing it is up to the caller.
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
        // A wait that merely ran out is no error; the loop goes on until the deadline unless the
        // connection is gone.
        if (!m_socket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))
            && m_socket->state() != QAbstractSocket::ConnectedState)
            return makeError(QStringLiteral("Cannot send to %1: %2").arg(m_host, m_socket->errorString()));
    }
    return {};
}

} // namespace kv::net
