// bench_mailout [messages] [rounds]
//
// Sends the same messages (two To, one Cc, one blind copy each, a short text
// body) to the same aiosmtpd server on 127.0.0.1 twice per round: once as one
// KvSmtp send job, once with msmtp, which sends one message per run (the
// way it is used as a sendmail stand-in), recipients given on its command
// line exactly as KvSmtp puts them in the envelope. Prints messages per
// second of each (best round) and their ratio.

#include <services/common/jobfile.h>
#include <peers/smtppeer.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using kvtest::peers::SmtpPeer;

namespace {

// Builds a batch of mails, pushes it through both senders and compares the best times. main first
// writes the server folder into a temporary settings file and starts the receiving peer, since
// both runs depend on them. In each round makeMessage produces the batch, and the same list goes
// to runKvSmtp, which lays it out as files plus one job, and then to runMsmtp, which pipes each
// text to its own process. Both return elapsed seconds, or -1 on failure, which ends the program.
// The rates are printed only after the peer has recorded the expected number of messages.
struct Message {
    QString base;
    QByteArray text;
    QStringList envelope;
};

// The last envelope entry must stay the blind copy: runKvSmtp takes it with envelope.last() for
// the .BCC file. No header line in the text names that address, so each sender has to learn it
// outside the message.
Message makeMessage(int round, int i)
{
    Message m;
    // Round in the upper 32 bits and message number in the lower, as 16 hex digits, so names never
    // repeat between rounds: round 1, message 10 gives 000000010000000A. The cast to qint64 must
    // come before the shift, because a 32-bit int cannot be shifted by 32.
    m.base = QStringLiteral("%1").arg((qint64(round) << 32) + i, 16, 16, QLatin1Char('0')).toUpper();
    const QString to1 = QStringLiteral("to%1@example.test").arg(i), to2 = QStringLiteral("to%1b@example.test").arg(i),
                  cc = QStringLiteral("cc%1@example.test").arg(i), bcc = QStringLiteral("bcc%1@example.test").arg(i);
    m.envelope = {to1, to2, cc, bcc};
    QString t;
    t += QStringLiteral("From: Help Desk <desk@example.test>\r\n");
    t += QStringLiteral("To: Customer %1 <%2>, %3\r\n").arg(i).arg(to1, to2);
    t += QStringLiteral("Cc: %1\r\n").arg(cc);
    t += QStringLiteral("Subject: Inquiry %1 answered\r\n").arg(i);
    t += QStringLiteral("Date: Thu, 17 Dec 2026 10:00:00 +0000\r\n");
    t += QStringLiteral("Message-ID: <%1@kelvaro.test>\r\n").arg(m.base);
    t += QStringLiteral("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n");
    // Forty lines of about 76 bytes each make a body of roughly 3 KB.
    for (int line = 0; line < 40; ++line)
        t += QStringLiteral("Line %1 of the answer to inquiry %2, with some words to make it a real mail.\r\n").arg(line).arg(i);
    m.text = t.toUtf8();
    return m;
}

// A short write counts as failure too, since write returns the number of bytes accepted, or -1. An
// existing file is truncated.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writing the message files and the job happens before the timer starts, so the result covers just
// the KvSmtp process from launch to exit.
double runKvSmtp(const QString &serverDir, const QString &configHome, const QList<Message> &messages,
                 const QString &smtpServer, int round)
{
    // The trailing slash matters: file names are appended to this string directly, and the job
    // carries it as it stands.
    const QString out = serverDir + QStringLiteral("/Out%1/").arg(round); // a fresh Out folder each round
    QDir().mkpath(out);
    QStringList names;
    for (const Message &m : messages) {
        writeFile(out + m.base + QStringLiteral(".out"), m.text);
        writeFile(out + m.base + QStringLiteral(".BCC"), m.envelope.last().toUtf8() + "\r\n");
        names << m.base;
    }
    // Five zero-padded digits of the round follow a fixed prefix, so round 1 gives 261217100000001
    // and each round gets its own job file in the shared queue folder.
    const QString jobId = QStringLiteral("2612171000%1").arg(round, 5, 10, QLatin1Char('0'));
    kv::services::JobFileBuilder builder(serverDir + QStringLiteral("/JOBQUEUE"), jobId);
    builder.setJobInfo(QStringLiteral("emailsend"), QDateTime::currentDateTime());
    builder.set(QStringLiteral("kvsmtp"), QStringLiteral("server"), smtpServer);
    builder.set(QStringLiteral("kvsmtp"), QStringLiteral("KVEMAILOUTBOXDIR"), out);
    builder.set(QStringLiteral("kvsmtp"), QStringLiteral("KVEMAILSENTDIR"), out);
    builder.setMessageList(names);
    if (!builder.finish())
        return -1;

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child's per-user configuration at the temporary folder in which main stored
    // ServerDir, instead of the settings of whoever runs the benchmark.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("KV_CONSOLE_COLOUR"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral(KV_KVSMTP_PATH), {jobId + QStringLiteral(".JOB")});
    p.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "KvSmtp ended with %d\n", p.exitCode());
        return -1;
    }
    return seconds;
}

