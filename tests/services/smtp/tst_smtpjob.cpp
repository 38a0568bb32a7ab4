// KvSmtp's job against a real SMTP server (aiosmtpd on 127.0.0.1).

#include "mailoutfixture.h"

#include <peers/peerprocess.h>
#include <peers/smtppeer.h>
#include <secrets/secretbox.h>
#include <smtp/smtpjob.h>
#include <smtp/smtptranscript.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::services;
using namespace kvtest::mailout;
using kvtest::peers::SmtpPeer;

namespace {

// A macro and not a function, because a failed ASSERT_TRUE returns from the function it stands in:
// here it must leave the test itself. The do-while makes it a single statement that takes a
// semicolon.
#define START_PEER(peer)                                                                                   \
    do {                                                                                                   \
        auto started = (peer).start();                                                                     \
        ASSERT_TRUE(started.ok()) << started.error().toStdString();                                        \
    } while (0)

// Runs the SMTP job in this process. The options are a copy in which the server folder and a
// timeout of ten seconds are set, whatever the caller put there; the password revealer and the TLS
// settings pass through unchanged. onNotice is called while the job runs, so a test can step in
// halfway.
RunResult sendJob(const ServerFolder &server, const QStringList &arguments, SmtpJobOptions options = {},
                  const std::function<void(const LogNotice &)> &onNotice = {})
{
    options.serverDir = server.path();
    options.timeoutMs = 10000;
    return server.runInProcess(
        [&](JobProgramFrame &frame) {
            frame.setJobType(JobTypeEmailOut);
            return runKvSmtp(arguments, options, frame);
        },
        onNotice);
}

// Asks the job's own code for the path, so the tests follow if the transcript's name or place
// changes.
QString transcript(const ServerFolder &server, const QString &jobName)
{
    return QString::fromUtf8(server.read(SmtpTranscript::pathFor(server.jobQueue() + jobName)));
}

// Reads the stamped id out of the received data, or gives an empty string if there is none. The
// label is 11 characters long: with the label at 100 and the line end at 127, the 16 characters
// from 111 are the id.
QString idOf(const SmtpPeer::Received &r)
{
    const int at = r.data.indexOf("X-KVMSGID: ");
    if (at < 0)
        return {};
    const int end = r.data.indexOf("\r\n", at);
    return QString::fromLatin1(r.data.mid(at + 11, end - at - 11));
}

} // namespace

