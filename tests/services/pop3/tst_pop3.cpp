// The POP3 fetcher in-process: against a real Dovecot server for the normal
// runs, and against a scripted server for failed transfers.

#include <pop3/filesync.h>
#include <pop3/pop3fetcher.h>
#include <pop3/uidledger.h>

#include <services/common/jobfile.h>
#include <services/common/postoffice.h>
#include <net/pop3session.h>
#include <peers/dovecotpeer.h>
#include <recordingscheduler.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <capturedconsole.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cstdio>
#include <thread>

using namespace kv::services;
using kvtest::peers::DovecotPeer;

namespace {

QCoreApplication *app()
{
    static int argc = 1;
    static char name[] = "tst_services_pop3";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

using kvtest::CapturedConsole;

QByteArray message(int n)
{
    return "From: customer@example.org\r\nTo: support@example.com\r\nSubject: question " + QByteArray::number(n)
        + "\r\nMessage-ID: <m" + QByteArray::number(n) + "@example.org>\r\n\r\nbody " + QByteArray::number(n) + "\r\n";
}

struct Pop3Run {
    int exitCode = -1;
    QString console;
};

// A server folder with a job queue and a mail drop.
struct Folders {
    Folders()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("server/JOBQUEUE")));
        QDir().mkpath(dir.filePath(QStringLiteral("drop")));
    }
    QString serverDir() const { return dir.filePath(QStringLiteral("server")) + QLatin1Char('/'); }
    QString drop() const { return dir.filePath(QStringLiteral("drop")) + QLatin1Char('/'); }
    QString writeJob(const QString &server, const QString &user, const QString &password, const QString &deleteFlag,
                     const QString &dropDir = {}, const QString &authType = QStringLiteral("auto"))
    {
        JobFileBuilder job(serverDir() + QStringLiteral("JOBQUEUE"), QStringLiteral("261217120000%1").arg(++jobs, 3, 10, QLatin1Char('0')));
        job.set(QStringLiteral("kvpop3"), QStringLiteral("server"), server);
        job.set(QStringLiteral("kvpop3"), QStringLiteral("username"), user);
        job.set(QStringLiteral("kvpop3"), QStringLiteral("password"), password);
        job.set(QStringLiteral("kvpop3"), QStringLiteral("authtype"), authType);
        job.set(QStringLiteral("kvpop3"), QStringLiteral("maildropdir"), dropDir.isNull() ? drop() : dropDir);
        if (!deleteFlag.isNull())
            job.set(QStringLiteral("kvpop3"), QStringLiteral("DeleteMsgsFromServer"), deleteFlag);
        auto path = job.finish();
        EXPECT_TRUE(path.ok());
        return QFileInfo(path.valueOr(QString())).fileName();
    }
    Pop3Run run(const QStringList &arguments, const kv::net::TlsSettings &tls = {},
                const std::function<void(Pop3Environment &)> &adjust = {})
    {
        app();
        CapturedConsole out;
        JobProgramFrame frame(out.console, SchedulerNotifier(QString()));
        Pop3Environment env;
        env.serverDir = serverDir();
        env.sleep = [](int) {};
        env.recoveryRounds = 3;
        env.drainTimeoutMs = 200;
        env.tls = tls;
        env.dropLockWaitMs = 0;
        if (adjust)
            adjust(env);
        Pop3Run run;
        run.exitCode = runPop3Fetcher(arguments, frame, env);
        run.console = out.text();
        return run;
    }
    int count(const QString &extension) const { return int(MessageFolder(drop()).list(extension).size()); }

    QTemporaryDir dir;
    int jobs = 0;
};

const QString user = QStringLiteral("helpdesk");
const QString password = QStringLiteral("pw");

struct Pop3Fetcher : ::testing::Test {
    void start(int messages)
    {
        ASSERT_TRUE(peer.addUser(user, password).ok());
        for (int i = 1; i <= messages; ++i)
            ASSERT_TRUE(peer.addMessage(user, message(i)).ok());
        auto started = peer.start();
        ASSERT_TRUE(started.ok()) << started.error().toStdString();
    }
    DovecotPeer peer;
    Folders folders;
};

} // namespace

