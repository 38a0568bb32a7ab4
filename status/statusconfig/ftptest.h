#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kv::status {

// The publish page's FTP test: logs into the server with the typed data,
// changes to the publish directory, uploads a small test page, reads it back
// over HTTP from the typed web address and compares, then removes the test
// page from the server again. Every step and every FTP command and reply
// becomes a line ("//" lines are headings); a PASS command shows only stars.
class TFtpTest {
public:
    QString HostName;
    QString Username;
    QString Password;
    QString FtpDirectory;
    QString HttpDirectory;

    // Called for every new line (the dialog shows it at once).
    std::function<void(const QString &line)> onLine;

    bool ExecuteTest();
    const QStringList &lines() const { return m_lines; }

    static QString testPageName() { return QStringLiteral("qnkvstattest.htm"); }
    static QByteArray testPageText() { return QByteArrayLiteral("<html><body>Test Ok</body></html>"); }

    void PutToDebugLog(const QString &operation, const QString &text);

private:
    QStringList m_lines;
};

} // namespace kv::status