// To, Cc and blind copies reach the envelope, blind copies never the data;
// each sent message is marked; refused recipients lose only themselves.
TEST(SmtpJob, SendsEachMessageToEveryRecipientAndMarksIt)
{
    ServerFolder server;
    SmtpPeer peer({.refuseRecipients = {QStringLiteral("nobody@example.test")}});
    START_PEER(peer);
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000A1"),
                          .to = {QStringLiteral("Anna <anna@example.test>"), QStringLiteral("nobody@example.test")},
                          .cc = {QStringLiteral("carl@example.test")},
                          .bcc = {QStringLiteral("hidden@example.test")},
                          .subject = QStringLiteral("First")});
    // Has no To or Cc at all: a blind copy alone must be enough to send a message.
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000A2"),
                          .bcc = {QStringLiteral("only@example.test")}, .subject = QStringLiteral("Blind only")});
    const QString jobName = server.writeSendJob({QStringLiteral("00000000000000A1"), QStringLiteral("00000000000000A2")},
                                                peer.server());
    const RunResult result = sendJob(server, {jobName});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].mailFrom, QStringLiteral("desk@example.test"));
    // The envelope keeps the order To, Cc, blind copies. The refused address is missing, and the
    // recipients after it are still served.
    EXPECT_EQ(received[0].recipients, (QStringList{QStringLiteral("anna@example.test"), QStringLiteral("carl@example.test"),
                                                   QStringLiteral("hidden@example.test")}));
    EXPECT_FALSE(received[0].data.contains("hidden@example.test"));
    // MAIL FROM carries the SIZE parameter of ESMTP, which announces the message's length before
    // its data is sent.
    EXPECT_TRUE(received[0].mailOptions.join(' ').contains(QLatin1String("SIZE=")));
    EXPECT_EQ(received[1].recipients, QStringList{QStringLiteral("only@example.test")});
    EXPECT_FALSE(received[1].data.contains("only@example.test"));
    EXPECT_EQ(idOf(received[0]), QStringLiteral("00000000000000A1"));

    const JobFile job = server.job(jobName);
    EXPECT_TRUE(job.isSent(QStringLiteral("00000000000000A1")));
    EXPECT_TRUE(job.isSent(QStringLiteral("00000000000000A2")));

    EXPECT_TRUE(result.hasNotice(QStringLiteral("TO: Anna <anna@example.test>"), 0));
    EXPECT_TRUE(result.hasNotice(QStringLiteral("CC: carl@example.test"), 0));
    // The levels differ by kind: To and Cc are reported at 0, blind copies at 2, the total at 3
    // and a refused recipient at 5.
    EXPECT_TRUE(result.hasNotice(QStringLiteral("BCC: hidden@example.test"), 2));
    EXPECT_TRUE(result.hasNotice(QStringLiteral("Sent 2 of 2 messages."), 3));
    bool refusedReported = false;
    // Compares only the start of the text, since what follows the code 550 is the server's own
    // wording.
    for (const auto &n : result.notices)
        refusedReported |= n.level == 5 && n.text.startsWith(QStringLiteral("Error processing email address nobody@example.test. 550"));
    EXPECT_TRUE(refusedReported);
    // The console line puts the error number 105 in front, while the notice holds the text without
    // it.
    EXPECT_TRUE(result.output.contains(QStringLiteral("* (105) Error processing email address nobody@example.test. 550")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("= Sent 2 of 2 messages.")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("- Processing Email Message 00000000000000A1")));

    const QString log = transcript(server, jobName);
    // Each kind of recipient has its own tag in the transcript, so a To, a Cc and a blind copy can
    // be told apart there.
    for (const char *tag : {"[SMTP.LOGIN]", "#### 00000000000000A1.out ####", "[SMTP.RESET]", "[SMTP.MAILFROM]",
                            "[SMTP.MAILTO]", "[SMTP.MAILTO{cc}]", "[SMTP.MAILTO{bcc}]", "[SMTP.MAILDATA]",
                            "**** (105) Error processing email address nobody@example.test."})
        EXPECT_TRUE(log.contains(QLatin1String(tag))) << tag;
    EXPECT_TRUE(log.contains(QStringLiteral("250 2.0.0 Ok: queued as 1")));

    // The same job run again sends nothing more: every message is marked.
    const RunResult again = sendJob(server, {jobName});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(peer.received().size(), 2);
    // Messages already marked are left out of the total as well, hence 0 of 0 and not 0 of 2. That
    // line goes to the console but is not raised as a notice.
    EXPECT_TRUE(again.output.contains(QStringLiteral("= Sent 0 of 0 messages.")));
    EXPECT_FALSE(again.hasNotice(QStringLiteral("Sent 0 of 0 messages.")));
}

// Messages that do not go out stay unmarked and are reported; none of them
// changes the exit code, and the others are still sent.
TEST(SmtpJob, RefusedMessagesStayUnmarked)
{
    ServerFolder server;
    // Sets up two kinds of refusal: both recipients of C1 are turned down at the envelope, and C2
    // is turned down once its data has been sent.
    SmtpPeer peer({.refuseRecipients = {QStringLiteral("x1@example.test"), QStringLiteral("x2@example.test")},
                   .refuseDataContaining = QStringLiteral("REFUSE-THIS")});
    START_PEER(peer);
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000C1"),
                          .to = {QStringLiteral("x1@example.test")}, .bcc = {QStringLiteral("x2@example.test")}});
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000C2"), .to = {QStringLiteral("ok@example.test")},
                          .body = QStringLiteral("REFUSE-THIS\r\n")});
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000C3"), .to = {QStringLiteral("ok@example.test")}});
    const QString jobName = server.writeSendJob(
        {QStringLiteral("00000000000000C1"), QStringLiteral("00000000000000C2"), QStringLiteral("00000000000000C3"),
         QStringLiteral("00000000000000C4")}, // listed without a file: passed over
        peer.server());
    const RunResult result = sendJob(server, {jobName});
    EXPECT_EQ(result.exitCode, 0);
    // This applies only when no recipient is left, blind copies included; a message with one valid
    // recipient is still sent.
    EXPECT_TRUE(result.output.contains(QStringLiteral("* (108) Message did not contain any valid recipients.  Message ignored.")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("* (107) Message 00000000000000C2 was not accepted by the server. 554")));
    const JobFile job = server.job(jobName);
    EXPECT_FALSE(job.isSent(QStringLiteral("00000000000000C1")));
    EXPECT_FALSE(job.isSent(QStringLiteral("00000000000000C2")));
    EXPECT_TRUE(job.isSent(QStringLiteral("00000000000000C3")));
    // C4 has no file and is not counted, so the total is 3: C1 and C2 refused, C3 sent.
    EXPECT_TRUE(result.hasNotice(QStringLiteral("Sent 1 of 3 messages."), 3));
    ASSERT_EQ(peer.received().size(), 1);
    EXPECT_EQ(idOf(peer.received()[0]), QStringLiteral("00000000000000C3"));
}