TEST(Pop3DeleteFlag, ReadsNumbersWordsAndDefaults)
{
    const struct {
        const char *text;
        bool expected;
    } cases[] = {{"", true},      {"1", true},     {"-1", true},    {"0", false}, {"00", false},
                 {"True", true},  {"FALSE", false}, {"false", false}, {"no", true}, {" 0 ", false},
                 {"0.0", true},   {"nan", true}};
    for (const auto &c : cases)
        EXPECT_EQ(readDeleteFlag(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST_F(Pop3Fetcher, EmptyMailbox)
{
    start(0);
    const auto run = folders.run({folders.writeJob(peer.server(), user, password, QStringLiteral("1"))});
    EXPECT_EQ(run.exitCode, 0) << run.console.toStdString();
    EXPECT_TRUE(run.console.contains(QStringLiteral("No messages on server to retrieve")));
    EXPECT_TRUE(run.console.contains(QStringLiteral("= Retrieved 0 of 0 messages.")));
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 0);
}

TEST_F(Pop3Fetcher, FetchesAndDeletes)
{
    start(5);
    const auto run = folders.run({folders.writeJob(peer.server(), user, password, QString())});
    EXPECT_EQ(run.exitCode, 0) << run.console.toStdString();
    EXPECT_TRUE(run.console.contains(QString::fromUtf8("þ Quenlix Kelvaro POP3 EMail Retriever - Version ")));
    EXPECT_TRUE(run.console.contains(QStringLiteral("  Message Count 5")));
    EXPECT_TRUE(run.console.contains(QStringLiteral("= Retrieved 5 of 5 messages.")));
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 5);
    EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
    EXPECT_EQ(peer.messageCount(user), 0);
    // Names: 17 digits of the time, then the server number with 3 digits.
    for (const QString &path : MessageFolder(folders.drop()).list(QStringLiteral(".EML")))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{17}00[1-5]\\.EML$")).match(QFileInfo(path).fileName()).hasMatch())
            << path.toStdString();
}

// With the messages left on the server, a message already taken is never
// taken again by a later job.
TEST_F(Pop3Fetcher, LeftOnServerIsFetchedOnce)
{
    start(4);
    const QString job = folders.writeJob(peer.server(), user, password, QStringLiteral("0"));
    const auto first = folders.run({job});
    EXPECT_EQ(first.exitCode, 0) << first.console.toStdString();
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 4);
    ASSERT_TRUE(peer.addMessage(user, message(5)).ok());
    const auto second = folders.run({job});
    EXPECT_EQ(second.exitCode, 0) << second.console.toStdString();
    EXPECT_TRUE(second.console.contains(QStringLiteral("= Retrieved 1 of 5 messages."))) << second.console.toStdString();
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 5);
    EXPECT_EQ(peer.messageCount(user), 5);
    // Switching deletion on later removes them without downloading again.
    const auto third = folders.run({folders.writeJob(peer.server(), user, password, QStringLiteral("1"))});
    EXPECT_TRUE(third.console.contains(QStringLiteral("= Retrieved 0 of 5 messages."))) << third.console.toStdString();
    EXPECT_EQ(peer.messageCount(user), 0);
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 5);
}

TEST_F(Pop3Fetcher, AuthTypesAndLoginFailure)
{
    start(1);
    // "APOP" in capitals selects APOP; the server offers it.
    auto apop = folders.run({folders.writeJob(peer.server(), user, password, QStringLiteral("0"), {}, QStringLiteral("APOP"))});
    EXPECT_EQ(apop.exitCode, 0) << apop.console.toStdString();
    auto bad = folders.run({folders.writeJob(peer.server(), user, QStringLiteral("wrong"), QStringLiteral("0"), {},
                                             QStringLiteral("xyz"))});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.console.contains(QStringLiteral("* (101) Login to 127.0.0.1 failed.  -ERR"))) << bad.console.toStdString();
    EXPECT_FALSE(bad.console.contains(QStringLiteral("= Retrieved")));
    EXPECT_FALSE(bad.console.contains(QStringLiteral("wrong")));
}

TEST(Pop3Start, ErrorsBeforeConnecting)
{
    Folders folders;
    const QString good = folders.writeJob(QStringLiteral("127.0.0.1:1"), user, password, QStringLiteral("1"));
    const QString noServer = folders.writeJob(QStringLiteral("  "), user, password, QStringLiteral("1"));
    const QString noDrop = folders.writeJob(QStringLiteral("127.0.0.1:1"), user, password, QStringLiteral("1"),
                                            folders.dir.filePath(QStringLiteral("missing")));
    const QString fullPath = folders.serverDir() + QStringLiteral("JOBQUEUE/") + good;
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{}, QStringLiteral("* (2) Missing required job parameter.")},
        {{QStringLiteral("999.JOB")}, QStringLiteral("* (3) Job file ")},
        {{fullPath}, QStringLiteral("* (3) Job file ")},
        {{noServer}, QStringLiteral("* (4) Invalid email hostname in job file")},
        {{noDrop}, QStringLiteral("* (5) Invalid mail drop directory in job file")},
    };
    for (const auto &c : cases) {
        const auto run = folders.run(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.line.toStdString();
        EXPECT_TRUE(run.console.contains(c.line)) << run.console.toStdString();
        EXPECT_FALSE(run.console.contains(QStringLiteral("Connecting"))) << run.console.toStdString();
        EXPECT_FALSE(run.console.contains(QStringLiteral("= Retrieved")));
    }
}

// ".TXT" files of a run that ended abruptly: complete ones (listed in the
// ledger) get their ".EML" name, partial ones are deleted.
TEST_F(Pop3Fetcher, LeftoversOfAKilledRun)
{
    start(0);
    UidLedger ledger(folders.drop(), peer.server(), user);
    ASSERT_TRUE(ledger.add(QStringLiteral("uid-1"), QStringLiteral("20261217120000000001")).ok());
    for (const char *name : {"20261217120000000001.TXT", "20261217120000000002.TXT"}) {
        QFile f(folders.drop() + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(message(1));
    }
    const auto run = folders.run({folders.writeJob(peer.server(), user, password, QStringLiteral("1"))});
    EXPECT_EQ(run.exitCode, 0) << run.console.toStdString();
    EXPECT_TRUE(QFile::exists(folders.drop() + QStringLiteral("20261217120000000001.EML")));
    EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 1);
}

// --- failed transfers, against the scripted server

