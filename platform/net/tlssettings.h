#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace kv::net {

enum class TlsPolicy {
    IfOffered,  // upgrade with STLS / STARTTLS when the server offers it, plain otherwise
    Required,   // refuse to go on when the server does not offer the upgrade
    Off,        // stay plain even when offered (a server with a broken certificate)
    Implicit,   // TLS from the first byte (POP3S, SMTPS)
};

// How a session protects its connection. Certificates are always checked
// against the system's trusted roots and the host name; a failed check ends
// the session, it never falls back to plain text.
struct TlsSettings {
    TlsPolicy policy = TlsPolicy::IfOffered;
    // Roots trusted in addition to the system's (a company CA, a test CA).
    QList<QSslCertificate> extraCaCertificates;
    // The name the certificate must carry; empty: the host connected to.
    QString peerVerifyName;
};

} // namespace kv::net
