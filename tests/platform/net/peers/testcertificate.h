#pragma once

#include <core/result.h>

#include <QSslCertificate>
#include <QString>

namespace kvtest::peers {

// A self-signed certificate for "localhost" and 127.0.0.1, made with the
// openssl tool in `folder`. Tests trust it through TlsSettings'
// extraCaCertificates.
struct TestCertificate {
    QString certificatePath;
    QString keyPath;
    QSslCertificate certificate;
};

kv::Result<TestCertificate> makeTestCertificate(const QString &folder);

} // namespace kvtest::peers