// An escalation notice listed with its extension is sent from that file,
// marked under its name without the extension and deleted.
TEST(SmtpJob, EscalationNoticeIsMarkedByItsNameAndDeleted)
{
    ServerFolder server;
    SmtpPeer peer;
    START_PEER(peer);
    const QString guid = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    server.writeOutgoing({.baseName = guid, .to = {QStringLiteral("boss@example.test")}}, QStringLiteral(".ESM"));
    // The job starts with an empty list, and the entry is then added together with its extension,
    // which tells the sender which file to open.
    const QString jobName = server.writeSendJob({}, peer.server());
    JobFile job = server.job(jobName);
    ASSERT_TRUE(job.addMessage(guid + QStringLiteral(".ESM")).ok());
    const RunResult result = sendJob(server, {jobName});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(peer.received().size(), 1);
    // The key is the bare name: a mark stored under the name with .ESM would not be found here and
    // would read as empty.
    EXPECT_EQ(job.ini().readString(QStringLiteral("status"), guid, QString()), QStringLiteral("SENT"));
    EXPECT_FALSE(QFile::exists(server.out() + guid + QStringLiteral(".ESM")));
}

// AUTH after STARTTLS with the certificate checked; the password is stored
// sealed in the job and never shows in the transcript or on the console.
TEST(SmtpJob, LogsInOverTlsWithTheSealedPassword)
{
    ServerFolder server;
    // The peer demands a login and offers TLS, so this one run covers both the encrypted session
    // and the authentication.
    SmtpPeer peer({.authUser = QStringLiteral("desk"), .authPassword = QStringLiteral("s3cret-Pw"), .tls = true});
    START_PEER(peer);
    auto sealed = kv::secrets::protectSecret(server.path(), QStringLiteral("s3cret-Pw"));
    ASSERT_TRUE(sealed.ok()) << sealed.error().toStdString();
    // Makes sure that sealing changed the text; otherwise the job file would be given the readable
    // password from the start.
    ASSERT_NE(*sealed, QStringLiteral("s3cret-Pw"));
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000D1"), .to = {QStringLiteral("a@example.test")}});
    const QString jobName = server.writeSendJob({QStringLiteral("00000000000000D1")}, peer.server(), {},
                                                QStringLiteral("desk"), *sealed);
    SmtpJobOptions options;
    // The revealer must be given the folder the password was sealed for, because the key belongs
    // to that folder.
    options.revealPassword = secretRevealerFor(server.path());
    // The peer's certificate is not one the system knows. Adding it here lets the check succeed;
    // without it the login fails, as the test for an untrusted certificate shows.
    options.tls.extraCaCertificates = {peer.certificate()};
    const RunResult result = sendJob(server, {jobName}, options);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    ASSERT_EQ(peer.received().size(), 1);
    EXPECT_TRUE(peer.received()[0].tls);
    EXPECT_EQ(peer.received()[0].authLogin, QStringLiteral("desk"));
    const QString log = transcript(server, jobName);
    // Looks for the first part of the password only, so a shortened form of it would be found too.
    EXPECT_FALSE(log.contains(QLatin1String("s3cret")));
    EXPECT_FALSE(result.output.contains(QLatin1String("s3cret")));
    EXPECT_FALSE(QString::fromUtf8(server.read(server.jobQueue() + jobName)).contains(QLatin1String("s3cret")));
}

