/*
 * Tests what surrounds a job program's own work: its console and scheduler lines, its exit code,
 * the report a crash leaves, and the creation of its main data. Where a scheduler is needed, a
 * RecordingScheduler listens on a temporary server folder and the sending code runs on a
 * std::async thread, while the test thread serves it through serveUntilReady. Tests without a
 * scheduler build the notifier from a null string. The main data tests redirect XDG_CONFIG_HOME,
 * so they share no settings with each other or the machine.
 */
#include "noticelistener.h"

#include <services/common/crashreport.h>
#include <services/common/jobprogram.h>
#include <services/common/maindata.h>

#include <db/connection.h>
#include <registry/iniregistry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <capturedconsole.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::services;

namespace {

using kvtest::CapturedConsole;

// A file that can't be opened reads as empty, so a report that was never written fails the
// contains() checks of the caller instead of stopping the test here.
QByteArray readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A numbered error line goes to the console, to the scheduler at level 5
// with the program's job type, and sets the exit code.
TEST(JobProgram, ErrorLinesReachConsoleAndScheduler)
{
    testApp();
    QTemporaryDir server;
    RecordingScheduler scheduler;
    // The receiver listens before the worker thread starts; a notice sent earlier would find no
    // socket and be missing from scheduler.logs.
    ASSERT_TRUE(scheduler.receiver.listenForServerFolder(kv::ServerFolder::fromStored(server.path())).ok());
    CapturedConsole out;
    JobProgramFrame frame(out.console, SchedulerNotifier::forServerFolder(kv::ServerFolder::fromStored(server.path())));
    frame.setJobType(JobTypeEmailIn);
    // The frame sends from a second thread because a sender waits for the acknowledgement, and
    // that has to come from this thread inside serveUntilReady.
    auto future = std::async(std::launch::async, [&] {
        frame.banner({QStringLiteral("Title"), versionLine(programVersion())});
        frame.SendToScheduler(QStringLiteral("No messages on server to retrieve"), 1);
        // Code 0 is printed like an error but leaves the exit code alone, which is why the code is
        // read between this line and the one with code 7.
        frame.errorLine(0, QStringLiteral("only a warning"));
        const int afterWarning = frame.exitCode();
        frame.errorLine(7, QStringLiteral("Unable to connect"), JobProgramFrame::Notify::Scheduler);
        frame.errorLine(9, QStringLiteral("console only"), JobProgramFrame::Notify::ConsoleOnly);
        return afterWarning;
    });
    EXPECT_EQ(serveUntilReady(future), 0);
    EXPECT_EQ(frame.exitCode(), 1);
    // Text that goes to the scheduler is also echoed to the console without its number. So codes 0
    // and 7 give two lines each, and code 9, console only, gives one.
    EXPECT_EQ(out.text(), QString::fromUtf8("Title\nþ Version %1\nNo messages on server to retrieve\n"
                                            "* (0) only a warning\nonly a warning\n"
                                            "* (7) Unable to connect\nUnable to connect\n* (9) console only\n")
                              .arg(programVersion()));
    // The three notices are the SendToScheduler call, code 0 and code 7. Code 0 is sent although
    // no Notify was passed, and code 9 stays out.
    ASSERT_EQ(scheduler.logs.size(), 3u);
    EXPECT_EQ(scheduler.logs[0].level, 1);
    EXPECT_EQ(scheduler.logs[2].text, QStringLiteral("Unable to connect"));
    EXPECT_EQ(scheduler.logs[2].level, 5);
    EXPECT_EQ(scheduler.logs[2].jobType, JobTypeEmailIn);
}

TEST(JobProgram, ExemptErrorKeepsExitCode)
{
    CapturedConsole out;
    JobProgramFrame frame(out.console, SchedulerNotifier(QString()));
    // Code 3 would otherwise set the exit code to 1, as code 7 does in the test above; Keeps
    // leaves it at 0.
    frame.errorLine(3, QStringLiteral("exempt"), JobProgramFrame::Notify::Scheduler, JobProgramFrame::ExitEffect::Keeps);
    EXPECT_EQ(frame.exitCode(), 0);
}

TEST(JobProgram, ColoursOnlyWhenAsked)
{
    std::FILE *file = std::tmpfile();
    {
        // The console is destroyed before the file is rewound and read. It leaves the FILE open,
        // since the test still reads from it and closes it.
        Console console(file, true);
        console.writeLine(QStringLiteral("x"), ConsoleColour::LightRed);
        console.writeLine(QStringLiteral("y"), ConsoleColour::Green);
    }
    std::rewind(file);
    char buffer[128] = {};
    const size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, file);
    std::fclose(file);
    // Light red is SGR code 91 and green is 32. The return to the default colour, 39, comes after
    // the line break, so each coloured line ends with the newline and then the reset.
    EXPECT_EQ(QByteArray(buffer, qsizetype(n)), QByteArray("\x1b[91mx\n\x1b[39m\x1b[32my\n\x1b[39m"));
}

