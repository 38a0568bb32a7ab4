/*
 * Checks the lock-file functions from both sides of a process boundary: the test process takes and
 * releases locks itself and starts the worker program when it needs a competing holder. Taking a
 * lock yields a TFileLock pointer that stays valid until Release, while a refusal yields a null
 * pointer, a TFileLockAttempt with a reason, or a time-out exception, depending on the function
 * called. The tests share one process and so one lock count, but each works in its own temporary
 * folder. A holder must have reported its lock before the test process tries the same path.
 */
#include <filelock/netfilelock.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kWorker = QStringLiteral(KV_FILELOCK_WORKER);

// Gives an empty array both for an empty file and for one that cannot be opened, so a test for
// emptiness also has to check that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts a worker that takes `lockPath` and keeps it until killed.
std::unique_ptr<QProcess> startHolder(const QString &lockPath)
{
    auto p = std::make_unique<QProcess>();
    p->start(kWorker, {QStringLiteral("hold"), lockPath});
    // The worker prints only after it has taken the lock, so waiting for output, not just for the
    // start, ensures that the lock is held when this function returns. On failure the QProcess
    // destructor ends the worker.
    if (!p->waitForStarted(10000) || !p->waitForReadyRead(10000))
        return nullptr;
    if (p->readLine().trimmed() != "locked")
        return nullptr;
    return p;
}

// SIGKILL cannot be caught, so the worker's cleanup on exit does not run and its lock file stays
// behind. Waiting for the end matters: only then has the system dropped the lock.
void stop(QProcess &p)
{
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(10000);
}

} // namespace

TEST(NetFileLock, HeldLockKeepsAnEmptyFileThatReleaseRemoves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KVSCHEDULER.LCK"));
    {
        QFile leftover(path); // a file left behind by a crashed program, with content
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("stale");
    }
    // The count covers the whole process, so the checks compare with its value at the start
    // instead of with fixed numbers.
    const int before = NetFileLockCount();
    TFileLock *lock = NetFileLock(path);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->Name(), path);
    EXPECT_EQ(NetFileLockCount(), before + 1);
    EXPECT_TRUE(QFile::exists(path));
    // Taking the lock has emptied the leftover "stale". The existence check above is needed
    // because readFile gives the same result for a missing file.
    EXPECT_EQ(readFile(path), QByteArray());
    lock->Release();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(NetFileLockCount(), before);
}

TEST(NetFileLock, SameProcessCannotTakeItsOwnLockTwice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("filter.LCK"));
    TFileLock *lock = NetFileLock(path);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(NetFileLock(path), nullptr);
    // Also through another spelling of the same path.
    const TFileLockAttempt again = NetFileLockTry(dir.path() + QStringLiteral("/./filter.LCK"));
    EXPECT_EQ(again.lock, nullptr);
    EXPECT_EQ(again.failure, TFileLockFailure::HeldByThisProcess);
    lock->Release();
    // The two refused attempts must leave nothing behind that still blocks the path once the first
    // lock is released.
    TFileLock *after = NetFileLock(path);
    ASSERT_NE(after, nullptr);
    after->Release();
}

TEST(NetFileLock, BadPathIsToldApartFromHeldBySomeone)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QString path;
    } bad[] = {
        {"missing folder", dir.filePath(QStringLiteral("no/such/folder/x.LCK"))},
        {"a folder where the file should be", dir.path()},
        {"empty name", QString()},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        const TFileLockAttempt a = NetFileLockTry(c.path);
        EXPECT_EQ(a.lock, nullptr);
        EXPECT_EQ(a.failure, TFileLockFailure::BadPath);
        EXPECT_FALSE(a.message.isEmpty());
    }

    // The holder has to be another process: a lock held by the test process itself would be
    // reported as HeldByThisProcess.
    const QString held = dir.filePath(QStringLiteral("held.LCK"));
    auto holder = startHolder(held);
    ASSERT_TRUE(holder);
    const TFileLockAttempt a = NetFileLockTry(held);
    EXPECT_EQ(a.lock, nullptr);
    EXPECT_EQ(a.failure, TFileLockFailure::HeldByOther);
    EXPECT_TRUE(a.message.contains(held));
    stop(*holder);
}

TEST(NetFileLock, WaitOnAMissingFolderTimesOutWithTheReason)
{
    QTemporaryDir dir;
    int sleeps = 0;
    try {
        // The callback takes the place of the real pause, so the test does not spend the time.
        // With 4 retries there are 5 attempts, and the callback also runs after the last one,
        // which gives 5 calls of 100 ms each.
        NetFileLockWait(dir.filePath(QStringLiteral("gone/x.LCK")), 4, [&](int ms) {
            EXPECT_EQ(ms, 100);
            ++sleeps;
        });
        ADD_FAILURE() << "no time-out";
    } catch (const ENetworkFileLockTimeOut &e) {
        EXPECT_STREQ(e.what(), "Timed out waiting for a lock");
        EXPECT_EQ(e.LastFailure(), TFileLockFailure::BadPath);
    }
    EXPECT_EQ(sleeps, 5); // retries + 1 attempts, each followed by a pause
}

TEST(NetFileLock, WaitMakesRetriesPlusOneAttemptsOnAHeldLock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("busy.LCK"));
    auto holder = startHolder(path);
    ASSERT_TRUE(holder);

    int attempts = 0;
    // 300 retries make 301 attempts. With real pauses of 100 ms this would take about 30 seconds.
    EXPECT_THROW(NetFileLockWait(path, 300, [&](int) { ++attempts; }), ENetworkFileLockTimeOut);
    EXPECT_EQ(attempts, 301);

    // Retries 0 with the real pause: one attempt, then the time-out after ~100 ms.
    QElapsedTimer t;
    t.start();
    try {
        NetFileLockWait(path, 0);
        ADD_FAILURE() << "no time-out";
    } catch (const ENetworkFileLockTimeOut &e) {
        EXPECT_EQ(e.LastFailure(), TFileLockFailure::HeldByOther);
    }
    // One attempt is followed by one pause of 100 ms, even though no retry comes after it. The
    // limit of 95 leaves a little room for timer rounding.
    EXPECT_GE(t.elapsed(), 95);

    // Once the holder goes, the waiter gets the lock.
    stop(*holder);
    // stop has already waited for the holder's end, so the lock is free here. 50 retries still
    // bound the wait to about 5 seconds if it is not.
    TFileLock *lock = NetFileLockWait(path, 50);
    ASSERT_NE(lock, nullptr);
    lock->Release();
}

TEST(NetFileLock, LockOfACrashedProgramIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.LCK"));
    auto holder = startHolder(path);
    ASSERT_TRUE(holder);
    EXPECT_EQ(NetFileLock(path), nullptr);
    stop(*holder); // SIGKILL: no chance to remove its file
    // The file is still there although nobody holds the lock, so the existence of a lock file
    // alone does not mean that the lock is taken.
    EXPECT_TRUE(QFile::exists(path));
    TFileLock *lock = NetFileLock(path);
    ASSERT_NE(lock, nullptr);
    lock->Release();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(NetFileLock, EndingAProgramGivesUpItsLocks)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.LCK"));
    const QString b = dir.filePath(QStringLiteral("b.LCK"));
    QProcess p;
    p.start(kWorker, {QStringLiteral("exit"), a, b});
    ASSERT_TRUE(p.waitForFinished(20000));
    // Exit code 0 and the "locked" line prove that the worker got both locks; a refused one would
    // give exit code 5. Without this, the missing files below could also mean that they were never
    // created.
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("locked"));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
}

TEST(NetFileLock, AccessDeniedIsReported)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root bypasses folder permissions";
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // Read and execute permission let the process enter the folder, but without write permission
    // it cannot create the lock file there.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const TFileLockAttempt a = NetFileLockTry(locked + QStringLiteral("/x.LCK"));
    // This is an EXPECT, so the permissions are put back below even when the check fails.
    EXPECT_EQ(a.failure, TFileLockFailure::AccessDenied);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Sixteen processes take one lock in turns, each many times; the shared log shows
// every holder's enter and leave, and no two holds may interleave.
TEST(NetFileLock, SixteenProcessesNeverOverlap)
{
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(QStringLiteral("turns.LCK"));
    const QString logPath = dir.filePath(QStringLiteral("turns.log"));
    const int processes = 16;
    const int rounds = 15;
    std::vector<std::unique_ptr<QProcess>> workers;
    // All workers are started before the first one is waited for; otherwise they would run one
    // after another and never compete for the lock. Each keeps every hold for 2000 microseconds to
    // give an overlap time to show.
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(kWorker, {QStringLiteral("turns"), lockPath, logPath, QString::number(rounds), QStringLiteral("2000")});
        ASSERT_TRUE(p->waitForStarted(10000));
        workers.push_back(std::move(p));
    }
    for (auto &p : workers) {
        // A worker gives up on a single lock after about 120 seconds and exits with code 3, so the
        // limit of 180 seconds here is longer than one such wait.
        ASSERT_TRUE(p->waitForFinished(180000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    const QList<QByteArray> lines = readFile(logPath).split('\n');
    // Replays the log: `holder` is the process now inside, or empty when there is none. This works
    // because a worker writes its "E" line after taking the lock and its "L" line before releasing
    // it, so properly separated holds give strict E/L pairs.
    QByteArray holder;
    std::map<QByteArray, int> holds;
    int enters = 0;
    for (const QByteArray &line : lines) {
        // The log ends with a line break, so split gives an empty last element.
        if (line.isEmpty())
            continue;
        // Drops the letter and the blank: "E 4711" becomes "4711".
        const QByteArray pid = line.mid(2);
        if (line.startsWith("E ")) {
            ASSERT_TRUE(holder.isEmpty()) << "process " << pid.constData() << " entered while " << holder.constData()
                                          << " held the lock";
            holder = pid;
            ++enters;
            ++holds[pid];
        } else {
            ASSERT_EQ(holder, pid) << "leave by a process that did not hold the lock";
            holder.clear();
        }
    }
    EXPECT_TRUE(holder.isEmpty());
    // 16 processes with 15 rounds each make 240 enters; a worker that stopped early would lower
    // the sum.
    EXPECT_EQ(enters, processes * rounds);
    EXPECT_EQ(int(holds.size()), processes);
    EXPECT_FALSE(QFile::exists(lockPath));
}

// Whatever another user plants at a lock's name in the shared server folder is
// refused with a clear reason and left exactly as it was: a link is never
// followed (its target keeps its content), a pipe never blocks the attempt, a
// second name of another file is not used.
TEST(NetFileLock, PlantedNamesAreRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("kelvaro.db"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the database");
    }
    const QString missing = dir.filePath(QStringLiteral("not-there"));
    // `plant` creates the obstacle at the given path and tells whether that worked; `reason` is a
    // piece of text that the refusal message must contain.
    struct Case {
        const char *name;
        const char *lockName;
        std::function<bool(const QString &)> plant;
        const char *reason;
    };
    const Case cases[] = {
        {"link to a file", "INQUIRY.lck", [&](const QString &p) { return ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()) == 0; },
         "symbolic link"},
        {"link to nothing", "KVSCHEDULER.LCK", [&](const QString &p) { return ::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(p).constData()) == 0; },
         "symbolic link"},
        {"pipe", "KVPOP3.LCK", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0666) == 0; }, "not a plain file"},
        {"hard link to a file", "KVSMTP.LCK", [&](const QString &p) { return ::link(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()) == 0; },
         "another name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString lockPath = dir.filePath(QString::fromLatin1(c.lockName));
        ASSERT_TRUE(c.plant(lockPath));
        QElapsedTimer clock;
        clock.start();
        const TFileLockAttempt a = NetFileLockTry(lockPath);
        // Opening a pipe can block until its other end is opened, so the attempt must also come
        // back quickly.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(a.lock, nullptr);
        EXPECT_EQ(a.failure, TFileLockFailure::BadPath);
        EXPECT_TRUE(a.message.contains(lockPath)) << a.message.toStdString();
        EXPECT_TRUE(a.message.contains(QString::fromLatin1(c.reason))) << a.message.toStdString();
        // Emptying the lock file through the symbolic link or the hard link would destroy this
        // content, since both lead to the same data.
        EXPECT_EQ(readFile(victim), QByteArray("the database"));
        EXPECT_FALSE(QFileInfo::exists(missing)) << "a dangling link's target was created";
        // QFileInfo::exists follows links and is false for a dangling one, so the link itself is
        // asked for first.
        EXPECT_TRUE(QFileInfo(lockPath).isSymLink() || QFileInfo::exists(lockPath)) << "the planted name was removed";
    }
}

// A lock file left by another user is locked as it stands, not emptied.
TEST(NetFileLock, AnotherUsersLeftoverIsNotCut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KVSCHEDULER.LCK"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone else's");
    }
    // From here the file belongs to a user other than the one running the test, which is what
    // spares its content. The process's own leftover is emptied when it is locked.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    TFileLock *lock = NetFileLock(path);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(readFile(path), QByteArray("someone else's"));
    lock->Release();
}