namespace {

struct FakeServer {
    explicit FakeServer(const char *mode, const QString &releaseFile = {}, const QString &logFile = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FAKEPOP3_RELEASE"), releaseFile);
        env.insert(QStringLiteral("FAKEPOP3_LOG"), logFile);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KV_FAKEPOP3), QString::fromLatin1(mode)});
        if (process.waitForStarted(10000) && process.waitForReadyRead(10000))
            port = process.readLine().trimmed().toInt();
    }
    ~FakeServer()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    int messages() const
    {
        kv::net::Pop3Settings settings;
        settings.server = server();
        kv::net::Pop3Session session(settings);
        if (!session.login(user, password, kv::net::Pop3Auth::UserPass))
            return -1;
        auto stat = session.stat();
        (void)session.quit();
        return stat ? stat.value().count : -1;
    }
    QProcess process;
    int port = 0;
};

} // namespace

TEST(Pop3Retry, FailedTransferIsRetriedUnderANewName)
{
    app();
    FakeServer fake("fail-once");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))});
    EXPECT_EQ(run.exitCode, 1); // the failed try is a numbered error line
    EXPECT_TRUE(run.console.contains(QStringLiteral("* (104) Retrieve of message 2 failed. -ERR cannot read message")));
    EXPECT_TRUE(run.console.contains(QStringLiteral("  Recovering ..")));
    EXPECT_TRUE(run.console.contains(QStringLiteral(": Retry # 1")));
    EXPECT_FALSE(run.console.contains(QStringLiteral("= Retrieved"))); // no summary after an error line
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 3);
    EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
    EXPECT_EQ(fake.messages(), 0);
}

TEST(Pop3Retry, RetryLimitLeavesTheMessageOnTheServer)
{
    app();
    FakeServer fake("fail-always");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.console.contains(QStringLiteral(": Retry # 8")));
    EXPECT_FALSE(run.console.contains(QStringLiteral(": Retry # 9")));
    EXPECT_TRUE(run.console.contains(QStringLiteral("* Retry limit exceeded")));
    EXPECT_TRUE(run.console.contains(QStringLiteral("  Retry limit exceeded for message uid-two")));
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 2);
    EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
    EXPECT_EQ(fake.messages(), 1);
}

// The connection lost in the middle of a transfer: the recovery is bounded,
// the fetcher logs in again and goes on. The message stored before the loss
// (its DELE died with the lost session) is deleted in the new session without
// being fetched again.
TEST(Pop3Retry, LostConnectionLogsInAgain)
{
    app();
    FakeServer fake("drop");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const QString job = folders.writeJob(fake.server(), user, password, QStringLiteral("1"));
    const auto run = folders.run({job});
    EXPECT_TRUE(run.console.contains(QStringLiteral("* (104) Retrieve of message 2 failed.")));
    EXPECT_TRUE(run.console.contains(QStringLiteral(": Retry # 1"))) << run.console.toStdString();
    EXPECT_TRUE(run.console.contains(QStringLiteral("Message #1 already retrieved"))) << run.console.toStdString();
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 3);
    EXPECT_EQ(fake.messages(), 0);
    const auto again = folders.run({job});
    EXPECT_EQ(again.exitCode, 0) << again.console.toStdString();
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 3);
}

// A batch is flushed whole or not at all: a file of it that is gone fails
// the flush before anything else happens, and names that file, in a small
// batch (flushed file by file) and a large one (flushed at once when little
// else waits to be written) alike. The files themselves are left as they were.
TEST(Pop3Commit, FlushingABatchNeedsEveryFile)
{
    for (const int files : {3, 40}) {
        for (const bool oneGone : {false, true}) {
            SCOPED_TRACE(testing::Message() << files << " files" << (oneGone ? ", one gone" : ""));
            QTemporaryDir dir;
            QStringList paths;
            for (int i = 0; i < files; ++i) {
                const QString path = dir.filePath(QStringLiteral("M%1.TXT").arg(i));
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray("Subject: ") + QByteArray::number(i) + "\r\n\r\nbody\r\n");
                paths << path;
            }
            const QString gone = paths.at(files / 2);
            if (oneGone)
                ASSERT_TRUE(QFile::remove(gone));
            const kv::Result<void> flushed = syncFiles(paths, dir.path());
            EXPECT_EQ(flushed.ok(), !oneGone);
            if (oneGone)
                EXPECT_TRUE(flushed.error().contains(gone)) << flushed.error().toStdString();
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), files - (oneGone ? 1 : 0));
        }
    }
    EXPECT_FALSE(syncFiles({QStringLiteral("/nonexistent/folder/M1.TXT")}, QStringLiteral("/nonexistent/folder")).ok());
}

