// A program's presence lock: held by another real process it reads as
// running; given up, or left behind by a process that was killed, it does not.

#include <ticket/programlock.h>

#include <filelock/netfilelock.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The lock holder as another process; started() waits for "held".
struct Holder {
    explicit Holder(const QString &lockPath)
    {
        process.setProgram(QStringLiteral(KVTEST_LOCKHOLDER));
        process.setArguments({lockPath});
        process.start();
    }
    ~Holder()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString firstLine()
    {
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    bool release()
    {
        process.write("release\n");
        process.closeWriteChannel();
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }
    QProcess process;
};

TEST(ProgramLock, HeldByAnotherProcessIsRunningUntilItIsGivenUp)
{
    QTemporaryDir dir;
    const QString path = kv::ticket::programLockPath(QStringLiteral("KvTemplates-TEMPLATES"), dir.path());
    EXPECT_FALSE(kv::ticket::isProgramRunning(path));
    Holder holder(path);
    ASSERT_EQ(holder.firstLine(), QStringLiteral("held"));
    EXPECT_TRUE(kv::ticket::isProgramRunning(path));
    // Another mode has a lock of its own.
    EXPECT_FALSE(kv::ticket::isProgramRunning(kv::ticket::programLockPath(QStringLiteral("KvTemplates-SIGNATURES"), dir.path())));
    // The check takes nothing away from the holder.
    EXPECT_TRUE(kv::ticket::isProgramRunning(path));
    ASSERT_TRUE(holder.release());
    EXPECT_FALSE(kv::ticket::isProgramRunning(path));
    EXPECT_EQ(NetFileLockCount(), 0);
}

TEST(ProgramLock, AProcessThatWasKilledLeavesNoRunningProgram)
{
    QTemporaryDir dir;
    const QString path = kv::ticket::programLockPath(QStringLiteral("KvTemplates-SIGNATURES"), dir.path());
    Holder holder(path);
    ASSERT_EQ(holder.firstLine(), QStringLiteral("held"));
    holder.process.kill();
    ASSERT_TRUE(holder.process.waitForFinished(5000));
    EXPECT_FALSE(kv::ticket::isProgramRunning(path));
}

TEST(ProgramLock, ASecondHolderIsRefused)
{
    QTemporaryDir dir;
    const QString path = kv::ticket::programLockPath(QStringLiteral("KvTemplates-TEMPLATES"), dir.path());
    TFileLock *mine = kv::ticket::holdProgramLock(path);
    ASSERT_NE(mine, nullptr);
    Holder other(path);
    EXPECT_EQ(other.firstLine(), QStringLiteral("busy"));
    EXPECT_TRUE(kv::ticket::isProgramRunning(path)); // held by this very process
    mine->Release();
}

} // namespace
