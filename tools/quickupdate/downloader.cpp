/*
 * Fetches one HTTPS address into a file, running a nested event loop until the reply finishes so
 * that other events are still handled. The data goes to a QSaveFile, which replaces the target
 * only on commit. A write error, the timeout and cancel() each set the failure text and then abort
 * the reply, which ends the loop. The checks after the loop add a text only when none is set, so
 * the real cause is not hidden by the abort's own error.
 */
#include "downloader.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>

namespace kv::quickupdate {

HttpsDownloader::HttpsDownloader(QList<QSslCertificate> extraAuthorities) : m_extra(std::move(extraAuthorities)) {}

// The flag is not reset, so each later download() on this object fails at its first check; m_abort
// is set only while a transfer runs.
void HttpsDownloader::cancel()
{
    m_cancelled = true;
    if (m_abort)
        m_abort();
}

Result<void> HttpsDownloader::download(const QUrl &url, const QString &file, const Progress &progress)
{
    if (m_cancelled)
        return makeError(QStringLiteral("The download was cancelled."));
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return makeError(QStringLiteral("Updates are fetched over HTTPS only, not from %1.").arg(url.toString()));

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kelvaro QuickUpdate 3.2.1"));
    // A redirect from https to plain http is refused, which the scheme check on the first address
    // alone would not ensure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_extra.isEmpty())
        ssl.addCaCertificates(m_extra);
    request.setSslConfiguration(ssl);

    // Opened before the request is sent, so a target that cannot be written fails without any
    // network traffic.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return makeError(QStringLiteral("Unable to write %1: %2").arg(file, out.errorString()));

    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QString failure;
    bool writeFailed = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (out.write(chunk) != chunk.size() && !writeFailed) {
            writeFailed = true;
            failure = QStringLiteral("Unable to write %1: %2").arg(file, out.errorString());
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (progress)
            progress(received, total);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        failure = QStringLiteral("The update server did not answer in time.");
        reply->abort();
    });
    // Nothing restarts this timer when data arrives, so the limit covers the whole transfer.
    timeout.start(m_timeoutMs);
    // Captures locals by reference, so it must be cleared before this method returns.
    m_abort = [&] {
        failure = QStringLiteral("The download was cancelled.");
        reply->abort();
    };
    if (!reply->isFinished())
        loop.exec();
    m_abort = nullptr;
    out.write(reply->readAll());

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 expected = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();
    if (failure.isEmpty() && status != 200)
        failure = QStringLiteral("The update server answered %1 for %2.").arg(status).arg(url.toString());
    // With 1000 bytes announced and 600 written this fails; without an announced length there is
    // nothing to compare.
    if (failure.isEmpty() && expected > 0 && out.size() != expected)
        failure = QStringLiteral("The download of %1 was cut short (%2 of %3 bytes).").arg(url.toString()).arg(out.size()).arg(expected);
    reply->deleteLater();
    if (!failure.isEmpty()) {
        // Drops the temporary file; a file already at the target stays as it was.
        out.cancelWriting();
        return makeError(failure);
    }
    if (!out.commit())
        return makeError(QStringLiteral("Unable to write %1: %2").arg(file, out.errorString()));
    return {};
}

} // namespace kv::quickupdate