// The ledger keeps any id the server gives, survives a torn last line and
// forgets the ids the server no longer lists.
// Shared ids are kept by id, size and place while the server lists them so,
// and forgotten as soon as it does not; a server's id cannot pose as such a key.
TEST(Pop3Ledger, SharedKeysLastWhileListed)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString first = UidLedger::sharedKey(QStringLiteral("same"), 120, 0);
    const QString second = UidLedger::sharedKey(QStringLiteral("same"), 120, 1);
    EXPECT_NE(first, second);
    EXPECT_NE(UidLedger::sharedKey(QStringLiteral("same"), 121, 0), first);
    EXPECT_NE(UidLedger::key(first), first) << "an id spelled like a shared key is kept by its digest";
    UidLedger ledger(folder, QStringLiteral("mail.example.com"), QStringLiteral("u"));
    ASSERT_TRUE(ledger.load().ok());
    ASSERT_TRUE(ledger.add({{QStringLiteral("same"), QStringLiteral("b1"), true, first},
                            {QStringLiteral("same"), QStringLiteral("b2"), true, second}})
                    .ok());
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
    ASSERT_TRUE(ledger.noteListedKeys({first, second}, now).ok());
    UidLedger reloaded(folder, QStringLiteral("mail.example.com"), QStringLiteral("u"));
    ASSERT_TRUE(reloaded.load().ok());
    EXPECT_TRUE(reloaded.containsKey(first));
    EXPECT_EQ(reloaded.baseNameOfKey(second), QStringLiteral("b2"));
    EXPECT_FALSE(reloaded.contains(first));
    ASSERT_TRUE(reloaded.noteListedKeys({first}, now.addSecs(60)).ok());
    EXPECT_TRUE(reloaded.containsKey(first));
    EXPECT_FALSE(reloaded.containsKey(second));
}

TEST(Pop3Ledger, KeepsReloadsAndPrunes)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QStringList uids{QStringLiteral("plain-1"), QStringLiteral("with blank"), QStringLiteral("ümlaut"),
                           QStringLiteral("sha256:looks-like-a-key"), QString(70, QLatin1Char('x'))};
    {
        UidLedger ledger(folder, QStringLiteral("mail.example.com"), QStringLiteral("u"));
        ASSERT_TRUE(ledger.load().ok());
        for (int i = 0; i < uids.size(); ++i)
            ASSERT_TRUE(ledger.add(uids[i], QStringLiteral("base%1").arg(i)).ok());
    }
    // A run killed in the middle of an append leaves a line without its end.
    UidLedger ledger(folder, QStringLiteral("MAIL.example.com "), QStringLiteral("u"));
    {
        QFile f(ledger.path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("torn-uid");
    }
    ASSERT_TRUE(ledger.load().ok());
    EXPECT_EQ(ledger.size(), uids.size());
    for (int i = 0; i < uids.size(); ++i) {
        EXPECT_TRUE(ledger.contains(uids[i])) << uids[i].toStdString();
        EXPECT_EQ(ledger.baseNameOf(uids[i]), QStringLiteral("base%1").arg(i));
    }
    EXPECT_FALSE(ledger.contains(QStringLiteral("torn-uid")));
    ASSERT_TRUE(ledger.add(QStringLiteral("after-torn"), QStringLiteral("base9")).ok());
    // Ids the server stops listing are kept for a while (one bad listing must
    // not make the next run fetch everything again), then forgotten.
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
    const QStringList listed{uids[1], QStringLiteral("after-torn"), QStringLiteral("never-taken")};
    ASSERT_TRUE(ledger.noteListing({}, now).ok()); // "STAT 0 0"
    EXPECT_EQ(ledger.size(), uids.size() + 1);
    ASSERT_TRUE(ledger.noteListing(listed, now.addDays(3)).ok());
    {
        UidLedger reloaded(folder, QStringLiteral("mail.example.com"), QStringLiteral("u"));
        ASSERT_TRUE(reloaded.load().ok());
        EXPECT_EQ(reloaded.size(), uids.size() + 1);
        EXPECT_FALSE(reloaded.unlistedSince(uids[1]).isValid());
        EXPECT_EQ(reloaded.unlistedSince(uids[0]), now);
    }
    ASSERT_TRUE(ledger.noteListing(listed, now.addDays(UidLedger::retentionDays) .addSecs(-1)).ok());
    EXPECT_EQ(ledger.size(), uids.size() + 1);
    ASSERT_TRUE(ledger.noteListing(listed, now.addDays(UidLedger::retentionDays).addSecs(1)).ok());
    UidLedger reloaded(folder, QStringLiteral("mail.example.com"), QStringLiteral("u"));
    ASSERT_TRUE(reloaded.load().ok());
    EXPECT_EQ(reloaded.size(), 2);
    EXPECT_TRUE(reloaded.contains(uids[1]));
    EXPECT_TRUE(reloaded.contains(QStringLiteral("after-torn")));
    // Another account has a ledger of its own.
    UidLedger other(folder, QStringLiteral("mail.example.com"), QStringLiteral("someone-else"));
    EXPECT_NE(other.path(), ledger.path());
    EXPECT_EQ(UidLedger::allLedgers(folder).size(), 1);
}

