#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv::ipc {

// One message between programs, in place of a window message: the message
// number, its word parameter and the text that a window message carries in
// a global atom.
struct Message {
    quint32 code = 0;
    quint32 wParam = 0;
    QString text;
};

// Frames on a local stream socket: a 4-byte big-endian payload length, then
// the payload. A message payload is code, wParam (4 bytes each, big-endian)
// and the text in UTF-8; the receiver's acknowledgement is an 8-byte
// big-endian signed result.
inline constexpr int kMaxFrameSize = 1 << 20;

QByteArray encodeFrame(const QByteArray &payload);
QByteArray encodeMessage(const Message &message);
std::optional<Message> decodeMessage(const QByteArray &payload);
QByteArray encodeAck(qint64 result);
std::optional<qint64> decodeAck(const QByteArray &payload);
// The receiver's "still working on it" while a message it took runs: an empty
// payload, sent every kKeepAliveMs until the answer follows. A sender that
// gets one waits its time-out again from there (time-outs are therefore best
// well above kKeepAliveMs).
inline constexpr int kKeepAliveMs = 250;
QByteArray encodeWorking();
bool isWorking(const QByteArray &payload);

// Collects bytes as they arrive and hands out whole frames. A length above
// kMaxFrameSize puts the reader in the failed state (the peer is then dropped).
class FrameReader {
public:
    void append(const QByteArray &bytes) { m_buffer += bytes; }
    std::optional<QByteArray> next();
    bool failed() const { return m_failed; }

private:
    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace kv::ipc
