#pragma once

// What travels between a program and an out-of-process link server: one
// request frame per call (the interface id, the method name and the
// arguments) answered by one reply frame (the result or the error). Calls on
// one connection are strictly one after the other.
//
// Values on the wire: texts, Booleans, integers and machine words as
// themselves; a list as its items, a null list (and the reserved
// ConversionList object) as a null value, so "no list" stays apart from an
// empty one.

#include <contract/linkinterfaces.h>

#include <core/result.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <type_traits>

namespace kv::cmlinks::wire {

struct Request {
    QByteArray interfaceId; // QUuid::toByteArray(), or "" for the object itself
    QByteArray method;
    QVariantList arguments;
};

struct Reply {
    bool ok = false;
    QVariant value;
    QString error;
    int errorKind = 0;
};

QByteArray encodeRequest(const Request &request);
std::optional<Request> decodeRequest(const QByteArray &payload);
QByteArray encodeReply(const Reply &reply);
std::optional<Reply> decodeReply(const QByteArray &payload);

// The object-level requests: which contract interfaces the object answers for.
inline QByteArray queryInterfacesMethod() { return QByteArrayLiteral("QueryInterfaces"); }

inline Reply failure(const QString &message, ErrorKind kind = ErrorKind::Failed)
{
    return Reply{false, QVariant(), message, int(kind)};
}

template <typename T>
QVariant toWire(const T &value)
{
    if constexpr (std::is_same_v<T, StringsRef>) {
        const auto items = copyStrings(value);
        return items ? QVariant(*items) : QVariant();
    } else if constexpr (std::is_same_v<T, LinkRef>) {
        return QVariant(); // the reserved ConversionList: never an object
    } else if constexpr (std::is_same_v<T, LinkWord>) {
        return QVariant::fromValue(qint64(value));
    } else {
        return QVariant::fromValue(value);
    }
}

template <typename T>
T fromWire(const QVariant &value)
{
    if constexpr (std::is_same_v<T, StringsRef>) {
        return value.isValid() ? makeStrings(value.toStringList()) : StringsRef();
    } else if constexpr (std::is_same_v<T, LinkRef>) {
        return LinkRef();
    } else if constexpr (std::is_same_v<T, LinkWord>) {
        return LinkWord(value.toLongLong());
    } else {
        return value.value<T>();
    }
}

template <typename T>
Reply toReply(const Result<T> &result)
{
    if (!result.ok())
        return failure(result.error(), result.errorKind());
    return Reply{true, toWire<T>(result.value()), QString(), 0};
}

template <typename T>
Result<T> fromReply(const Reply &reply)
{
    if (!reply.ok)
        return Error{reply.error, ErrorKind(reply.errorKind)};
    return fromWire<T>(reply.value);
}

} // namespace kv::cmlinks::wire