// Notices carry the job type of the mail-in programs: "No messages" at level
// 1, the summary at level 2, errors at level 5.
TEST_F(Pop3Fetcher, NoticesReachTheScheduler)
{
    start(2);
    kvtest::mailin::testApp();
    kvtest::mailin::RecordingScheduler scheduler;
    ASSERT_TRUE(scheduler.receiver.listenForServerFolder(kv::ServerFolder::fromStored(folders.serverDir())).ok());
    const QString job = folders.writeJob(peer.server(), user, password, QStringLiteral("1"));
    const QString badJob = folders.writeJob(peer.server(), user, QStringLiteral("wrong"), QStringLiteral("1"));
    auto runJob = [&](const QString &name) {
        return scheduler.serve([&] {
            CapturedConsole out;
            JobProgramFrame frame(out.console, SchedulerNotifier::forServerFolder(kv::ServerFolder::fromStored(folders.serverDir())));
            Pop3Environment env;
            env.serverDir = folders.serverDir();
            return runPop3Fetcher({name}, frame, env);
        });
    };
    EXPECT_EQ(runJob(job), 0);
    EXPECT_EQ(runJob(job), 0);
    EXPECT_EQ(runJob(badJob), 1);
    ASSERT_EQ(scheduler.logs.size(), 3u);
    EXPECT_EQ(scheduler.logs[0].text, QStringLiteral("Retrieved 2 of 2 messages."));
    EXPECT_EQ(scheduler.logs[0].level, 2);
    EXPECT_EQ(scheduler.logs[1].text, QStringLiteral("No messages on server to retrieve"));
    EXPECT_EQ(scheduler.logs[1].level, 1);
    EXPECT_TRUE(scheduler.logs[2].text.startsWith(QStringLiteral("Login to 127.0.0.1 failed.  -ERR")));
    EXPECT_EQ(scheduler.logs[2].level, 5);
    for (const auto &n : scheduler.logs)
        EXPECT_EQ(n.jobType, JobTypeEmailIn);
}

// A server that offers STLS is spoken to over TLS with its certificate
// checked; an untrusted certificate ends the login, never a plain fallback.
TEST(Pop3Tls, FetchesOverStlsWithACheckedCertificate)
{
    DovecotPeer peer(DovecotPeer::Options{true, false});
    ASSERT_TRUE(peer.addUser(user, password).ok());
    ASSERT_TRUE(peer.addMessage(user, message(1)).ok());
    ASSERT_TRUE(peer.start().ok()) << peer.log().toStdString();
    Folders folders;
    const QString job = folders.writeJob(peer.server(), user, password, QStringLiteral("1"));

    const auto untrusted = folders.run({job});
    EXPECT_EQ(untrusted.exitCode, 1);
    EXPECT_TRUE(untrusted.console.contains(QStringLiteral("* (101) Login to 127.0.0.1 failed."))) << untrusted.console.toStdString();
    EXPECT_EQ(peer.messageCount(user), 1);

    kv::net::TlsSettings tls;
    tls.extraCaCertificates = {peer.certificate()};
    const auto trusted = folders.run({job}, tls);
    EXPECT_EQ(trusted.exitCode, 0) << trusted.console.toStdString();
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 1);
    EXPECT_EQ(peer.messageCount(user), 0);
}

// --- hostile and careless servers, against the scripted server

namespace {

// The subjects of the messages in the mail drop, sorted.
QStringList subjectsIn(const Folders &folders)
{
    QStringList subjects;
    for (const QString &path : MessageFolder(folders.drop()).list(QStringLiteral(".EML"))) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("Subject: "))
                subjects << QString::fromLatin1(line.mid(9).trimmed());
    }
    subjects.sort();
    return subjects;
}

QByteArray dropFileOf(const Folders &folders, int number)
{
    for (const QString &path : MessageFolder(folders.drop()).list(QStringLiteral(".EML")))
        if (path.endsWith(QStringLiteral("%1.EML").arg(number, 3, 10, QLatin1Char('0')))) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                return f.readAll();
        }
    return {};
}

} // namespace

// Two messages with one unique id: each is fetched by the number of its own
// UIDL line, and neither is taken for the other on the next run.
TEST(Pop3Hostile, DuplicateIdsAreFetchedByTheirNumbers)
{
    app();
    FakeServer fake("dupuidl");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const QString job = folders.writeJob(fake.server(), user, password, QStringLiteral("1"));
    const auto first = folders.run({job});
    EXPECT_EQ(first.exitCode, 0) << first.console.toStdString();
    const auto second = folders.run({job});
    EXPECT_EQ(second.exitCode, 0) << second.console.toStdString();
    EXPECT_EQ(subjectsIn(folders), (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}));
    EXPECT_EQ(fake.messages(), 0);
}

