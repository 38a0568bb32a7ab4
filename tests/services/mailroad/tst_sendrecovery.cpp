// Send jobs cut short on the real road: real scheduler processes or a real
// scheduler core, the real job scripts and programs, an SMTP server on
// 127.0.0.1 and a database of each engine. Every message reaches the server
// once and is filed once, whatever is stopped in the middle.

#include "mailroadfixture.h"

#include <peers/smtppeer.h>

#include <services/common/postoffice.h>
#include <db/connection.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

using namespace kv::scheduler;
using namespace kvtest::mailroad;
using kvtest::Engine;
using kvtest::peers::SmtpPeer;
using kvtest::scheduler::SchedulerFolders;

namespace {

QString baseName(int i) { return QStringLiteral("%1").arg(0x4B00000000000000LL + i, 16, 16, QLatin1Char('0')).toUpper(); }

QStringList writeOutbox(const SchedulerFolders &f, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        QFile out(f.outbox() + baseName(i) + QStringLiteral(".kve"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(outboundMessage(i));
        QFile bcc(f.outbox() + baseName(i) + QStringLiteral(".BCC"));
        EXPECT_TRUE(bcc.open(QIODevice::WriteOnly));
        bcc.write(QStringLiteral("hidden%1@example.org\r\n").arg(i).toUtf8());
        names << baseName(i);
    }
    return names;
}

// How often each message reached the server, by the id KvSmtp stamps on it.
QHash<QString, int> deliveries(const SmtpPeer &peer)
{
    QHash<QString, int> count;
    for (const auto &r : peer.received())
        count[sentMessageId(r.data)] += 1;
    return count;
}

// The EMAILSENTBOX rows by file name (upper case), with how many each has.
QHash<QString, int> sentRows(kv::db::Connection &db)
{
    QHash<QString, int> rows;
    auto rs = db.query(QStringLiteral("SELECT FILENAME FROM EMAILSENTBOX"));
    EXPECT_TRUE(rs.ok()) << rs.error().toStdString();
    if (!rs)
        return rows;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
        rows[(*rs)->value(0).toString().toUpper()] += 1;
    return rows;
}

QStringList outFiles(const SchedulerFolders &f)
{
    QStringList files = QDir(f.outbox()).entryList(QDir::Files);
    files.sort();
    return files;
}

// The running processes of the program at `path` (our own descendants: the
// path is inside this test's program folder).
QList<pid_t> processesOf(const QString &path)
{
    QList<pid_t> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toLongLong(&number));
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray first = cmdline.readAll().split('\0').value(0);
        if (QString::fromLocal8Bit(first) == path)
            pids << pid;
    }
    return pids;
}

// A KvScheduler process of its own: a copy of the program in the test's
// program folder (the scheduler's program folder is the one it runs from).
class SchedulerProcess {
public:
    explicit SchedulerProcess(const SchedulerFolders &f) : m_program(f.programDir() + QStringLiteral("KvScheduler"))
    {
        if (!QFileInfo::exists(m_program))
            QFile::copy(schedulerProgram(), m_program);
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~SchedulerProcess() { stop(SIGTERM); }

    bool start()
    {
        m_process.start(m_program, {});
        return m_process.waitForStarted(10000);
    }
    void stop(int signal)
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), signal);
        m_process.waitForFinished(20000);
    }
    QString output() { return QString::fromUtf8(m_process.readAll()); }

private:
    QString m_program;
    QProcess m_process;
};

struct StopCase {
    const char *name;
    int signal;
};

class SendRestart : public ::testing::TestWithParam<std::tuple<Engine, StopCase>> {};

} // namespace

