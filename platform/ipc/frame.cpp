/*
 * Turns messages and their answers into length-prefixed byte frames and back, with FrameReader
 * cutting a stream into payloads again however its pieces arrive.
 */
#include "frame.h"

#include <QtEndian>

namespace kv::ipc {

namespace {

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray encodeFrame(const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size() + 4);
    putU32(out, static_cast<quint32>(payload.size()));
    out += payload;
    return out;
}

// Code 1, wParam 2 and text "A" give nine bytes: 00 00 00 01, 00 00 00 02, 41.
QByteArray encodeMessage(const Message &message)
{
    QByteArray out;
    putU32(out, message.code);
    putU32(out, message.wParam);
    out += message.text.toUtf8();
    return out;
}

std::optional<Message> decodeMessage(const QByteArray &payload)
{
    // Exactly 8 bytes is a valid message with empty text.
    if (payload.size() < 8)
        return std::nullopt;
    Message m;
    m.code = qFromBigEndian<quint32>(payload.constData());
    m.wParam = qFromBigEndian<quint32>(payload.constData() + 4);
    m.text = QString::fromUtf8(payload.mid(8));
    return m;
}

QByteArray encodeAck(qint64 result)
{
    char b[8];
    qToBigEndian(result, b);
    return QByteArray(b, 8);
}

std::optional<qint64> decodeAck(const QByteArray &payload)
{
    if (payload.size() != 8)
        return std::nullopt;
    return qFromBigEndian<qint64>(payload.constData());
}

// Cannot be mistaken for an acknowledgement, which has 8 bytes.
QByteArray encodeWorking() { return QByteArray(); }

bool isWorking(const QByteArray &payload) { return payload.isEmpty(); }

// An empty result means either "more bytes needed" or failure; failed() tells which. Call it until
// it returns nothing, since one append() may complete several frames.
std::optional<QByteArray> FrameReader::next()
{
    if (m_failed || m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // Checked before waiting for the payload, so a huge length is never buffered for. The failed
    // state is final.
    if (length > static_cast<quint32>(kMaxFrameSize)) {
        m_failed = true;
        return std::nullopt;
    }
    // With length 5 and 7 bytes collected, 9 are needed, so the buffer is kept for later.
    if (m_buffer.size() < 4 + static_cast<qsizetype>(length))
        return std::nullopt;
    QByteArray payload = m_buffer.mid(4, length);
    m_buffer.remove(0, 4 + length);
    return payload;
}

} // namespace kv::ipc