// "Leave messages on server" with ids that several messages share: each
// message is fetched once, however many runs follow, also when the messages
// of one id have the same size (told apart by their place among them).
TEST(Pop3Hostile, SharedIdsLeftOnTheServerAreFetchedOnce)
{
    app();
    struct Case {
        const char *mode;
        QStringList subjects;
    };
    const Case cases[] = {
        {"dupuidl", {QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}},
        {"dupsize", {QStringLiteral("eno"), QStringLiteral("one"), QStringLiteral("two")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        FakeServer fake(c.mode);
        ASSERT_GT(fake.port, 0);
        Folders folders;
        const QString job = folders.writeJob(fake.server(), user, password, QStringLiteral("0"));
        const auto first = folders.run({job});
        EXPECT_EQ(first.exitCode, 0) << first.console.toStdString();
        EXPECT_TRUE(first.console.contains(QStringLiteral("= Retrieved 3 of 3 messages."))) << first.console.toStdString();
        for (int run = 0; run < 3; ++run) {
            const auto again = folders.run({job});
            EXPECT_EQ(again.exitCode, 0) << again.console.toStdString();
            EXPECT_TRUE(again.console.contains(QStringLiteral("= Retrieved 0 of 3 messages."))) << again.console.toStdString();
        }
        EXPECT_EQ(subjectsIn(folders), c.subjects);
        EXPECT_EQ(fake.messages(), 3);
    }
}

// A listing that names one message number twice (in UIDL, or in LIST) is
// refused: nothing is fetched twice, nothing is deleted, and the error says why.
TEST(Pop3Hostile, RepeatedMessageNumberIsRefused)
{
    app();
    struct Case {
        const char *mode;
        QString line;
    };
    const Case cases[] = {
        {"repeatuidl", QStringLiteral("* (103) UIDL command failed retrieving list of messages. Message 2 is listed twice.")},
        {"repeatlist", QStringLiteral("* (103) UIDL command failed retrieving list of messages. LIST names message 2 twice.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        FakeServer fake(c.mode);
        ASSERT_GT(fake.port, 0);
        Folders folders;
        const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.console.contains(c.line)) << run.console.toStdString();
        EXPECT_EQ(folders.count(QStringLiteral(".EML")), 0);
        EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
        EXPECT_EQ(fake.messages(), 3);
    }
}

// Lines longer than any line buffer arrive whole and in step: a line just
// over 1 MiB and one of 10 MB, and the message after them.
TEST(Pop3Hostile, LinesOfAnyLengthArriveWhole)
{
    app();
    FakeServer fake("longlines");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))});
    EXPECT_EQ(run.exitCode, 0) << run.console.left(3000).toStdString();
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 3);
    EXPECT_EQ(dropFileOf(folders, 2),
              "From: a@example.org\r\nSubject: two\r\n\r\n" + QByteArray(1024 * 1024 + 7, 'y') + "\r\nend\r\n");
    EXPECT_EQ(dropFileOf(folders, 3),
              "From: a@example.org\r\nSubject: three\r\n\r\n" + QByteArray(10 * 1000 * 1000, 'z') + "\r\n");
    EXPECT_TRUE(dropFileOf(folders, 1).startsWith("From: a@example.org\r\nTo: b@example.org\r\nSubject: one\r\n"));
    EXPECT_EQ(fake.messages(), 0);
}

// A server that sends without end, or drips a line at a time for ever: the
// message is cut off (its partial file removed) and stays on the server, and
// the others are fetched as usual.
TEST(Pop3Hostile, EndlessOrDrippingMessageIsCutOffAndLeftOnTheServer)
{
    app();
    for (const char *mode : {"endless", "drip"}) {
        SCOPED_TRACE(mode);
        FakeServer fake(mode);
        ASSERT_GT(fake.port, 0);
        Folders folders;
        const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))}, {},
                                     [](Pop3Environment &env) { env.messageDeadlineMs = 1500; });
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.console.contains(QStringLiteral("* (104) Retrieve of message 2 failed. RETR 2: the message")))
            << run.console.toStdString();
        EXPECT_TRUE(run.console.contains(QStringLiteral("Message uid-two left on the server"))) << run.console.toStdString();
        EXPECT_FALSE(run.console.contains(QStringLiteral("Retry #"))) << run.console.toStdString();
        EXPECT_EQ(subjectsIn(folders), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
        EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
        EXPECT_EQ(fake.messages(), 1);
    }
}

// The whole job has a deadline too: what is stored by then is kept (and
// deleted on the server), the rest stays on the server for the next job.
TEST(Pop3Hostile, JobDeadlineKeepsWhatWasStored)
{
    app();
    FakeServer fake("drip");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))}, {},
                                 [](Pop3Environment &env) { env.jobDeadlineMs = 1500; });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.console.contains(QStringLiteral("the rest stays on the server"))) << run.console.toStdString();
    EXPECT_EQ(subjectsIn(folders), (QStringList{QStringLiteral("one")}));
    EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
    EXPECT_EQ(fake.messages(), 2);
}

// One empty answer of the server ("STAT 0 0") does not erase the record of
// the messages taken: when they are listed again they are not fetched again.
TEST(Pop3Hostile, OneEmptyListingCausesNoDuplicates)
{
    app();
    FakeServer fake("stat0");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const QString job = folders.writeJob(fake.server(), user, password, QStringLiteral("0"));
    EXPECT_TRUE(folders.run({job}).console.contains(QStringLiteral("= Retrieved 3 of 3 messages.")));
    EXPECT_TRUE(folders.run({job}).console.contains(QStringLiteral("No messages on server to retrieve")));
    const auto third = folders.run({job});
    EXPECT_TRUE(third.console.contains(QStringLiteral("= Retrieved 0 of 3 messages."))) << third.console.toStdString();
    EXPECT_EQ(folders.count(QStringLiteral(".EML")), 3);
}

// Error texts quote the server's reply to the command that failed: every
// refused DELE with its own reply, and a transfer cut off after its "+OK"
// with what went wrong rather than that "+OK".
TEST(Pop3Hostile, ErrorTextsQuoteTheReplyToTheFailedCommand)
{
    app();
    {
        FakeServer fake("deleerr");
        ASSERT_GT(fake.port, 0);
        Folders folders;
        const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))});
        EXPECT_EQ(run.exitCode, 1);
        for (int n = 1; n <= 3; ++n)
            EXPECT_TRUE(run.console.contains(QStringLiteral("* (105) Unable to delete message %1.  -ERR mailbox locked").arg(n)))
                << run.console.toStdString();
        EXPECT_EQ(folders.count(QStringLiteral(".EML")), 3);
        EXPECT_EQ(fake.messages(), 3);
    }
    FakeServer fake("drop");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))});
    EXPECT_TRUE(run.console.contains(QStringLiteral("* (104) Retrieve of message 2 failed. RETR 2: 127.0.0.1 closed the connection.")))
        << run.console.toStdString();
    EXPECT_FALSE(run.console.contains(QStringLiteral("failed. +OK")));
}

