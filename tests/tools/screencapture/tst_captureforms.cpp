// The capture tool's windows on the offscreen platform: a drag on the canvas
// stores the marked cut-out, Cancel stores nothing, Escape hides the canvas.
#include "capturefixture.h"

#include <screencapture/aboutform.h>
#include <screencapture/addscreendlg.h>
#include <screencapture/captureform.h>

#include <capturefile/capturefile.h>
#include <toolsfixture.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

using namespace kv::screencapture;
using kv::capture::CaptureFile;

namespace {

// A class of its own gives these tests their own suite name, so they can be instantiated with
// other engines than the tool's tests.
class CaptureFormsTest : public kvtest::capture::CaptureToolTest {};

// Expected cut-outs come from a fresh call, so equal arguments must give equal pixels.
QImage screenPicture() { return kvtest::testPicture(QSize(320, 200), QColor(200, 210, 220)); }

} // namespace

TEST_P(CaptureFormsTest, ADragStoresTheMarkedCutOut)
{
    openInquiry(QStringLiteral("1-0012"));
    auto tool = makeTool();
    TfrmAbout about(*tool);
    about.grabScreen = [] { return screenPicture(); };
    QImage offered;
    // Builds the real dialog but never runs it modally, so the test can type into it and return
    // its comment directly.
    about.askComment = [&](const QImage &cut) -> std::optional<QString> {
        offered = cut;
        TAddScreenDlg dialog(cut);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Screen Captured"));
        // The prompt text is selected, so the first key typed replaces it and the comment is
        // exactly "login fails".
        EXPECT_EQ(dialog.commentBox()->textCursor().selectedText(), QStringLiteral("Enter screen shot comment"));
        kvtest::writeGallery(&dialog, QStringLiteral("KvScreenCapture"), QStringLiteral("TAddScreenDlg"));
        QTest::keyClicks(dialog.commentBox(), QStringLiteral("login fails"));
        return dialog.comment();
    };
    about.show();
    kvtest::writeGallery(&about, QStringLiteral("KvScreenCapture"), QStringLiteral("TfrmAbout"));

    about.ScreenCapture1Click();
    TForm1 *canvas = about.canvas();
    ASSERT_TRUE(canvas->isVisible());
    EXPECT_TRUE(about.sessionTimer()->isActive());
    // From the lower right to the upper left.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(80, 70));
    QTest::mouseMove(canvas, QPoint(50, 50));
    QTest::mouseMove(canvas, QPoint(20, 30));
    kvtest::writeGallery(canvas, QStringLiteral("KvScreenCapture"), QStringLiteral("TForm1"));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));

    // Dragging from (80,70) to (20,30) marks left 20, top 30, width 80 - 20 = 60 and height 70 -
    // 30 = 40.
    EXPECT_EQ(offered, screenPicture().copy(20, 30, 60, 40));
    EXPECT_FALSE(canvas->isVisible());
    auto file = CaptureFile::open(tool->sessionFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(*(*file)->comment(1), QStringLiteral("login fails"));
    const QImage stored = QImage::fromData(*(*file)->bitmap(1), "BMP");
    // QImage equality also compares the pixel format, and the BMP reader may pick another one,
    // hence the conversion.
    EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), screenPicture().copy(20, 30, 60, 40));
    ASSERT_TRUE((*file)->close());
    EXPECT_EQ(inquiryWindow->received().size(), 1);
}

TEST_P(CaptureFormsTest, CancelAndEscapeStoreNothing)
{
    openInquiry(QStringLiteral("1-0012"));
    auto tool = makeTool();
    TfrmAbout about(*tool);
    about.grabScreen = [] { return screenPicture(); };
    // nullopt stands for Cancel, which differs from an accepted but empty comment.
    about.askComment = [](const QImage &) { return std::nullopt; };
    about.btnCaptureClick();
    TForm1 *canvas = about.canvas();
    ASSERT_TRUE(canvas->isVisible());
    EXPECT_TRUE(about.isVisible()) << "started by the button, the window comes back at once";
    // The drag marks a real area, so it is the cancelled comment that is tested here and not an
    // empty selection.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FALSE(canvas->isVisible());

    // The second capture shows the same canvas object again, so the pointer taken above still
    // serves.
    about.ScreenCapture1Click();
    ASSERT_TRUE(canvas->isVisible());
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_FALSE(canvas->isVisible());

    EXPECT_EQ(linkRowCount(), 0);
    EXPECT_TRUE(inquiryWindow->received().isEmpty());
    auto file = CaptureFile::open(tool->sessionFile());
    ASSERT_TRUE(file);
    // Starting a capture already creates the session file, but it has no directory of captures
    // until something is saved.
    EXPECT_FALSE((*file)->hasDir());
    ASSERT_TRUE((*file)->close());
    // Noted while the session still runs, because the file is looked up after the session has
    // ended.
    const QString path = tool->sessionFile();
    about.tmrSessionTimer(); // same inquiry: the session runs on
    EXPECT_TRUE(about.sessionTimer()->isActive());
    openInquiry(QString());
    // The timer's handler is called directly, so the test need not wait for an interval. With the
    // inquiry closed it ends the session, stops the timer and removes the file that never got a
    // capture.
    about.tmrSessionTimer();
    EXPECT_FALSE(about.sessionTimer()->isActive());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(CaptureFormsTest, WithoutAnOpenInquiryTheCanvasStaysHidden)
{
    openInquiry(QString());
    auto tool = makeTool();
    TfrmAbout about(*tool);
    about.grabScreen = [] { return screenPicture(); };
    about.ScreenCapture1Click();
    // The refusal comes before the canvas is shown, and the user learns the reason from the
    // prompt.
    EXPECT_FALSE(about.canvas()->isVisible());
    EXPECT_EQ(kvtest::lastText(prompter), QStringLiteral("You must have an inquiry open before linking screen captures."));
    EXPECT_FALSE(about.hotKeyRegistered()) << "no global hot key on the offscreen platform";
}

// SQLite alone, so the window tests need no PostgreSQL server; the tool's own tests cover both
// engines.
INSTANTIATE_TEST_SUITE_P(Engines, CaptureFormsTest, ::testing::Values(kvtest::Engine::SQLite),
                         kvtest::EngineParamName());
