// The viewer's window on the offscreen platform: its buttons follow the rules,
// its views switch, the caption dialog edits and the missing argument is told.
#include <screenview/captioneditdlg.h>
#include <screenview/screenviewform.h>

#include <capturefile/capturefile.h>
#include <registry/iniregistry.h>
#include <prompter/scriptedprompter.h>
#include <toolsfixture.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::screenview;
using kv::capture::CaptureFile;

namespace {

// Fills the file with larger pictures than the viewer tests use, each with a two-line comment, so
// that line breaks can be followed into the dialog. The red part of the colour is 30 * n, which
// stays within 255 up to a count of 8.
QString makeFile(const QString &folder, int count)
{
    const QString path = folder + QStringLiteral("/1-0007-1.ksc");
    auto file = CaptureFile::open(path, CaptureFile::Mode::OpenOrCreate);
    EXPECT_TRUE(file);
    for (int n = 1; n <= count; ++n)
        EXPECT_TRUE((*file)->addCapture(kv::capture::bitmapFile(kvtest::testPicture(QSize(640, 400), QColor(30 * n, 120, 180))),
                                        QStringLiteral("Error dialog after saving, try %1\nSecond line").arg(n)));
    EXPECT_TRUE((*file)->close());
    return path;
}

// The name must be one the form has, since the action is used without a check.
bool enabled(TForm1 &form, const char *name) { return form.action(QString::fromLatin1(name))->isEnabled(); }

} // namespace

TEST(ScreenViewForm, ButtonsFollowThePosition)
{
    kvtest::ensureApplication();
    QTemporaryDir dir;
    kv::prompt::ScriptedPrompter prompter;
    TForm1 form(makeFile(dir.path(), 3), prompter);
    form.show();
    // The test calls FormShow itself, so the title and the buttons are set before the checks
    // below.
    form.FormShow();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quenlix Kelvaro Screen Capture Viewer (Image 1 of 3)"));
    EXPECT_FALSE(enabled(form, "First1"));
    EXPECT_FALSE(enabled(form, "Previous1"));
    EXPECT_TRUE(enabled(form, "Next1"));
    EXPECT_TRUE(enabled(form, "Last1"));
    EXPECT_TRUE(enabled(form, "Edit1"));
    EXPECT_TRUE(enabled(form, "Delete1"));
    EXPECT_TRUE(form.findChild<QPlainTextEdit *>(QStringLiteral("memComment"))->isReadOnly());
    kvtest::writeGallery(&form, QStringLiteral("KvScreenView"), QStringLiteral("TForm1"));

    form.action(QStringLiteral("Last1"))->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quenlix Kelvaro Screen Capture Viewer (Image 3 of 3)"));
    EXPECT_FALSE(enabled(form, "Next1"));
    EXPECT_FALSE(enabled(form, "Last1"));
    EXPECT_TRUE(enabled(form, "First1"));

    EXPECT_FALSE(form.fitToScreen());
    form.action(QStringLiteral("FitToScreen1"))->trigger();
    EXPECT_TRUE(form.fitToScreen());
    form.action(QStringLiteral("Normal1"))->trigger();
    EXPECT_FALSE(form.fitToScreen());

    // Every deletion asks, so each trigger needs its own Yes. The form stands on 3 of 3: the first
    // deletion removes 3 and goes back to capture 1, the second removes 1. Capture 2 is left as
    // image 1 of 1.
    prompter.answer(kv::prompt::Answer::Yes);
    form.action(QStringLiteral("Delete1"))->trigger();
    prompter.answer(kv::prompt::Answer::Yes);
    form.action(QStringLiteral("Delete1"))->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quenlix Kelvaro Screen Capture Viewer (Image 1 of 1)"));
    EXPECT_FALSE(enabled(form, "Delete1")) << "the last capture stays";
}

TEST(ScreenViewForm, TheCaptionDialogEditsTheComment)
{
    kvtest::ensureApplication();
    QTemporaryDir dir;
    kv::prompt::ScriptedPrompter prompter;
    const QString path = makeFile(dir.path(), 1);
    TForm1 form(path, prompter);
    form.FormShow();
    QString offered;
    // The asker takes the place of running the dialog modally. It gets the current comment and
    // returns the new one, or no value for a cancel. It runs inside trigger(), so `offered` is
    // filled by the time that returns.
    form.setCaptionAsker([&](const QString &current) -> std::optional<QString> {
        offered = current;
        // The real dialog, driven as a user would.
        TCaptionEditDlg dialog(current, &form);
        kvtest::writeGallery(&dialog, QStringLiteral("KvScreenView"), QStringLiteral("TCaptionEditDlg"));
        // With the old text selected, the first key replaces it; otherwise the typed text would be
        // added to the old comment.
        dialog.editor()->selectAll();
        QTest::keyClicks(dialog.editor(), QStringLiteral("typed comment"));
        return dialog.text();
    });
    form.action(QStringLiteral("Edit1"))->trigger();
    EXPECT_EQ(offered, QStringLiteral("Error dialog after saving, try 1\nSecond line"));
    EXPECT_EQ(form.findChild<QPlainTextEdit *>(QStringLiteral("memComment"))->toPlainText(), QStringLiteral("typed comment"));

    // A cancelled dialog must leave the comment alone. The file is then opened afresh, so the
    // check is on what was stored and not on what the window shows.
    form.setCaptionAsker([](const QString &) { return std::nullopt; });
    form.action(QStringLiteral("Edit1"))->trigger();
    auto file = CaptureFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(*(*file)->comment(1), QStringLiteral("typed comment"));
}

TEST(ScreenViewForm, WithoutAnArgumentTheViewerSaysSoAndCloses)
{
    kvtest::ensureApplication();
    kv::prompt::ScriptedPrompter prompter;
    // An empty path stands for a program started without an argument.
    TForm1 form(QString(), prompter);
    form.show();
    form.FormShow();
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().first().text, QStringLiteral("Missing parameter.  Unable to launch viewer."));
    // Running the event loop for a moment lets the form close after FormShow has returned.
    QTest::qWait(20);
    EXPECT_FALSE(form.isVisible());
}

TEST(ScreenViewForm, ThePlacementIsKeptPerUser)
{
    kvtest::ensureApplication();
    QTemporaryDir dir;
    kv::registry::IniRegistry store(dir.filePath(QStringLiteral("user.ini")));
    kv::prompt::ScriptedPrompter prompter;
    {
        // The first form is closed and destroyed before the store is read. The store has to be set
        // before close(), which is when the placement is written.
        TForm1 form(makeFile(dir.path(), 1), prompter);
        form.setPlacementStore(&store);
        form.show();
        form.setGeometry(40, 50, 640, 480);
        form.close();
    }
    EXPECT_EQ(store.readInteger(QStringLiteral("\\Software\\Orvanel\\QNKV4\\KvScreenView\\Settings"), QStringLiteral("Width")), 640);
    // The path is put together by hand because another makeFile would add a second capture to the
    // same file. The form is never shown, so its size can only come from restorePlacement().
    TForm1 again(dir.filePath(QStringLiteral("1-0007-1.ksc")), prompter);
    again.setPlacementStore(&store);
    again.restorePlacement();
    EXPECT_EQ(again.size(), QSize(640, 480));
}
