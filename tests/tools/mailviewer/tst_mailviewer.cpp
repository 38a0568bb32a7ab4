// KvMailViewer: the first argument names the message; a path with blanks
// must arrive as one argument; a missing file is reported.
#include <mailviewer/mailviewerprogram.h>
#include <mailviewer/splashform.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::mailviewer;

namespace {
// Creates the QApplication on the first call, unless the process already has one, and returns that
// same instance on later calls, since Qt allows just one at a time. It is left undeleted at exit.
QApplication &app()
{
    // QApplication keeps references to argc and argv, so they are static in order to live as long
    // as it does.
    static int argc = 1;
    static char name[] = "tst_mailviewer";
    static char *argv[] = {name, nullptr};
    static QApplication *a = qApp ? nullptr : new QApplication(argc, argv);
    (void)a;
    return *qobject_cast<QApplication *>(QCoreApplication::instance());
}
} // namespace

TEST(MailViewer, ArgumentsTable)
{
    app();
    QTemporaryDir dir;
    const QString withBlanks = dir.filePath(QStringLiteral("saved mail.kve"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KV_MAILVIEW_DATA "/alternative.kve"), withBlanks));
    struct Row { const char *name; QStringList args; int code; bool reported; };
    // The third row splits ".../saved mail.kve" into ".../saved" and "mail.kve". The first part
    // names no file, so the run must end with code 1 and a prompt.
    const Row rows[] = {
        {"path with blanks as one argument", {withBlanks}, 0, false},
        {"second argument ignored", {withBlanks, QStringLiteral("/nonexistent")}, 0, false},
        {"unquoted path cut at its first blank", withBlanks.split(QLatin1Char(' ')), 1, true},
        {"no argument", {}, 1, true},
        {"a folder is not a message", {dir.path()}, 1, true},
    };
    for (const Row &r : rows) {
        kv::launch::RecordingLauncher launcher;
        kv::prompt::ScriptedPrompter prompter;
        EXPECT_EQ(runMailViewer(r.args, launcher, prompter, false), r.code) << r.name;
        EXPECT_EQ(!prompter.prompts().isEmpty(), r.reported) << r.name;
        // value(0) gives an empty prompt when the list is empty, so a missing report fails the
        // comparison instead of reading past the end.
        if (r.reported)
            EXPECT_EQ(prompter.prompts().value(0).text, missingMessageText()) << r.name;
    }
}

TEST(MailViewer, SplashIsBorderlessAndOnTop)
{
    app();
    TForm1 splash;
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
}