// A stored password that cannot be opened stops the job before it connects,
// instead of logging in with an empty password.
TEST(Pop3Hostile, UnopenablePasswordStopsBeforeConnecting)
{
    app();
    FakeServer fake("ok");
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const auto run = folders.run({folders.writeJob(fake.server(), user, QStringLiteral("sealed-under-another-key"), QStringLiteral("1"))},
                                 {}, [](Pop3Environment &env) {
                                     env.revealSecret = [](const QString &) -> kv::Result<QString> {
                                         return kv::makeError(QStringLiteral("the key of this server folder does not open it"));
                                     };
                                 });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.console.contains(QStringLiteral(
        "* (101) Login to 127.0.0.1 failed.  The stored password cannot be opened: the key of this server folder does not open it")))
        << run.console.toStdString();
    EXPECT_FALSE(run.console.contains(QStringLiteral("Connecting to mail server")));
    EXPECT_EQ(fake.messages(), 3);
}

// Two retrieve runs on one mail drop at once: the second finds the drop in
// use and touches nothing, so the first one's downloads in progress survive
// and every message arrives exactly once.
TEST(Pop3Hostile, SecondRunOnABusyMailDropTouchesNothing)
{
    app();
    QTemporaryDir gate;
    const QString release = gate.filePath(QStringLiteral("release"));
    FakeServer fake("stall", release);
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const QString job = folders.writeJob(fake.server(), user, password, QStringLiteral("1"));
    const QString secondJob = folders.writeJob(fake.server(), user, password, QStringLiteral("1"));
    Pop3Run first;
    std::thread a([&] { first = folders.run({job}); });
    // Wait until the first run is inside the transfer of message 2.
    for (int i = 0; i < 400 && folders.count(QStringLiteral(".TXT")) < 2; ++i)
        QThread::msleep(25);
    EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 2);
    Pop3Run second;
    std::atomic<bool> secondDone = false;
    std::thread b([&] {
        second = folders.run({secondJob});
        secondDone = true;
    });
    for (int i = 0; i < 200 && !secondDone; ++i)
        QThread::msleep(25);
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 2);
    QFile(release).open(QIODevice::WriteOnly);
    a.join();
    b.join();
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.console.contains(QStringLiteral("is in use by another program"))) << second.console.toStdString();
    EXPECT_EQ(first.exitCode, 0) << first.console.toStdString();
    EXPECT_EQ(subjectsIn(folders), (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}));
    EXPECT_EQ(fake.messages(), 0);
}

// --- RETR sent ahead (servers that announce PIPELINING)

namespace {

const QByteArray fakeFirst = "From: a@example.org\r\nTo: b@example.org\r\nSubject: one\r\n\r\nfirst\r\n";
const QByteArray fakeThird = "From: a@example.org\r\nTo: b@example.org\r\nSubject: three\r\n\r\nthird\r\n";

bool anyDropFileHoldsAReply(const Folders &folders)
{
    for (const QString &path : MessageFolder(folders.drop()).list(QStringLiteral(".EML"))) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return true;
        const QByteArray content = f.readAll();
        if (content.startsWith("+OK") || content.startsWith("-ERR") || content.contains("\n+OK") || content.contains("\n-ERR"))
            return true;
    }
    return false;
}

} // namespace

// The session reads a reply sent ahead only as the answer to its own RETR:
// another command, another number or a failed message while replies are
// still coming closes the connection instead of reading them out of step.
TEST(Pop3Pipelining, SessionNeverReadsAReplyOutOfStep)
{
    app();
    auto session = [](const FakeServer &fake) {
        kv::net::Pop3Settings settings;
        settings.server = fake.server();
        auto s = std::make_unique<kv::net::Pop3Session>(settings);
        EXPECT_TRUE(s->login(user, password, kv::net::Pop3Auth::UserPass).ok());
        return s;
    };
    {
        FakeServer fake("ok+pipelining");
        ASSERT_GT(fake.port, 0);
        auto s = session(fake);
        EXPECT_TRUE(s->pipelining());
        ASSERT_TRUE(s->sendRetrAhead({1, 2, 3}));
        auto first = s->retr(1);
        ASSERT_TRUE(first.ok()) << first.error().toStdString();
        EXPECT_EQ(first.value(), fakeFirst);
        EXPECT_EQ(s->retrsAhead(), 2);
        EXPECT_FALSE(s->stat().ok());
        EXPECT_EQ(s->lastFailure(), kv::net::Pop3Failure::Connection);
        EXPECT_FALSE(s->isConnected());
        EXPECT_EQ(s->retrsAhead(), 0);

        auto t = session(fake);
        ASSERT_TRUE(t->sendRetrAhead({1, 3}));
        EXPECT_FALSE(t->retr(3).ok());
        EXPECT_FALSE(t->isConnected());

        auto u = session(fake);
        ASSERT_TRUE(u->sendRetrAhead({1, 3}));
        EXPECT_FALSE(u->deleAll({1}).ok());
        EXPECT_FALSE(u->isConnected());
        EXPECT_EQ(fake.messages(), 3);
    }
    {
        FakeServer fake("fail-once+pipelining");
        ASSERT_GT(fake.port, 0);
        auto s = session(fake);
        ASSERT_TRUE(s->sendRetrAhead({1, 2, 3}));
        EXPECT_TRUE(s->retr(1).ok());
        EXPECT_FALSE(s->retr(2).ok());
        EXPECT_EQ(s->lastFailure(), kv::net::Pop3Failure::Refused);
        EXPECT_EQ(s->lastFailureText(), QStringLiteral("-ERR cannot read message"));
        EXPECT_FALSE(s->isConnected());
    }
    {
        FakeServer fake("ok"); // no PIPELINING announced: nothing is sent ahead
        ASSERT_GT(fake.port, 0);
        auto s = session(fake);
        EXPECT_FALSE(s->pipelining());
        EXPECT_FALSE(s->sendRetrAhead({1, 2}));
        auto first = s->retr(1);
        ASSERT_TRUE(first.ok());
        EXPECT_EQ(first.value(), fakeFirst);
        EXPECT_TRUE(s->stat().ok());
    }
}

