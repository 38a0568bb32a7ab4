/*
 * Completes a typed web address and downloads a picture while the caller waits. The fetch runs a
 * local event loop that the reply's finished signal ends, so other events of the calling thread
 * are handled meanwhile and the caller can be entered again.
 */
#include "picturefetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace kv::authoring {

QString completeHttpAddress(const QString &typed)
{
    const QString address = typed.trimmed();
    if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return address;
    return QStringLiteral("http://") + address;
}

Result<QByteArray> HttpPictureFetcher::fetch(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Unable to load image ") + address);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The timer is never restarted, so it limits the whole transfer, not a pause in it. abort()
    // makes the reply emit finished, which also ends the loop.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool tooLarge = false;
    const qint64 maxBytes = m_maxBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes, &tooLarge](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, and then only the received bytes count. Exactly
        // maxBytes still passes.
        if (!tooLarge && (received > maxBytes || total > maxBytes)) {
            tooLarge = true;
            reply->abort();
        }
    });
    timer.start(m_timeoutMs);
    loop.exec();
    const QByteArray data = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QString why = reply->errorString();
    reply->deleteLater();
    // This comes before the test of failed, because stopping an oversized transfer also leaves an
    // error on the reply, and the user should read the real reason.
    if (tooLarge || data.size() > maxBytes)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Unable to load image %1: it is larger than %2 bytes").arg(address).arg(maxBytes));
    if (failed)
        return makeError(ErrorKind::Io, QStringLiteral("Unable to load image ") + address + QStringLiteral(": ") + why);
    return data;
}

} // namespace kv::authoring
