/*
 * Gives tests their surroundings: settings read from environment variables, names that do not
 * collide, and a web server run as a child process. Nothing is cached, so a changed variable shows
 * at the next call. The server lives exactly as long as its object, and a start that fails shows
 * only as an empty `base`.
 */
#include "testsupport.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <unistd.h>

namespace kvtest {

std::optional<PgServer> pgServer()
{
    const QString spec = qEnvironmentVariable("KV_TEST_PG");
    if (spec.isEmpty())
        return std::nullopt;
    PgServer server;
    for (const QString &part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        // Takes everything after the first equals sign, so "user=a=b" gives the value "a=b".
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("host"))
            server.host = value;
        else if (key == QLatin1String("port"))
            server.port = value.toInt();
        else if (key == QLatin1String("user"))
            server.user = value;
    }
    return server;
}

QString uniqueName(const QString &prefix)
{
    // The process id keeps parallel test programs apart, the counter two calls in the same
    // millisecond.
    static QAtomicInt counter;
    return QStringLiteral("%1_%2_%3_%4")
        .arg(prefix)
        .arg(getpid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
        .arg(counter.fetchAndAddRelaxed(1));
}

QString sourceDir() { return qEnvironmentVariable("KV_TEST_SOURCE_DIR"); }
QString binaryDir() { return qEnvironmentVariable("KV_TEST_BINARY_DIR"); }

LocalWebServer::LocalWebServer(const QString &folder)
{
    // Port 0 lets the system pick a free port; -u stops python from buffering the line that names
    // it, which the constructor waits for.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                     QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder});
    if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000))
        return;
    const auto match = QRegularExpression(QStringLiteral(" port (\\d+)")).match(QString::fromLatin1(m_process.readLine()));
    if (match.hasMatch())
        base = QStringLiteral("http://127.0.0.1:%1/").arg(match.captured(1));
}

LocalWebServer::~LocalWebServer()
{
    m_process.kill();
    m_process.waitForFinished();
}

} // namespace kvtest