// Starting a process for each message is part of the measured time here, and the runs are strictly
// one after another. The first failing run abandons the batch with -1.
double runMsmtp(const QList<Message> &messages, quint16 port)
{
    QElapsedTimer timer;
    timer.start();
    for (const Message &m : messages) {
        QProcess p;
        // The closing "--" ends the options, so what follows is read as recipients.
        QStringList args = {QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=%1").arg(port),
                            QStringLiteral("--from=desk@example.test"), QStringLiteral("--auth=off"),
                            QStringLiteral("--tls=off"), QStringLiteral("--")};
        args += m.envelope;
        p.start(QStringLiteral("msmtp"), args);
        p.write(m.text);
        // msmtp reads the message from standard input until end of file. Without closing the
        // channel it would keep waiting, and so would the unlimited waitForFinished below.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "msmtp ended with %d: %s\n", p.exitCode(), p.readAllStandardError().constData());
            return -1;
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;

    QTemporaryDir server, config;
    QDir().mkpath(server.path() + QStringLiteral("/JOBQUEUE"));
    kv::registry::IniRegistry reg(config.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
    if (!reg.writeString(kv::registry::productKey(), QStringLiteral("ServerDir"), server.path()))
        return 1;

    SmtpPeer peer;
    if (auto started = peer.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().toUtf8().constData());
        return 1;
    }

    // Start values far above a real round, so the first round's time replaces them.
    double bestKv = 1e9, bestMsmtp = 1e9;
    int expected = 0;
    for (int round = 1; round <= rounds; ++round) {
        QList<Message> messages;
        for (int i = 1; i <= count; ++i)
            messages << makeMessage(round, i);
        const double kv = runKvSmtp(server.path(), config.path(), messages, peer.server(), round);
        const double ms = runMsmtp(messages, peer.port());
        if (kv < 0 || ms < 0)
            return 1;
        // Counts messages, not recipients: each one arrives once from KvSmtp and once from msmtp.
        // With 300 messages and 3 rounds the peer must record 1800.
        expected += 2 * count;
        bestKv = std::min(bestKv, kv);
        bestMsmtp = std::min(bestMsmtp, ms);
        std::printf("round %d: KvSmtp %.3f s, msmtp %.3f s\n", round, kv, ms);
    }
    // Waiting after the last round keeps the peer's bookkeeping out of the timings, while a sender
    // that lost mail still cannot yield a printed rate.
    if (!peer.waitForReceived(expected, 30000)) {
        std::fprintf(stderr, "the server did not record all %d messages\n", expected);
        return 1;
    }
    // The shortest time gives the highest rate: 300 messages in 1.5 s are 200 messages/s. A ratio
    // above 1 means KvSmtp was faster.
    const double kvRate = count / bestKv, msmtpRate = count / bestMsmtp;
    std::printf("%d messages, 4 recipients each (best of %d rounds)\n", count, rounds);
    std::printf("KvSmtp (one job, one connection): %.1f messages/s\n", kvRate);
    std::printf("msmtp  (one run per message):     %.1f messages/s\n", msmtpRate);
    std::printf("ratio KvSmtp / msmtp: %.2f\n", kvRate / msmtpRate);
    return 0;
}
