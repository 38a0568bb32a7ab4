#pragma once

#include <core/result.h>

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

namespace kv::quickupdate {

// Fetches one address into a file, keeping the window responsive meanwhile.
class Downloader {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    virtual ~Downloader() = default;
    // Writes the body to `file` (replaced). Fails, leaving no partial file
    // behind, when the transfer fails, is cut short or is cancelled.
    virtual Result<void> download(const QUrl &url, const QString &file, const Progress &progress) = 0;
    // Stops a running download (it then fails) and any later one.
    virtual void cancel() = 0;
};

// HTTPS only, the server's certificate checked against the system's
// authorities (and `extraAuthorities`, for a private update server); HTTP GET
// with the user agent "Kelvaro QuickUpdate 3.2.1".
class HttpsDownloader : public Downloader {
public:
    explicit HttpsDownloader(QList<QSslCertificate> extraAuthorities = {});
    Result<void> download(const QUrl &url, const QString &file, const Progress &progress) override;
    void cancel() override;
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    QList<QSslCertificate> m_extra;
    std::function<void()> m_abort;
    bool m_cancelled = false;
    int m_timeoutMs = 120000;
};

} // namespace kv::quickupdate