// A refused login ends the job before any message: exit 1, the reply in the transcript.
TEST(SmtpJob, RefusedLoginSendsNothing)
{
    ServerFolder server;
    // Logins are allowed without TLS here, so no certificate plays a part and the wrong password
    // is the one cause of the failure.
    SmtpPeer peer({.authUser = QStringLiteral("desk"), .authPassword = QStringLiteral("right"), .authWithoutTls = true});
    START_PEER(peer);
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000E1"), .to = {QStringLiteral("a@example.test")}});
    const QString jobName = server.writeSendJob({QStringLiteral("00000000000000E1")}, peer.server(), {},
                                                QStringLiteral("desk"), QStringLiteral("wrong"));
    const RunResult result = sendJob(server, {jobName});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(peer.received().isEmpty());
    EXPECT_FALSE(server.job(jobName).isSent(QStringLiteral("00000000000000E1")));
    // 535 is the SMTP reply for rejected credentials. Finding it shows that the login was really
    // tried and that the server turned it down.
    EXPECT_TRUE(transcript(server, jobName).contains(QStringLiteral("535")));
    EXPECT_FALSE(result.output.contains(QStringLiteral("= Sent")));
}

TEST(SmtpJob, StartErrorsEndWithExitCodeOne)
{
    ServerFolder server;
    // A well-formed job with an empty list, for a port where nothing is expected to listen. It
    // fails although there is nothing to send, so the connection is made before the list matters.
    const QString good = server.writeSendJob({}, QStringLiteral("127.0.0.1:1"));
    // A host of three blanks must count as no host.
    const QString blankHost = server.writeSendJob({}, QStringLiteral("   "));
    struct Row { const char *name; QStringList arguments; QString line; };
    // The rows follow the start of a job step by step: the argument, the job file, the host name,
    // the connection. Each has its own number, and all of them end with exit code 1 and without a
    // total.
    const Row rows[] = {
        {"no argument", {}, QStringLiteral("* (2) Missing required job parameter.")},
        {"no job file", {QStringLiteral("261217000000000.JOB")},
         QStringLiteral("* (3) Job file ") + server.jobQueue() + QStringLiteral("261217000000000.JOB not found.")},
        {"blank host", {blankHost}, QStringLiteral("* (4) Invalid email hostname in job file")},
        {"nobody listening", {good}, QStringLiteral("* (101) Login to 127.0.0.1:1 failed.  ")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const RunResult result = sendJob(server, r.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.contains(r.line)) << result.output.toStdString();
        EXPECT_FALSE(result.output.contains(QStringLiteral("= Sent")));
    }
}

// A sent message whose mark cannot be written ends the job at once: no
// further message goes out whose mark could be lost too, and the exit code
// says the job failed.
TEST(SmtpJob, UnwritableMarkStopsTheJob)
{
    ServerFolder server;
    SmtpPeer peer;
    START_PEER(peer);
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000F1"), .to = {QStringLiteral("first@example.test")}});
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000F2"), .to = {QStringLiteral("second@example.test")}});
    const QString jobName = server.writeSendJob({QStringLiteral("00000000000000F1"), QStringLiteral("00000000000000F2")},
                                                peer.server());
    // Drops the trailing slash. With it, the new name would be a path inside the very folder that
    // is to be moved, and the rename would fail.
    const QString queue = server.jobQueue().chopped(1);
    const QString moved = queue + QStringLiteral("-away");
    // The job waits for this notice before it sends the first message's data:
    // take the job queue away so the mark that follows cannot be written.
    const RunResult result = sendJob(server, {jobName}, {}, [&](const LogNotice &n) {
        // Matches the first recipient only, so the folder is moved once, while the first message
        // is under way.
        if (n.text == QStringLiteral("TO: first@example.test"))
            QDir().rename(queue, moved);
    });
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("* (106) Unable to mark message 00000000000000F1 as sent in the job file.")));
    // The message did reach the server although its mark is lost. From here on the checks use the
    // console and the peer, because the job file no longer lies at its old path.
    ASSERT_EQ(peer.received().size(), 1);
    EXPECT_EQ(idOf(peer.received()[0]), QStringLiteral("00000000000000F1"));
    // The second message is not even begun, so the job stopped at the failed mark and not at a
    // later error.
    EXPECT_FALSE(result.output.contains(QStringLiteral("Processing Email Message 00000000000000F2")));
    EXPECT_FALSE(result.output.contains(QStringLiteral("= Sent")));
}

