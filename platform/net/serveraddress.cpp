/*
 * Turns a mail server setting into a host and a port. The trimmed text takes one of three paths: a
 * leading bracket, exactly one colon, or neither, in which case it becomes the host whole and
 * keeps the default port. Malformed text comes back as an error that quotes the setting.
 */
#include "serveraddress.h"

namespace kv::net {

static Result<quint16> parsePort(const QString &text, const QString &whole)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // The value is checked while still wider than 16 bits, so 70000 is refused instead of wrapping
    // to 4464.
    if (!ok || port == 0 || port > 65535)
        return makeError(QStringLiteral("Invalid port in the server setting \"%1\".").arg(whole));
    return quint16(port);
}

Result<ServerAddress> parseServerAddress(const QString &text, quint16 defaultPort)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return makeError(QStringLiteral("No server is set."));
    ServerAddress address{value, defaultPort};
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        if (close < 0)
            return makeError(QStringLiteral("Invalid server setting \"%1\".").arg(value));
        // In "[::1]:25" the closing bracket is at index 4, so three characters, "::1", are taken.
        address.host = value.mid(1, close - 1);
        const QString rest = value.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return makeError(QStringLiteral("Invalid server setting \"%1\".").arg(value));
            auto port = parsePort(rest.mid(1), value);
            if (!port)
                return port.failure();
            address.port = *port;
        }
    } else if (value.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        address.host = value.left(colon).trimmed();
        auto port = parsePort(value.mid(colon + 1).trimmed(), value);
        if (!port)
            return port.failure();
        address.port = *port;
    }
    if (address.host.isEmpty() || address.host.contains(QLatin1Char(' ')))
        return makeError(QStringLiteral("Invalid server setting \"%1\".").arg(value));
    return address;
}

} // namespace kv::net
