// The per-issue edit lock on both engines: a second agent (another program)
// is refused while the first holds it and may take it once it is given up;
// the same program is refused a second time; a lock file left by a program
// that died blocks nobody; numbers that would leave the folder are refused;
// a missing USERS folder is made, a missing server folder is not.
#include "bugsfixture.h"

#include <bugs/buglinks.h>
#include <bugs/buglock.h>

#include <QFile>
#include <QProcess>

using namespace kv::bugs;

namespace kvtest {
namespace {

class LockHolder {
public:
    LockHolder(const QString &server, const QString &bugName)
    {
        m_process.start(QStringLiteral(KV_BUG_LOCKHOLDER), {server, bugName});
        m_started = m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000);
        m_answer = QString::fromLatin1(m_process.readLine()).trimmed();
    }
    ~LockHolder() { stop(); }
    QString answer() const { return m_answer; }
    bool started() const { return m_started; }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    bool m_started = false;
    QString m_answer;
};

TEST(BugLockPath, OnlyPlainNumbersNameAFile)
{
    auto ok = bugLockPath(QStringLiteral("/srv/kv"), QStringLiteral("0000101"));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, QStringLiteral("/srv/kv/USERS/KI0000101.LCK"));
    for (const char *bad : {"", "../x", "a/b", "a\\b", "..", "C:x", "x y", "12345678901234567890123456"})
        EXPECT_FALSE(bugLockPath(QStringLiteral("/srv/kv"), QString::fromLatin1(bad)).ok()) << bad;
    EXPECT_FALSE(bugLockPath(QString(), QStringLiteral("1")).ok());
}

using BugLockDb = BugsDb;

TEST_P(BugLockDb, SecondAgentIsReadOnlyUntilTheFirstCloses)
{
    auto bug = loadBug(*db, 1);
    ASSERT_TRUE(bug.ok());
    const QString name = bug->value(QStringLiteral("BUGNAME")).toString();
    {
        LockHolder other(server.path(), name);
        ASSERT_TRUE(other.started());
        ASSERT_EQ(other.answer(), QStringLiteral("locked"));
        BugEditLock mine;
        EXPECT_FALSE(mine.take(server.path(), name));
        EXPECT_TRUE(mine.heldByOther());
        EXPECT_EQ(mine.reason(), bugLockRefused());
        // Another issue is free.
        BugEditLock second;
        EXPECT_TRUE(second.take(server.path(), QStringLiteral("0000102")));
    }
    BugEditLock mine;
    EXPECT_TRUE(mine.take(server.path(), name));
    // This program cannot open the same issue twice either.
    BugEditLock again;
    EXPECT_FALSE(again.take(server.path(), name));
    EXPECT_TRUE(again.heldByOther());
    // And another program is refused while this one holds it.
    LockHolder other(server.path(), name);
    EXPECT_EQ(other.answer(), QStringLiteral("refused"));
}

TEST_P(BugLockDb, LockOfADeadProgramBlocksNobody)
{
    const QString name = QStringLiteral("0000102");
    {
        LockHolder other(server.path(), name);
        ASSERT_EQ(other.answer(), QStringLiteral("locked"));
        other.kill();
    }
    EXPECT_TRUE(QFile::exists(*bugLockPath(server.path(), name))) << "the dead program's file stays behind";
    BugEditLock mine;
    EXPECT_TRUE(mine.take(server.path(), name)) << mine.reason().toStdString();
}

TEST_P(BugLockDb, UsersFolderIsMadeButNoServerFolder)
{
    ASSERT_TRUE(QDir(server.filePath(QStringLiteral("USERS"))).removeRecursively());
    {
        BugEditLock mine;
        EXPECT_TRUE(mine.take(server.path(), QStringLiteral("0000101"))) << mine.reason().toStdString();
        EXPECT_TRUE(QDir(server.filePath(QStringLiteral("USERS"))).exists());
    }
    const QString missing = server.filePath(QStringLiteral("gone"));
    BugEditLock mine;
    EXPECT_FALSE(mine.take(missing, QStringLiteral("0000101")));
    EXPECT_FALSE(mine.heldByOther());
    EXPECT_FALSE(mine.reason().isEmpty());
    EXPECT_FALSE(QDir(missing).exists()) << "a missing server folder is never made";
}

KV_DB_INSTANTIATE(BugLockDb);

} // namespace
} // namespace kvtest