// A server whose certificate the system does not trust is never used in
// the clear instead: the login fails and nothing is sent.
TEST(SmtpJob, UntrustedCertificateSendsNothing)
{
    ServerFolder server;
    // Offers TLS but asks for no login, and the run below adds no certificate to the trusted ones.
    // The certificate is therefore the only obstacle.
    SmtpPeer peer({.tls = true});
    START_PEER(peer);
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000G1"), .to = {QStringLiteral("a@example.test")}});
    const QString jobName = server.writeSendJob({QStringLiteral("00000000000000G1")}, peer.server());
    const RunResult result = sendJob(server, {jobName});
    EXPECT_EQ(result.exitCode, 1);
    // A failed certificate check is reported under the same number, 101, as a server that cannot
    // be reached.
    EXPECT_TRUE(result.output.contains(QStringLiteral("* (101) Login to %1 failed.").arg(peer.server()))) << result.output.toStdString();
    EXPECT_TRUE(peer.received().isEmpty());
    EXPECT_FALSE(server.job(jobName).isSent(QStringLiteral("00000000000000G1")));
}

namespace {

// The server of closing_smtp_peer.py: ends every session after `perSession` messages.
struct ClosingPeer {
    // The server script is told to put its output here, and messages() lists it. Declared before
    // the process, so the process object is destroyed before the folder is removed.
    QTemporaryDir dir;
    kvtest::peers::PeerProcess process;
    // Stays 0 until start has read the port from the script's READY line.
    quint16 port = 0;

    // Starts the script and waits until it reports its port. Gives false if the process cannot be
    // started, ends early, or prints no READY line within 20 seconds.
    bool start(int perSession)
    {
        if (!process.start(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral(KV_SMTP_TEST_DIR "/closing_smtp_peer.py"), QStringLiteral("--out"), dir.path(),
                            QStringLiteral("--per-session"), QString::number(perSession)},
                           130, dir.path()))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            QProcess *p = process.process();
            // Lines already buffered are taken without waiting. Otherwise the wait lasts at most
            // 100 ms, so the time limit and the state of the process are checked again soon.
            if (p->canReadLine() || p->waitForReadyRead(100)) {
                const QByteArray line = p->readLine().trimmed();
                if (line.startsWith("READY ")) {
                    // The prefix with its blank is 6 characters long, so "READY 40123" gives
                    // 40123. Other lines are read and passed over.
                    port = quint16(line.mid(6).toUInt());
                    return true;
                }
            }
            // A script that has died is reported at once instead of after the full 20 seconds.
            if (!process.isRunning())
                return false;
        }
        return false;
    }
    // Sorted by name, an order which the check of the sessions relies on.
    QStringList messages() const { return QDir(dir.path()).entryList({QStringLiteral("msg-*.eml")}, QDir::Files, QDir::Name); }
};

} // namespace

// A server that ends each session after two messages: the sender opens a new
// session for the next message instead of failing it, and every message
// goes out once.
TEST(SmtpJob, NewSessionWhenTheServerEndsOne)
{
    ServerFolder server;
    ClosingPeer peer;
    // Five messages at two per session need three sessions: two, two and one.
    ASSERT_TRUE(peer.start(2));
    QStringList names;
    for (int i = 1; i <= 5; ++i) {
        names << QStringLiteral("00000000000000H%1").arg(i);
        server.writeOutgoing({.baseName = names.last(), .to = {QStringLiteral("a%1@example.test").arg(i)}});
    }
    const QString jobName = server.writeSendJob(names, QStringLiteral("127.0.0.1:%1").arg(peer.port));
    const RunResult result = sendJob(server, {jobName});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("= Sent 5 of 5 messages."))) << result.output.toStdString();
    // Error lines start with "* (". A session ended by the server must not show up as one, since
    // the message is simply sent in the next session.
    EXPECT_FALSE(result.output.contains(QStringLiteral("* (")));
    const QStringList received = peer.messages();
    ASSERT_EQ(received.size(), 5);
    QStringList sessions;
    // The script heads each file with its session. The first 9 characters, such as "SESSION 1",
    // are enough while the number has one digit.
    for (const QString &f : received)
        sessions << QString::fromLatin1(server.read(peer.dir.filePath(f)).left(9));
    EXPECT_EQ(sessions, (QStringList{QStringLiteral("SESSION 1"), QStringLiteral("SESSION 1"), QStringLiteral("SESSION 2"),
                                     QStringLiteral("SESSION 2"), QStringLiteral("SESSION 3")}));
    for (const QString &n : names)
        EXPECT_TRUE(server.job(jobName).isSent(n));
    // 421 is the SMTP reply of a server that closes the connection. It shows that sessions really
    // were ended, so the test did not pass on one long session.
    EXPECT_TRUE(transcript(server, jobName).contains(QStringLiteral("421 4.7.0")));
}

