/*
 * Runs a Python SMTP server as a child process and turns the options into its command line.
 * start() reads the server's output until a line "READY <port>" gives the port. Accepted messages
 * come back through JSON files in the temporary folder, which received() reads anew on each call
 * and waitForReceived() polls. The folder lives as long as the object, so messages can still be
 * read after stop() or kill().
 */
#include "smtppeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace kvtest::peers {

SmtpPeer::SmtpPeer(Options options) : m_options(std::move(options)), m_dir(QDir::tempPath() + QStringLiteral("/kv-smtp-XXXXXX")) {}

SmtpPeer::~SmtpPeer() { stop(); }

kv::Result<void> SmtpPeer::start(int timeoutMs)
{
    if (!m_dir.isValid())
        return kv::makeError(QStringLiteral("No temporary folder for the SMTP server."));
    const QString out = m_dir.filePath(QStringLiteral("received"));
    QDir().mkpath(out);
    QStringList args{QStringLiteral(KV_PEERS_DIR "/smtp_peer.py"), QStringLiteral("--out"), out};
    for (const QString &r : m_options.refuseRecipients)
        args << QStringLiteral("--refuse-rcpt") << r;
    if (!m_options.refuseDataContaining.isEmpty())
        args << QStringLiteral("--refuse-data") << m_options.refuseDataContaining;
    if (!m_options.authUser.isEmpty())
        args << QStringLiteral("--auth") << m_options.authUser + QLatin1Char(':') + m_options.authPassword;
    if (m_options.authWithoutTls)
        args << QStringLiteral("--auth-without-tls");
    if (m_options.authLoginOnly)
        args << QStringLiteral("--no-auth-plain");
    if (m_options.tls) {
        auto cert = makeTestCertificate(m_dir.path());
        if (!cert)
            return cert.failure();
        m_certificate = *cert;
        args << QStringLiteral("--tls-cert") << m_certificate.certificatePath << QStringLiteral("--tls-key")
             << m_certificate.keyPath;
        // Being inside the tls branch, implicitTls has no effect unless tls is set too.
        if (m_options.implicitTls)
            args << QStringLiteral("--implicit-tls");
    }
    if (m_options.stallDataSeconds > 0)
        args << QStringLiteral("--stall-data") << QString::number(m_options.stallDataSeconds);
    // The script is given 300 seconds and timeout 310, so the outer limit is the later one.
    args << QStringLiteral("--lifetime") << QStringLiteral("300");

    if (auto started = m_process.start(QStringLiteral("/usr/bin/python3"), args, 310, m_dir.path()); !started)
        return started;
    QDeadlineTimer deadline(timeoutMs);
    QByteArray seen;
    while (!deadline.hasExpired()) {
        QProcess *p = m_process.process();
        // Only whole lines are read, so the port number cannot be cut short: "READY 2525" gives
        // 2525 from position 6 on.
        if (p->canReadLine()) {
            const QByteArray line = p->readLine().trimmed();
            if (line.startsWith("READY ")) {
                m_port = quint16(line.mid(6).toUInt());
                return {};
            }
            // readLine() has taken this line out of the process buffer, so collectOutput() will
            // not find it; it is kept here for the error text.
            seen += line + '\n';
            continue;
        }
        if (p->state() == QProcess::NotRunning)
            break;
        // Waits at most 200 ms, or less near the deadline: with 50 ms left it waits 50. The lower
        // bound of 1 keeps out negative values, which Qt takes as no limit.
        p->waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(200, deadline.remainingTime()))));
    }
    m_process.collectOutput();
    const QString why = QString::fromUtf8(seen) + m_process.output();
    m_process.stop();
    return kv::makeError(QStringLiteral("The SMTP test server did not start: %1").arg(why));
}

void SmtpPeer::stop() { m_process.stop(); }
void SmtpPeer::kill() { m_process.kill(); }

QString SmtpPeer::output()
{
    m_process.collectOutput();
    return m_process.output();
}

QList<SmtpPeer::Received> SmtpPeer::received() const
{
    QList<Received> out;
    const QDir folder(m_dir.filePath(QStringLiteral("received")));
    // The order of the result is the sort order of the file names.
    const QStringList files = folder.entryList({QStringLiteral("msg-*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        Received r;
        r.mailFrom = o.value(QLatin1String("mail_from")).toString();
        for (const QJsonValue &v : o.value(QLatin1String("mail_options")).toArray())
            r.mailOptions.append(v.toString());
        for (const QJsonValue &v : o.value(QLatin1String("rcpt_tos")).toArray())
            r.recipients.append(v.toString());
        r.authLogin = o.value(QLatin1String("auth_login")).toString();
        r.tls = o.value(QLatin1String("tls")).toBool();
        // The message travels as Base64 because a JSON string cannot hold arbitrary bytes.
        r.data = QByteArray::fromBase64(o.value(QLatin1String("data")).toString().toLatin1());
        out.append(r);
    }
    return out;
}

bool SmtpPeer::waitForReceived(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The folder is looked at before the clock, so a time-out of 0 still gets one check.
    while (received().size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace kvtest::peers
