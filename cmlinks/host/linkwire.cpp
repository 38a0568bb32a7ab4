/*
 * Packs requests and replies into byte payloads with QDataStream and unpacks them again. The
 * decoders return nothing on a stream error, a wrong tag or leftover bytes, so a partly read
 * message never gets through.
 */
#include "linkwire.h"

#include <QDataStream>
#include <QIODevice>

namespace kv::cmlinks::wire {

namespace {

// Fixed for both directions, because the version decides how values such as QVariant are laid out.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
constexpr quint8 kRequestTag = 'Q';
constexpr quint8 kReplyTag = 'A';

} // namespace

QByteArray encodeRequest(const Request &request)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    // decodeRequest() must read the fields in this same order.
    out << kRequestTag << request.interfaceId << request.method << request.arguments;
    return payload;
}

std::optional<Request> decodeRequest(const QByteArray &payload)
{
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    quint8 tag = 0;
    Request request;
    in >> tag >> request.interfaceId >> request.method >> request.arguments;
    // A reply payload starts with 'A', so it fails here even if the rest could be read.
    if (in.status() != QDataStream::Ok || tag != kRequestTag || !in.atEnd())
        return std::nullopt;
    return request;
}

QByteArray encodeReply(const Reply &reply)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    // The kind is written as 32 bits, whatever the size of int.
    out << kReplyTag << reply.ok << reply.value << reply.error << qint32(reply.errorKind);
    return payload;
}

std::optional<Reply> decodeReply(const QByteArray &payload)
{
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    quint8 tag = 0;
    qint32 kind = 0;
    Reply reply;
    in >> tag >> reply.ok >> reply.value >> reply.error >> kind;
    if (in.status() != QDataStream::Ok || tag != kReplyTag || !in.atEnd())
        return std::nullopt;
    reply.errorKind = kind;
    return reply;
}

} // namespace kv::cmlinks::wire
