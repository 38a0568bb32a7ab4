/*
 * Runs the job-error and job-done notifier programs as real processes and checks their output,
 * their exit code and the notices that arrive. A registry file in a temporary configuration folder
 * names the server folder, and both sides derive their meeting point from it. A test that expects
 * notices calls listen() before run(), which keeps the event loop turning so that the receiver's
 * handlers can fill m_logs and m_done while the program is alive. One test puts a real scheduler
 * core in the receiver's place, and the last two call the notifier functions directly without a
 * process.
 */
#include <notify/notifiers.h>

#include <registry/iniregistry.h>
#include <schedulerfixture.h>
#include <serverfolder/serverfolder.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace kv::services;

namespace {

// Qt keeps references to argc and argv for as long as the application object lives, so they are
// static. The object is not deleted and serves all tests of the program.
QCoreApplication *testApp()
{
    static int argc = 1;
    static char name[] = "tst_services_notify";
    static char *argv[] = {name, nullptr};
    // Qt allows one application object at a time, so an existing one is used as it is.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

// A server folder named in a registry of its own, a stand-in scheduler
// listening on its socket, and the notifier programs run as real processes.
class NotifierProcessTest : public ::testing::Test {
protected:
    // The registry file lies where a program started with m_config as its XDG_CONFIG_HOME looks
    // for it. It has to be written before run() starts one.
    void SetUp() override
    {
        testApp();
        kv::registry::IniRegistry reg(m_config.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
        ASSERT_TRUE(reg.writeString(kv::registry::productKey(), QStringLiteral("ServerDir"), m_server.path()).ok());
    }

    // Kept out of SetUp so that a test can leave the socket without a listener.
    bool listen() { return m_receiver.listenForServerFolder(kv::ServerFolder::fromStored(m_server.path())).ok(); }

    struct Run {
        int exitCode = -1;
        QString output;
    };
    // An empty configHome means the fixture's own configuration; another folder makes the program
    // see another registry, or none.
    Run run(const QString &program, const QStringList &arguments, const QString &configHome = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.isEmpty() ? m_config.path() : configHome);
        // Output is compared as a whole, so colour codes in it would break the comparisons.
        env.insert(QStringLiteral("KV_CONSOLE_COLOUR"), QStringLiteral("0"));
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        QElapsedTimer timer;
        timer.start();
        // The receiver lives in this same process. One long waitForFinished() would keep it from
        // answering, so short waits alternate with event handling, for 20 seconds at most.
        while (p.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            p.waitForFinished(5);
        }
        // A program still running at the limit fails here, and QProcess kills it when p goes out
        // of scope.
        EXPECT_EQ(p.state(), QProcess::NotRunning);
        return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    }

    QTemporaryDir m_config, m_server;
    std::vector<LogNotice> m_logs;
    std::vector<QString> m_done;
    // Declared after the vectors its handlers write to, so it is built after them and destroyed
    // before them.
    SchedulerNoticeReceiver m_receiver{{
        [this](const LogNotice &n) { m_logs.push_back(n); },
        [this](const QString &id) { m_done.push_back(id); },
        {},
    }};
};

} // namespace

TEST_F(NotifierProcessTest, JobErrorLogsTheWordsWithTheJobCode)
{
    ASSERT_TRUE(listen());
    struct Row { QStringList arguments; quint16 code; QString text; };
    // Codes match in any case, as eout gives 2. The words are joined with one space and trimmed
    // only at the ends: two trailing spaces plus the joining one leave three inside "spaced
    // words". No arguments at all gives the same code 6 as ISP, and an empty text is still sent.
    const Row rows[] = {
        {{QStringLiteral("eout"), QStringLiteral("Login"), QStringLiteral("failed")}, 2, QStringLiteral("Login failed")},
        {{QStringLiteral("ISP"), QStringLiteral("  spaced  "), QStringLiteral("words ")}, 6,
         QStringLiteral("spaced   words")},
        {{QStringLiteral("APP")}, 0, QString()},
        {{}, 6, QString()},
    };
    for (const Row &row : rows) {
        // Without this the notices of earlier rows would add up and the size check would fail from
        // the second row on.
        m_logs.clear();
        const Run r = run(QStringLiteral(KV_JOBERROR_PATH), row.arguments);
        EXPECT_EQ(r.exitCode, 0);
        // The text is printed twice, first behind "# " and then bare. For an empty text that
        // leaves "# " and an empty line.
        EXPECT_EQ(r.output, QStringLiteral("# ") + row.text + QLatin1Char('\n') + row.text + QLatin1Char('\n'));
        ASSERT_EQ(m_logs.size(), 1u) << row.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(m_logs[0].jobType, row.code);
        EXPECT_EQ(m_logs[0].level, 5);
        EXPECT_EQ(m_logs[0].text, row.text);
    }
    EXPECT_TRUE(m_done.empty());
}

TEST_F(NotifierProcessTest, JobDoneSendsTheIdUnchanged)
{
    ASSERT_TRUE(listen());
    // The id is passed on with or without its extension, neither cut off nor added.
    for (const QString &id : {QStringLiteral("260102100000005"), QStringLiteral("260102100000005.JOB")}) {
        const Run r = run(QStringLiteral(KV_JOBDONE_PATH), {id});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, QStringLiteral("# Job ") + id + QStringLiteral(" complete\n"));
    }
    EXPECT_EQ(m_done, (std::vector<QString>{QStringLiteral("260102100000005"), QStringLiteral("260102100000005.JOB")}));
    EXPECT_TRUE(m_logs.empty());
}