// A scheduler stopped (SIGTERM, or killed) while its send job is sending,
// and a new scheduler started while that job still runs: the new one leaves
// the running job's messages alone, starts no second send job beside it, and
// every message reaches the server exactly once and is filed once.
TEST_P(SendRestart, RestartedSchedulerNeverSendsTwice)
{
    const auto [engine, stop] = GetParam();
    QTemporaryDir xdg;
    ASSERT_TRUE(xdg.isValid());
    SchedulerFolders f(engine);
    if (f.unavailable())
        GTEST_SKIP() << f.error().toStdString();
    ASSERT_TRUE(f.valid()) << f.error().toStdString();
    if (auto r = installJobPrograms(f, xdg.path()); !r)
        GTEST_SKIP() << r.error().toStdString();
    if (!QFileInfo(schedulerProgram()).isExecutable())
        GTEST_SKIP() << "KvScheduler not built";

    // A slow server: each message takes a third of a second.
    SmtpPeer smtp({.stallDataSeconds = 0.3});
    auto started = smtp.start();
    ASSERT_TRUE(started) << started.error().toStdString();
    configureOutboxOnly(f, smtp.server());
    const QStringList names = writeOutbox(f, 10);

    SchedulerProcess first(f);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(smtp.waitForReceived(2, 60000)) << first.output().toStdString();
    first.stop(stop.signal);
    ASSERT_LT(smtp.received().size(), 10) << "the job ended before the scheduler was stopped";

    SchedulerProcess second(f);
    ASSERT_TRUE(second.start());
    auto db = f.database();
    const bool done = waitUntil(
        [&] {
            const QStringList out = outFiles(f);
            return sentRows(*db).size() >= 10 && out.isEmpty();
        },
        90000);
    // Time for a second send job, if one were made, to reach the server.
    QThread::msleep(2000);
    second.stop(SIGTERM);
    ASSERT_TRUE(done) << outFiles(f).join(QLatin1Char(' ')).toStdString() << "\n" << second.output().toStdString();

    const auto sent = deliveries(smtp);
    const auto rows = sentRows(*db);
    EXPECT_EQ(smtp.received().size(), 10);
    for (const QString &base : names) {
        SCOPED_TRACE(base.toStdString());
        EXPECT_EQ(sent.value(base), 1);
        EXPECT_EQ(rows.value(base + QStringLiteral(".KVE")), 1);
        EXPECT_TRUE(QFile::exists(f.serverDir() + QStringLiteral("PostOfficeBoxes/Sent/") + base + QStringLiteral(".KVE")));
    }
    EXPECT_EQ(rows.size(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, SendRestart,
    ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                       ::testing::Values(StopCase{"Terminated", SIGTERM}, StopCase{"Killed", SIGKILL})),
    [](const auto &info) {
        return kvtest::engineName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

namespace {

struct CheckerKillCase {
    const char *name;
    int messages; // the checker is killed while it writes the row of the first
};

class CheckerKilled : public ::testing::TestWithParam<std::tuple<Engine, CheckerKillCase>> {};

} // namespace

// KvCheckSent killed after it moved a sent message into the Sent folder and
// before it wrote the message's row: the scheduler's next pass files what is
// left and writes every missing row once; a scheduler started later writes
// none again.
TEST_P(CheckerKilled, NextPassWritesTheMissingRowsOnce)
{
    const auto [engine, c] = GetParam();
    QTemporaryDir xdg;
    ASSERT_TRUE(xdg.isValid());
    SchedulerFolders f(engine);
    if (f.unavailable())
        GTEST_SKIP() << f.error().toStdString();
    ASSERT_TRUE(f.valid()) << f.error().toStdString();
    if (auto r = installJobPrograms(f, xdg.path()); !r)
        GTEST_SKIP() << r.error().toStdString();

    SmtpPeer smtp;
    auto started = smtp.start();
    ASSERT_TRUE(started) << started.error().toStdString();
    configureOutboxOnly(f, smtp.server());
    const QStringList names = writeOutbox(f, c.messages);
    auto db = f.database();
    const QString sentDir = f.serverDir() + QStringLiteral("PostOfficeBoxes/Sent/");

    f.now = QDateTime(QDate::currentDate(), QTime(10, 0));
    auto created = TMainData::create(f.options());
    ASSERT_TRUE(created) << created.error().toStdString();
    TMainData &data = *created.value();
    {
        SchedulerCore core(data, {});
        core.start(false);
        ASSERT_TRUE(core.scheduleEnabled()) << core.log().plainText().toStdString();
        // The rows wait behind a write lock of the test: the checker moves
        // the first message and then stands in its insert.
        kv::db::Transaction hold(*db);
        ASSERT_TRUE(hold.begin());
        if (engine == Engine::PostgreSQL)
            ASSERT_TRUE(db->execute(QStringLiteral("LOCK TABLE EMAILSENTBOX IN EXCLUSIVE MODE")));
        else
            ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM EMAILSENTBOX WHERE SENTBOX_ID = -1")));
        core.tick();
        ASSERT_TRUE(core.launcher(kv::services::JobKind::Send).running()) << core.log().plainText().toStdString();

        const QString checker = kv::services::binFolder(f.programDir()) + QStringLiteral("/KvCheckSent");
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(sentDir + names[0] + QStringLiteral(".KVE"))
                                           && !processesOf(checker).isEmpty(); },
                              60000))
            << core.log().plainText().toStdString();
        QThread::msleep(300); // well inside its insert
        for (pid_t pid : processesOf(checker))
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return !core.launcher(kv::services::JobKind::Send).running(); }, 60000));
        if (engine == Engine::PostgreSQL) {
            // The server would finish the dead program's insert once the
            // lock is gone; it ends with its program instead.
            ASSERT_TRUE(db->execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                   "WHERE datname = current_database() AND wait_event_type = 'Lock'")));
        }
        ASSERT_TRUE(hold.rollback());
        EXPECT_TRUE(sentRows(*db).isEmpty());
        EXPECT_TRUE(QFile::exists(f.outbox() + names[0] + QStringLiteral(".SNT")));
        EXPECT_EQ(core.log().plainText().count(QStringLiteral("Launching Send Email Job")), 1);

        // The next pass.
        f.now = f.now.addSecs(1);
        core.tick();
        EXPECT_TRUE(waitUntil([&] { return idle(core); }, 60000));
        core.shutDown();
    }
    auto rows = sentRows(*db);
    EXPECT_EQ(rows.size(), c.messages) << outFiles(f).join(QLatin1Char(' ')).toStdString();
    for (const QString &base : names) {
        SCOPED_TRACE(base.toStdString());
        EXPECT_EQ(rows.value(base + QStringLiteral(".KVE")), 1);
        EXPECT_TRUE(QFile::exists(sentDir + base + QStringLiteral(".KVE")));
    }
    EXPECT_EQ(outFiles(f), QStringList()) << "no .BCC, note or message left in the Out folder";
    EXPECT_EQ(smtp.received().size(), c.messages);

    // A scheduler started later finds nothing left to file.
    {
        SchedulerCore again(data, {});
        again.start(false);
        again.shutDown();
    }
    rows = sentRows(*db);
    EXPECT_EQ(rows.size(), c.messages);
    for (const QString &base : names)
        EXPECT_EQ(rows.value(base + QStringLiteral(".KVE")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, CheckerKilled,
    ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                       ::testing::Values(CheckerKillCase{"OneMessage", 1}, CheckerKillCase{"FirstOfThree", 3})),
    [](const auto &info) {
        return kvtest::engineName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });
