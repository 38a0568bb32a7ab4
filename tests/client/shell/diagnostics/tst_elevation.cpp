/*
 * Runs PrivilegedCopyFile on real files in temporary directories, first one call at a time, then
 * with eight threads racing for one destination. In the sequential test each step depends on the
 * files left by the step before. The threaded test repeats its race for twenty rounds under new
 * file names and looks for leftover temporaries at the end.
 */
#include <diagnostics/elevationutils.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace kv::elevation;

TEST(Elevation, PrivilegedCopyIsAPlainCopyWithReasons)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("KvConfig.udl"));
    const QString dest = dir.filePath(QStringLiteral("copy.udl"));
    {
        // The inner scope closes the file, so its bytes are on disk before the copy reads them.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("link");
    }
    // This failure must leave dest absent, or the IfExists::Fail copy below would be refused.
    EXPECT_FALSE(PrivilegedCopyFile(dir.filePath(QStringLiteral("missing")), dest, IfExists::Overwrite).ok());
    ASSERT_TRUE(PrivilegedCopyFile(source, dest, IfExists::Fail).ok());
    auto again = PrivilegedCopyFile(source, dest, IfExists::Fail);
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.error().contains(QStringLiteral("exists")));
    EXPECT_TRUE(PrivilegedCopyFile(source, dest, IfExists::Overwrite).ok());

    // Not even root can create a directory under /proc, so this fails for whichever user runs the
    // tests.
    auto nowhere = PrivilegedCopyFile(source, QStringLiteral("/proc/kv-no-such/x"), IfExists::Overwrite);
    ASSERT_FALSE(nowhere.ok());
    EXPECT_TRUE(nowhere.error().contains(QStringLiteral("/proc/kv-no-such/x")));
    EXPECT_EQ(IsElevated(), geteuid() == 0);
}

TEST(Elevation, CopiesThatMustNotReplaceRaceToOneWinner)
{
    // Several copies to one new name at the same moment: exactly one makes
    // the file, whole, and every other one reports that it exists.
    QTemporaryDir dir;
    constexpr int kCopies = 8;
    for (int round = 0; round < 20; ++round) {
        const QString dest = dir.filePath(QStringLiteral("target%1.udl").arg(round));
        std::vector<QString> sources;
        for (int i = 0; i < kCopies; ++i) {
            sources.push_back(dir.filePath(QStringLiteral("source%1-%2.udl").arg(round).arg(i)));
            QFile f(sources.back());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, char('a' + i)));
        }
        std::atomic<int> wins{0};
        // Holds the early threads back until all are started, so that the copies overlap.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kCopies; ++i)
            threads.emplace_back([&, i] {
                while (!go.load())
                    std::this_thread::yield();
                auto copied = PrivilegedCopyFile(sources[size_t(i)], dest, IfExists::Fail);
                if (copied.ok())
                    ++wins;
                else
                    EXPECT_TRUE(copied.error().contains(QStringLiteral("exists"))) << copied.error().toStdString();
            });
        go = true;
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(wins.load(), 1);
        QFile made(dest);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        const QByteArray bytes = made.readAll();
        ASSERT_EQ(bytes.size(), 4096);
        // Every source repeats a single letter, so bytes mixed from two sources would give a lower
        // count.
        EXPECT_EQ(bytes.count(bytes.at(0)), 4096);
    }
    // No temporary files are left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".kvcopy-*")}, QDir::Files | QDir::Hidden).isEmpty());
}
