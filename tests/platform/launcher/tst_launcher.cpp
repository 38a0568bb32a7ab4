// The launcher: programs start with an argument list that no shell reads, a
// missing program or document is an error, and the recording launcher keeps
// what would have been started.

#include <launcher/launcher.h>
#include <launcher/recordinglauncher.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace kv::launch;

namespace {

// Qt allows one application object per process and keeps references to argc and argv, so all of
// them are static. The first call creates the object and later calls return the same one,
// whichever test runs first.
QGuiApplication &app()
{
    static int argc = 1;
    static char name[] = "tst_launcher";
    static char *argv[] = {name, nullptr};
    static QGuiApplication a(argc, argv);
    return a;
}

// A started program works on its own time, so its file may appear after startProgram has returned.
// This looks every 20 ms and gives up after 20 seconds.
bool waitForFile(const QString &path)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (QFile::exists(path))
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

TEST(DesktopLauncher, StartsAProgramWithArgumentsThatNoShellReads)
{
    app();
    QTemporaryDir dir;
    // A name a shell would expand or split: it must reach the program as one argument.
    const QString target = dir.filePath(QStringLiteral("a file; $(echo no) *.txt"));
    DesktopLauncher launcher;
    const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
    ASSERT_FALSE(touch.isEmpty());
    // The test folder is also the working folder, so any stray file with a relative name would
    // land where the count below sees it. Split at the first space, the target would give one file
    // ending in "a" and another starting with "file".
    auto started = launcher.startProgram(touch, {target}, dir.path());
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    EXPECT_GT(*started, 0);
    EXPECT_TRUE(waitForFile(target));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(DesktopLauncher, MissingProgramsDocumentsAndBadAddressesAreErrors)
{
    app();
    DesktopLauncher launcher;
    auto program = launcher.startProgram(QStringLiteral("/nonexistent/KvNoSuchProgram"), {}, {});
    ASSERT_FALSE(program.ok());
    EXPECT_TRUE(program.error().contains(QLatin1String("KvNoSuchProgram")));
    // A name made only of spaces counts as no program.
    EXPECT_FALSE(launcher.startProgram(QStringLiteral("  "), {}, {}).ok());
    auto document = launcher.openDocument(QStringLiteral("/nonexistent/report.pdf"));
    ASSERT_FALSE(document.ok());
    EXPECT_TRUE(document.error().contains(QLatin1String("report.pdf")));
    // This text parses as a relative URL without a scheme, so nothing says how to open it.
    EXPECT_FALSE(launcher.openUrl(QUrl(QStringLiteral("no address"))).ok());
}

TEST(RecordingLauncher, KeepsWhatWouldHaveStartedAndFailsOnRequest)
{
    RecordingLauncher launcher;
    ASSERT_TRUE(launcher.startProgram(QStringLiteral("KvConfig"), {QStringLiteral("/ticket"), QStringLiteral("x y")}, QStringLiteral("/srv")).ok());
    ASSERT_TRUE(launcher.openUrl(QUrl(QStringLiteral("https://example.org/help"))).ok());
    // The failure is used up by one call: the same document is refused first and accepted straight
    // after.
    launcher.failNext(QStringLiteral("denied"));
    auto failed = launcher.openDocument(QStringLiteral("/tmp/a.pdf"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("denied"));
    ASSERT_TRUE(launcher.openDocument(QStringLiteral("/tmp/a.pdf")).ok());
    // Four calls were made but three are kept, because the refused one leaves no record; index 2
    // is therefore the second openDocument.
    ASSERT_EQ(launcher.records().size(), 3);
    EXPECT_EQ(launcher.records().at(0).arguments, (QStringList{QStringLiteral("/ticket"), QStringLiteral("x y")}));
    EXPECT_EQ(launcher.records().at(0).workingFolder, QStringLiteral("/srv"));
    EXPECT_EQ(launcher.records().at(1).kind, LaunchRecord::Kind::Url);
    EXPECT_EQ(launcher.records().at(2).target, QStringLiteral("/tmp/a.pdf"));
}
