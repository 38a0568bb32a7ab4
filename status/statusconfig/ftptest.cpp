/*
 * Checks that an FTP directory and a web address lead to the same place, by storing a page through
 * one and fetching it through the other. ExecuteTest goes through login, directory change, upload,
 * fetch, comparison and removal, and a failed step skips those that depend on it. FTP traffic and
 * the test's own messages both pass through PutToDebugLog, which keeps each line and hands it to
 * onLine. Lines from earlier runs on the same object stay in the list.
 */
#include "ftptest.h"

#include <publish/ftpclient.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace kv::status {

// Splits the text so that each line carries the prefix: "a\r\nb" with "//" becomes "//a" and
// "//b". An empty text still gives one line, the prefix alone.
void TFtpTest::PutToDebugLog(const QString &operation, const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    for (const QString &line : t.split(QLatin1Char('\r'))) {
        m_lines << operation + line;
        // The callback is optional, and calling an empty std::function would throw.
        if (onLine)
            onLine(m_lines.last());
    }
}

namespace {

// One HTTP GET with its own event loop; the body, or an error text.
bool httpGet(const QString &address, QByteArray *body, QString *error)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    // After 30 seconds without progress the transfer is aborted, which also emits finished, so the
    // loop below cannot wait forever.
    request.setTransferTimeout(30000);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks this call but keeps handling the thread's other events, so the window stays alive and
    // its handlers can run meanwhile.
    loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (ok)
        *body = reply->readAll();
    else
        *error = reply->errorString();
    reply->deleteLater();
    return ok;
}

} // namespace

bool TFtpTest::ExecuteTest()
{
    FtpClient::Target target;
    target.server = HostName.trimmed();
    target.user = Username;
    target.password = Password;
    target.directory = FtpDirectory;
    // The three-character marker is cut off and replaced by the log's own prefix; a line that does
    // not begin with ">> " is treated as a reply.
    FtpClient ftp(target, [this](const QString &line) {
        // The client's lines are ">> command" and "<< reply".
        if (line.startsWith(QLatin1String(">> ")))
            PutToDebugLog(QStringLiteral("(ftp)<<="), line.mid(3));
        else
            PutToDebugLog(QStringLiteral("(ftp)=>>"), line.mid(3));
    });
    bool result = false;
    // Each condition runs only if the one before it succeeded, and the named results remain usable
    // in the later branches.
    if (auto login = ftp.login(); !login) {
        PutToDebugLog(QStringLiteral("//"), login.failedWith(ErrorKind::Refused) ? QStringLiteral("Unable to login to ftp server.")
                                                                                : login.error());
    } else if (auto cwd = ftp.changeDirectory(); !cwd) {
        PutToDebugLog(QStringLiteral("//"), QStringLiteral("Server directory \"%1\" not found").arg(FtpDirectory));
    } else {
        PutToDebugLog(QStringLiteral("(ftp) "), QStringLiteral("uploading test file to FTP location"));
        if (auto stored = ftp.store(testPageName(), testPageText()); !stored) {
            PutToDebugLog(QStringLiteral("//"), stored.error());
        } else {
            const QString address = HttpDirectory + QLatin1Char('/') + testPageName();
            PutToDebugLog(QStringLiteral("(http) "), QStringLiteral("connecting to ") + HostName);
            PutToDebugLog(QStringLiteral("(http) "), QStringLiteral("GET ") + address);
            QByteArray body;
            QString error;
            if (!httpGet(address, &body, &error)) {
                PutToDebugLog(QStringLiteral("//"), error);
            } else if (QString::fromLatin1(body).compare(QString::fromLatin1(testPageText()), Qt::CaseInsensitive) == 0) {
                PutToDebugLog(QStringLiteral("//"), QStringLiteral("HTTP and FTP files match."));
                result = true;
            } else {
                PutToDebugLog(QStringLiteral("//"), QStringLiteral("The HTML stream did not match the FTP test file"));
                PutToDebugLog(QString(), QStringLiteral(" FTP FILE: ") + QString::fromLatin1(testPageText()));
                PutToDebugLog(QString(), QStringLiteral("HTTP FILE: ") + QString::fromUtf8(body));
            }
            // The test page does not stay on the server.
            if (auto removed = ftp.remove(testPageName()); !removed)
                PutToDebugLog(QStringLiteral("//"), QStringLiteral("The test page could not be removed: ") + removed.error());
        }
        ftp.quit();
    }
    // Only a matching page sets `result`, so a failed removal is logged but does not turn a passed
    // test into a failed one.
    PutToDebugLog(QStringLiteral("//"), result ? QStringLiteral("Test Successfull") : QStringLiteral("Test Failed.  See above for error messages."));
    return result;
}

} // namespace kv::status
