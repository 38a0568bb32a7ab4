/*
 * Makes a new key and a self-signed certificate with the openssl tool, then reads the certificate
 * back, so that a caller has file paths to hand to a server and a parsed object for a client's
 * trust list.
 */
#include "testcertificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace kvtest::peers {

kv::Result<TestCertificate> makeTestCertificate(const QString &folder)
{
    TestCertificate result;
    result.certificatePath = QDir(folder).filePath(QStringLiteral("cert.pem"));
    result.keyPath = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), result.keyPath, QStringLiteral("-out"), result.certificatePath,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    // waitForFinished() also returns false when openssl could not be started.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return kv::makeError(QStringLiteral("openssl could not make a test certificate: %1")
                                 .arg(QString::fromUtf8(openssl.readAll())));
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(result.certificatePath);
    if (certs.isEmpty())
        return kv::makeError(QStringLiteral("The test certificate %1 cannot be read.").arg(result.certificatePath));
    result.certificate = certs.first();
    return result;
}

} // namespace kvtest::peers
