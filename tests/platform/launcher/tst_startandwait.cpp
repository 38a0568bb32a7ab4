#include <launcher/startandwait.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::launch::startAndWait;
using kv::launch::WaitMode;

// Both ways of waiting give the program's exit code, run it in the folder
// asked for, and tell a program that cannot start by the system's reason.
TEST(StartAndWait, GivesTheExitCodeOrWhyTheProgramDidNotStart)
{
    int argc = 1;
    char name[] = "tst_startandwait";
    char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    for (const WaitMode mode : {WaitMode::KeepPainting, WaitMode::Blocking}) {
        SCOPED_TRACE(int(mode));
        auto three = startAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, {}, mode);
        ASSERT_TRUE(three.ok()) << three.error().toStdString();
        EXPECT_EQ(*three, 3);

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