// Where the output is no terminal (a pipe), lines go out a block at a time;
// an error line goes out at once with every line before it, in order, and
// flush() sends the rest.
TEST(JobProgram, ErrorLinesReachAPipeAtOnce)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The write end stays open while the test reads, so a blocking read of the empty pipe would
    // hang. With O_NONBLOCK it returns -1 and ends the loop in received().
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    std::FILE *out = ::fdopen(fds[1], "w");
    ASSERT_NE(out, nullptr);
    auto received = [&] {
        QByteArray bytes;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            bytes.append(buffer, qsizetype(n));
        return bytes;
    };
    {
        Console console(out, false);
        JobProgramFrame frame(console, SchedulerNotifier(QString()));
        console.writeLine(QStringLiteral("first"));
        console.writeLine(QStringLiteral("second"));
        frame.errorLine(7, QStringLiteral("it broke"), JobProgramFrame::Notify::ConsoleOnly);
        // The two plain lines were still held back when the error line came, so one read has to
        // find all three in the order they were written.
        EXPECT_EQ(received(), QByteArray("first\nsecond\n* (7) it broke\n"));
        console.writeLine(QStringLiteral("third"));
        console.flush();
        EXPECT_EQ(received(), QByteArray("third\n"));
    }
    // fclose also closes fds[1], which fdopen took over, so only the read end is left to close by
    // hand.
    std::fclose(out);
    ::close(fds[0]);
}

// An exception that escapes the program ends it with exit code 1, a console
// line and, where the program has one, a crash report.
TEST(JobProgram, UnhandledExceptionEndsWithReport)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("bugreport.txt"));
    CapturedConsole out;
    const int rc = runJobProgram(out.console, []() -> int { throw std::runtime_error("disk on fire"); },
                                 CrashReport::BugReportFile, report);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(out.text().contains(QStringLiteral("disk on fire")));
    const QByteArray text = readText(report);
    EXPECT_TRUE(text.contains("Error: disk on fire"));
    EXPECT_TRUE(text.contains("Stack:"));
    // A program that returns normally has its own result passed through.
    EXPECT_EQ(runJobProgram(out.console, [] { return 0; }, CrashReport::None, report), 0);
}

TEST(JobProgram, CrashWritesReport)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("bugreport.txt"));
    // The signal ends the process that raises it, so the program runs in a child and the parent
    // looks at how the child died.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Console console(stdout, false);
        runJobProgram(console, []() -> int { ::raise(SIGSEGV); return 0; }, CrashReport::BugReportFile, report);
        // Reached only if the signal did not end the child. _exit keeps the child from going on
        // with the parent's tests, and the normal exit then fails the WIFSIGNALED check.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Writing the report must not swallow the signal: the child still has to die from it, so that
    // whoever waits for the process sees a crash and not an exit code.
    EXPECT_TRUE(WIFSIGNALED(status));
    const QByteArray text = readText(report);
    EXPECT_TRUE(text.contains("Fatal signal")) << text.toStdString();
    EXPECT_TRUE(text.contains("Stack:"));
}

// Each test gets a fresh m_config folder, and XDG_CONFIG_HOME points at it before the test body
// creates its IniRegistry. The variable belongs to the whole process, so the old value is kept in
// m_old and put back afterwards.
class MainDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_old); }
    QTemporaryDir m_config, m_server;
    QByteArray m_old;
};

TEST_F(MainDataTest, MissingServerFolderGivesTheProgramsMessage)
{
    kv::registry::IniRegistry reg;
    // Nothing has been written to the registry, so there is no ServerDir, and the message passed
    // in comes back as the error.
    auto data = TMainData::create(reg, TMainData::Database::None, NoServerRunMessage);
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error(), QStringLiteral("Unable to run from this machine.  Please install a Kelvaro client first"));
}

TEST_F(MainDataTest, ServerFolderAndDatabase)
{
    kv::registry::IniRegistry reg;
    ASSERT_TRUE(reg.writeString(kv::registry::productKey(), QStringLiteral("ServerDir"), m_server.path()).ok());
    auto plain = TMainData::create(reg, TMainData::Database::None, NoServerRunMessage);
    ASSERT_TRUE(plain.ok()) << plain.error().toStdString();
    // The folder is stored without a final slash and handed out with one, so callers can append a
    // file name directly.
    EXPECT_EQ((*plain)->ServerDir(), m_server.path() + QLatin1Char('/'));
    EXPECT_EQ((*plain)->KelvaroDatabase(), nullptr);

    // No data link yet: the database's own message.
    auto noUdl = TMainData::create(reg, TMainData::Database::Open, NoServerConfigureMessage);
    ASSERT_FALSE(noUdl.ok());
    EXPECT_NE(noUdl.error(), NoServerConfigureMessage);

    ASSERT_TRUE(QDir(m_server.path()).mkpath(QStringLiteral("configuration")));
    // The database file is created first through a connection that goes out of scope at once.
    // TMainData then has to find it by way of the KVCONFIG.UDL file in the configuration folder.
    kv::db::DataLink link;
    link.provider = kv::db::Provider::SQLite;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = m_server.filePath(QStringLiteral("kv.db"));
    { auto created = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing); ASSERT_TRUE(created.ok()); }
    ASSERT_TRUE(kv::db::writeDataLink(m_server.filePath(QStringLiteral("configuration/KVCONFIG.UDL")), link).ok());
    auto withDb = TMainData::create(reg, TMainData::Database::Open, NoServerConfigureMessage);
    ASSERT_TRUE(withDb.ok()) << withDb.error().toStdString();
    ASSERT_NE((*withDb)->KelvaroDatabase(), nullptr);
    // A trivial query shows that the connection is open and usable, not merely non-null.
    EXPECT_TRUE((*withDb)->KelvaroDatabase()->scalar(QStringLiteral("SELECT 1")).ok());
}