// The fetcher sends RETR ahead to a server that takes pipelined commands, and
// every early exit (refused, lost, endless, dripping, too long a job, refused
// DELE) still stores each message whole and exactly once, never a reply in
// place of a message, and leaves on the server what it did not store.
TEST(Pop3Pipelining, EveryEarlyExitStaysInStep)
{
    app();
    struct Case {
        const char *mode;
        QStringList subjects;
        int left;
        int messageDeadlineMs;
        int jobDeadlineMs;
        int runs;
    };
    const QStringList all{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")};
    const QStringList withoutTwo{QStringLiteral("one"), QStringLiteral("three")};
    const Case cases[] = {
        {"ok+pipelining", all, 0, 0, 0, 1},
        {"fail-once+pipelining", all, 0, 0, 0, 1},
        {"fail-always+pipelining", withoutTwo, 1, 0, 0, 1},
        {"drop+pipelining", all, 0, 0, 0, 1},
        {"endless+pipelining", withoutTwo, 1, 1500, 0, 1},
        {"drip+pipelining", withoutTwo, 1, 1500, 0, 1},
        {"drip+pipelining", {QStringLiteral("one")}, 2, 0, 1500, 1},
        {"dupuidl+pipelining", all, 0, 0, 0, 2},
        {"deleerr+pipelining", all, 3, 0, 0, 1},
        {"longlines+pipelining", all, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.jobDeadlineMs ? " (job deadline)" : ""));
        QTemporaryDir logDir;
        const QString log = logDir.filePath(QStringLiteral("log"));
        FakeServer fake(c.mode, {}, log);
        ASSERT_GT(fake.port, 0);
        Folders folders;
        const QString job = folders.writeJob(fake.server(), user, password, QStringLiteral("1"));
        for (int run = 0; run < c.runs; ++run) {
            const auto done = folders.run({job}, {}, [&](Pop3Environment &env) {
                if (c.messageDeadlineMs)
                    env.messageDeadlineMs = c.messageDeadlineMs;
                if (c.jobDeadlineMs)
                    env.jobDeadlineMs = c.jobDeadlineMs;
            });
            EXPECT_FALSE(done.console.contains(QStringLiteral("failed. +OK"))) << done.console.toStdString();
        }
        QFile logFile(log);
        EXPECT_TRUE(logFile.open(QIODevice::ReadOnly) && logFile.readAll().contains("pipelined"));
        if (QByteArray(c.mode).startsWith("longlines")) {
            EXPECT_EQ(folders.count(QStringLiteral(".EML")), 3);
            EXPECT_EQ(dropFileOf(folders, 2),
                      "From: a@example.org\r\nSubject: two\r\n\r\n" + QByteArray(1024 * 1024 + 7, 'y') + "\r\nend\r\n");
            EXPECT_EQ(dropFileOf(folders, 3),
                      "From: a@example.org\r\nSubject: three\r\n\r\n" + QByteArray(10 * 1000 * 1000, 'z') + "\r\n");
        } else {
            EXPECT_EQ(subjectsIn(folders), c.subjects);
            if (c.subjects.contains(QStringLiteral("three")))
                EXPECT_EQ(dropFileOf(folders, 3), fakeThird);
        }
        EXPECT_EQ(dropFileOf(folders, 1), fakeFirst);
        EXPECT_FALSE(anyDropFileHoldsAReply(folders));
        EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
        EXPECT_EQ(fake.messages(), c.left);
    }
}

// A server that announces PIPELINING and drops the connection when commands
// do come pipelined: after the first lost session the run asks for one
// message at a time, and every message arrives once.
TEST(Pop3Pipelining, ServerThatBreaksOnPipeliningGetsOneRetrAtATime)
{
    app();
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("log"));
    FakeServer fake("nopipe+pipelining", {}, log);
    ASSERT_GT(fake.port, 0);
    Folders folders;
    const auto run = folders.run({folders.writeJob(fake.server(), user, password, QStringLiteral("1"))});
    EXPECT_EQ(run.console.count(QStringLiteral("Retry #")), 1) << run.console.toStdString();
    EXPECT_EQ(subjectsIn(folders), (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}));
    EXPECT_EQ(dropFileOf(folders, 1), fakeFirst);
    EXPECT_EQ(dropFileOf(folders, 3), fakeThird);
    EXPECT_EQ(folders.count(QStringLiteral(".TXT")), 0);
    EXPECT_EQ(fake.messages(), 0);
}
