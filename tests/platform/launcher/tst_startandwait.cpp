/*
 * Runs real /bin/sh commands through the two start-and-wait functions and checks what comes back:
 * an exit code, captured output, a crash flag or an error. Both tests repeat their cases for
 * KeepPainting and Blocking, so the two modes are held to the same results. A result is asserted
 * with ok() before it is dereferenced, because a failed ASSERT leaves the test at once. A child
 * that ran and ended badly still counts as ok; the error side stands for one that did not start or
 * overran its limit.
 */
#include <launcher/startandwait.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::launch::startAndWait;
using kv::launch::WaitMode;

// Both ways of waiting give the program's exit code, run it in the folder
// asked for, and tell a program that cannot start by the system's reason.
TEST(StartAndWait, GivesTheExitCodeOrWhyTheProgramDidNotStart)
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these locals
    // are declared before app and are destroyed after it.
    int argc = 1;
    char name[] = "tst_startandwait";
    char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTemporaryDir dir;
    // pwd -P prints the path with symbolic links resolved, so the expected folder must be
    // canonical too, or the comparison fails where the temporary folder lies behind a link.
    const QString folder = QDir(dir.path()).canonicalPath();
    for (const WaitMode mode : {WaitMode::KeepPainting, WaitMode::Blocking}) {
        SCOPED_TRACE(int(mode));
        auto three = startAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, {}, mode);
        ASSERT_TRUE(three.ok()) << three.error().toStdString();
        EXPECT_EQ(*three, 3);

        // With sh -c the first argument after the script becomes $0 and the next one $1, so "sh"
        // only fills the first place and the folder arrives as $1.
        auto here = startAndWait(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QStringLiteral("test \"$(pwd -P)\" = \"$1\""), QStringLiteral("sh"), folder},
                                 folder, mode);
        ASSERT_TRUE(here.ok()) << here.error().toStdString();
        EXPECT_EQ(*here, 0);

        auto missing = startAndWait(dir.filePath(QStringLiteral("no-such-program")), {}, {}, mode);
        ASSERT_FALSE(missing.ok());
        EXPECT_TRUE(missing.failedWith(kv::ErrorKind::Failed));
        EXPECT_FALSE(missing.error().isEmpty());
    }
}

// The fuller wait: the program's output when asked for, a crash told from an
// exit code, and a time limit that kills a program that runs on.
TEST(StartAndWait, CapturesOutputTellsCrashesAndKeepsTheTimeLimit)
{
    int argc = 1;
    char name[] = "tst_startandwait";
    char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    using kv::launch::Output;
    using kv::launch::startAndWaitFor;
    using kv::launch::WaitOptions;
    const QString sh = QStringLiteral("/bin/sh");
    for (const WaitMode mode : {WaitMode::KeepPainting, WaitMode::Blocking}) {
        SCOPED_TRACE(int(mode));
        WaitOptions captured;
        captured.mode = mode;
        captured.output = Output::Captured;
        // The line sent to stderr must not show up in the output, and exit code 4 still leaves the
        // result ok.
        auto printed = startAndWaitFor(sh, {QStringLiteral("-c"), QStringLiteral("echo text/pdf; echo noise >&2; exit 4")},
                                       captured);
        ASSERT_TRUE(printed.ok()) << printed.error().toStdString();
        EXPECT_EQ(printed->output, QByteArray("text/pdf\n"));
        EXPECT_EQ(printed->exitCode, 4);
        EXPECT_FALSE(printed->crashed);

        WaitOptions discarded;
        discarded.mode = mode;
        auto quiet = startAndWaitFor(sh, {QStringLiteral("-c"), QStringLiteral("echo text")}, discarded);
        ASSERT_TRUE(quiet.ok()) << quiet.error().toStdString();
        EXPECT_TRUE(quiet->output.isEmpty());

        // $$ is the shell's own process id, so the shell kills itself with a signal it cannot
        // catch and ends without an exit code.
        auto killed = startAndWaitFor(sh, {QStringLiteral("-c"), QStringLiteral("kill -KILL $$")}, discarded);
        ASSERT_TRUE(killed.ok()) << killed.error().toStdString();
        EXPECT_TRUE(killed->crashed);

        WaitOptions limited;
        limited.mode = mode;
        limited.timeoutMs = 200;
        QElapsedTimer clock;
        clock.start();
        // exec replaces the shell with sleep, so the process killed at the limit is the sleep
        // itself and no child is left running for 30 seconds.
        auto endless = startAndWaitFor(sh, {QStringLiteral("-c"), QStringLiteral("exec sleep 30")}, limited);
        ASSERT_FALSE(endless.ok());
        EXPECT_TRUE(endless.failedWith(kv::ErrorKind::Failed));
        // The bound is far above the 200 ms limit, to allow for a slow machine, yet below the 30 s
        // sleep, so waiting the program out would fail here.
        EXPECT_LT(clock.elapsed(), 20000); // killed at the limit, not waited for

        // A limit that is not reached must not turn a normal exit into an error.
        limited.timeoutMs = 20000;
        auto quick = startAndWaitFor(sh, {QStringLiteral("-c"), QStringLiteral("exit 0")}, limited);
        ASSERT_TRUE(quick.ok()) << quick.error().toStdString();
        EXPECT_EQ(quick->exitCode, 0);
    }
}
