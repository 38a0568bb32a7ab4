#pragma once

#include <core/result.h>

#include <QString>

namespace kv::net {

// A mail server setting: "host", "host:port", "[v6 address]:port" or a bare
// IPv6 address. The port defaults to the protocol's port.
struct ServerAddress {
    QString host;
    quint16 port = 0;
};

Result<ServerAddress> parseServerAddress(const QString &text, quint16 defaultPort);

} // namespace kv::net