// A message listed twice in one job (in any letter case) goes out once and
// is counted once.
TEST(SmtpJob, MessageListedTwiceIsSentOnce)
{
    ServerFolder server;
    SmtpPeer peer;
    START_PEER(peer);
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000J1"), .to = {QStringLiteral("a@example.test")}});
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000J2"), .to = {QStringLiteral("b@example.test")}});
    // Four entries for two messages: J1 is there three times, the last time with a small j.
    const QString jobName = server.writeSendJob({QStringLiteral("00000000000000J1"), QStringLiteral("00000000000000J2"),
                                                 QStringLiteral("00000000000000J1"), QStringLiteral("00000000000000j1")},
                                                peer.server());
    const RunResult result = sendJob(server, {jobName});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 2);
    // The place in the list where a message first appears decides the order, so J1 goes out before
    // J2.
    EXPECT_EQ(idOf(received[0]), QStringLiteral("00000000000000J1"));
    EXPECT_EQ(idOf(received[1]), QStringLiteral("00000000000000J2"));
    // Repeated entries are left out of the total too: 2 of 2, not 2 of 4.
    EXPECT_TRUE(result.hasNotice(QStringLiteral("Sent 2 of 2 messages."), 3));
    EXPECT_TRUE(server.job(jobName).isSent(QStringLiteral("00000000000000J1")));
}

// A stored password sealed under another key cannot be opened: the job ends
// with that error before it connects, instead of logging in with some other
// password or none, and nothing is sent.
TEST(SmtpJob, PasswordThatCannotBeOpenedStopsTheJob)
{
    ServerFolder server;
    // The peer would accept this very password, and without TLS. A job that got hold of it would
    // send its message, so the unopened secret alone must stop it.
    SmtpPeer peer({.authUser = QStringLiteral("desk"), .authPassword = QStringLiteral("s3cret-Pw"), .authWithoutTls = true});
    START_PEER(peer);
    QTemporaryDir otherServer;
    // The second server is a bare temporary folder, so it is given its Configuration folder before
    // a password is sealed for it.
    ASSERT_TRUE(QDir(otherServer.path()).mkpath(QStringLiteral("Configuration")));
    auto sealedElsewhere = kv::secrets::protectSecret(otherServer.path(), QStringLiteral("s3cret-Pw"));
    ASSERT_TRUE(sealedElsewhere.ok()) << sealedElsewhere.error().toStdString();
    // The server folder has a key of its own, which is not the one the password was sealed with.
    ASSERT_TRUE(kv::secrets::protectSecret(server.path(), QStringLiteral("other")).ok());
    server.writeOutgoing({.baseName = QStringLiteral("00000000000000K1"), .to = {QStringLiteral("a@example.test")}});
    const QString jobName = server.writeSendJob({QStringLiteral("00000000000000K1")}, peer.server(), {},
                                                QStringLiteral("desk"), *sealedElsewhere);
    SmtpJobOptions options;
    // The revealer works with this server's key, while the job holds a password sealed for the
    // other folder, so opening it must fail.
    options.revealPassword = secretRevealerFor(server.path());
    const RunResult result = sendJob(server, {jobName}, options);
    EXPECT_EQ(result.exitCode, 1);
    // Shares the number 101 with a failed login, but the text tells them apart. It names the
    // account and the server and leaves out the password, which the last check confirms.
    EXPECT_TRUE(result.output.contains(QStringLiteral("* (101) The stored password of the account desk on %1 cannot be opened.")
                                           .arg(peer.server())))
        << result.output.toStdString();
    EXPECT_TRUE(peer.received().isEmpty());
    EXPECT_FALSE(server.job(jobName).isSent(QStringLiteral("00000000000000K1")));
    EXPECT_FALSE(result.output.contains(QLatin1String("s3cret")));
}