// Without a scheduler, or without a server folder, both still write their
// line and end with 0.
TEST_F(NotifierProcessTest, NoSchedulerNoServerFolder)
{
    // listen() was not called, so the server folder is known but nobody answers there.
    Run r = run(QStringLiteral(KV_JOBDONE_PATH), {QStringLiteral("1")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, QStringLiteral("# Job 1 complete\n"));
    // This folder holds no registry file, so the program finds no server folder either.
    QTemporaryDir emptyConfig;
    r = run(QStringLiteral(KV_JOBERROR_PATH), {QStringLiteral("EIN"), QStringLiteral("x")}, emptyConfig.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, QStringLiteral("# x\nx\n"));
}

// The scheduler and the notifiers each find the server folder on their own,
// from the registry. With a Windows-style ServerDir ("C:\Kelvaro\") they
// must still meet on one socket: real notifier processes reach the real
// scheduler core listening in the folder it made from the same registry.
TEST_F(NotifierProcessTest, WindowsStyleServerDirReachesTheScheduler)
{
    kvtest::scheduler::SchedulerFolders f;
    ASSERT_TRUE(f.valid()) << f.error().toStdString();
    // The registry names the folder as a Windows installation stores it; its
    // path rule says where that lies on this machine.
    QTemporaryDir config;
    kv::registry::IniRegistry registry(config.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
    // The spellings differ in case, in slash direction and in trailing separators, and the one
    // path rule written below has to match each of them.
    for (const QString &serverDir : {QStringLiteral("C:\\Kelvaro\\"), QStringLiteral("c:\\KELVARO"),
                                     QStringLiteral("C:/Kelvaro//")}) {
        SCOPED_TRACE(serverDir.toStdString());
        ASSERT_TRUE(registry.writeString(kv::registry::productKey(), kv::registry::serverDirValue(), serverDir).ok());
        ASSERT_TRUE(kv::writePathRule(registry, QStringLiteral("Kelvaro"),
                                      {QStringLiteral("C:\\Kelvaro"), f.serverDir()})
                        .ok());

        // The scheduler's start: the folder from the registry, once.
        auto folder = kv::ServerFolder::fromRegistry(kv::registry::IniRegistry(registry.filePath()));
        // Both sides must arrive at this same path, or they would listen and send in different
        // places.
        ASSERT_TRUE(folder.ok()) << folder.error().toStdString();
        EXPECT_EQ(folder->path(), f.serverDir());
        auto options = f.options();
        options.serverFolder = folder.value();
        // Folders stored in the settings the same way are mapped by the same rule.
        f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("OUTBOX=C:\\Kelvaro\\PostOfficeBoxes\\Out\\"));
        auto data = kv::scheduler::TMainData::create(options);
        ASSERT_TRUE(data.ok()) << data.error().toStdString();
        EXPECT_EQ(data.value()->OutboxDir(), f.outbox());
        kv::scheduler::SchedulerCore::Options coreOptions;
        coreOptions.listenForNotices = true;
        // Declared after data, which it refers to, so it is destroyed first. Each pass also ends
        // its core before the next one starts listening in the same folder.
        auto core = std::make_unique<kv::scheduler::SchedulerCore>(*data.value(), coreOptions);
        core->start(false);
        // A failure to listen shows up only in the log. Stopping here keeps it from looking like a
        // lost notice below.
        ASSERT_FALSE(core->log().plainText().contains(QStringLiteral("Unable to receive job notices")))
            << core->log().plainText().toStdString();

        const QString message = QStringLiteral("Login to the mail server failed");
        // The sentence is passed as separate words, as a script would, and the program joins them
        // again. The configuration is the one of this test, not the fixture's.
        EXPECT_EQ(run(QStringLiteral(KV_JOBERROR_PATH), QStringList{QStringLiteral("EOUT")} + message.split(QLatin1Char(' ')),
                      config.path())
                      .exitCode,
                  0);
        EXPECT_TRUE(core->log().plainText().contains(message)) << core->log().plainText().toStdString();

        const QString jobId = QStringLiteral("260304102000001");
        // The job is entered as running first, so that the notice has something to take away: the
        // count goes from 1 to 0.
        data.value()->AddRunningJob(jobId);
        ASSERT_EQ(data.value()->RunningJobCount(), 1);
        EXPECT_EQ(run(QStringLiteral(KV_JOBDONE_PATH), {jobId}, config.path()).exitCode, 0);
        EXPECT_EQ(data.value()->RunningJobCount(), 0);
    }
}

TEST(JobErrorMessage, WordsAfterTheCode)
{
    EXPECT_EQ(jobErrorMessage({QStringLiteral("EOUT"), QStringLiteral("Login"), QStringLiteral("failed")}),
              QStringLiteral("Login failed"));
    // A code without words and an empty list both give an empty text.
    EXPECT_EQ(jobErrorMessage({QStringLiteral("EOUT")}), QString());
    EXPECT_EQ(jobErrorMessage({}), QString());
}

// When the job script's queue is known, a finished job holding a mail
// password leaves no file behind; other jobs keep theirs.
TEST(JobDone, RemovesAFinishedJobThatHoldsAPassword)
{
    QTemporaryDir queue;
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(queue.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("260102100000005.JOB"),
          "[jobinfo]\r\ntype=emailsend\r\n[kvsmtp]\r\nserver=mail\r\nusername=u\r\npassword=sealed\r\n");
    // A password key with an empty value does not count as holding a password, so this file stays.
    write(QStringLiteral("260102100000006.JOB"), "[jobinfo]\r\ntype=escalation\r\n[kvsmtp]\r\nserver=mail\r\npassword=\r\n");
    Console console;
    // The ids come without the .JOB extension of the files. The third has no file at all, and the
    // result is still 0.
    for (const char *id : {"260102100000005", "260102100000006", "260102100000007"})
        EXPECT_EQ(runJobDone({QString::fromLatin1(id)}, console, SchedulerNotifier(QString()), queue.path()), 0);
    EXPECT_FALSE(QFile::exists(queue.filePath(QStringLiteral("260102100000005.JOB"))));
    EXPECT_TRUE(QFile::exists(queue.filePath(QStringLiteral("260102100000006.JOB"))));
}
