// The viewer's rules over real capture files: paging, buttons, caption,
// comment edits and deletes, and a file held by another program.
#include <screenview/screenviewer.h>

#include <capturefile/capturefile.h>
#include <prompter/scriptedprompter.h>
#include <toolsfixture.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::screenview;
using kv::capture::CaptureFile;

namespace {

// A capture file with captures 1..count, capture n being n+10 pixels wide,
// then `deleted` removed as the viewer removes them.
QString makeFile(const QString &folder, int count, const QList<int> &deleted = {})
{
    // The name is fixed, so a second call in the same folder would open the existing file and add
    // to it. Each test gets its own temporary folder and calls this once.
    const QString path = folder + QStringLiteral("/1-0012-1.ksc");
    auto file = CaptureFile::open(path, CaptureFile::Mode::OpenOrCreate);
    EXPECT_TRUE(file);
    // The width ties a picture to its number: capture 3 is 13 pixels wide, so a test can tell from
    // the picture alone which capture was loaded.
    for (int n = 1; n <= count; ++n)
        EXPECT_TRUE((*file)->addCapture(kv::capture::bitmapFile(kvtest::testPicture(QSize(n + 10, 8), Qt::gray)),
                                        QStringLiteral("capture %1").arg(n)));
    // The listing is read after all captures are added, then cut down together with the streams.
    // With count 4 and deleted {2} the list becomes 1, 3, 4, so a capture's number no longer
    // equals its position plus one.
    QStringList lines = *(*file)->dirLines();
    for (int n : deleted) {
        lines.removeAll(QString::number(n));
        EXPECT_TRUE((*file)->removeStreams(n));
    }
    EXPECT_TRUE((*file)->writeDir(lines));
    // The file must be closed before the path is handed out, because a viewer is refused a file
    // that someone else has open.
    EXPECT_TRUE((*file)->close());
    return path;
}

// GoogleTest builds a new fixture for each test, so no capture file or scripted answer carries
// over. The prompter stands in for the user: an answer has to be queued before the call that asks.
class ScreenViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
    }
    QTemporaryDir m_dir;
    kv::prompt::ScriptedPrompter m_prompter;
};

} // namespace

TEST_F(ScreenViewerTest, ListedCapturesArePagedWithTheirButtons)
{
    // The list is 1, 3, 4. The caption therefore counts three entries, while currentNumber gives
    // the number of the capture and not its place in the list.
    ScreenViewer viewer(makeFile(m_dir.path(), 4, {2}), m_prompter);
    ASSERT_TRUE(viewer.open());
    EXPECT_EQ(viewer.currentNumber(), 1);
    EXPECT_EQ(viewer.picture().width(), 11);
    EXPECT_EQ(viewer.comment(), QStringLiteral("capture 1"));
    EXPECT_EQ(viewer.caption(), QStringLiteral("Quenlix Kelvaro Screen Capture Viewer (Image 1 of 3)"));

    // One move and the state expected after it. The steps share one viewer and run in order, each
    // starting where the one before it stopped, so they can't be reordered on their own.
    struct Step {
        const char *name;
        std::function<kv::Result<void>()> action;
        int number;
        bool first, previous, next, last;
    };
    const Step steps[] = {
        {"at start", [] { return kv::Result<void>(); }, 1, false, false, true, true},
        {"next", [&] { return viewer.next(); }, 3, true, true, true, true},
        {"last", [&] { return viewer.last(); }, 4, true, true, false, false},
        {"previous", [&] { return viewer.previous(); }, 3, true, true, true, true},
        {"first", [&] { return viewer.open(); }, 1, false, false, true, true},
    };
    // Next from capture 1 must land on 3, skipping the deleted 2. The step back to the start calls
    // open() again, which shows the first entry whatever was shown before.
    for (const Step &s : steps) {
        ASSERT_TRUE(s.action()) << s.name;
        EXPECT_EQ(viewer.currentNumber(), s.number) << s.name;
        EXPECT_EQ(viewer.picture().width(), s.number + 10) << s.name;
        const ButtonStates b = viewer.buttons();
        EXPECT_EQ(b.first, s.first) << s.name;
        EXPECT_EQ(b.previous, s.previous) << s.name;
        EXPECT_EQ(b.next, s.next) << s.name;
        EXPECT_EQ(b.last, s.last) << s.name;
        EXPECT_TRUE(b.edit) << s.name;
        EXPECT_TRUE(b.remove) << s.name;
    }
}

TEST_F(ScreenViewerTest, TheLastCaptureOfAFileCannotBeDeleted)
{
    ScreenViewer viewer(makeFile(m_dir.path(), 1), m_prompter);
    ASSERT_TRUE(viewer.open());
    // A single entry is both first and last, so there is nowhere to move. Removal is barred as
    // well, while its comment can still be edited.
    const ButtonStates b = viewer.buttons();
    EXPECT_FALSE(b.remove);
    EXPECT_TRUE(b.edit);
    EXPECT_FALSE(b.next);
    EXPECT_FALSE(b.first);
}

TEST_F(ScreenViewerTest, DeletingKeepsTheCounterAndShowsTheFirstCapture)
{
    const QString path = makeFile(m_dir.path(), 4, {2});
    ScreenViewer viewer(path, m_prompter);
    ASSERT_TRUE(viewer.open());
    ASSERT_TRUE(viewer.next());
    ASSERT_EQ(viewer.currentNumber(), 3);
    m_prompter.answer(kv::prompt::Answer::Yes);
    ASSERT_TRUE(viewer.deleteCurrent());
    EXPECT_EQ(kvtest::lastText(m_prompter), QStringLiteral("Are you sure you wish to delete the current screenshot?\r\n"
                                                    "This operation can not be undone."));
    // Deleting 3 from 1, 3, 4 goes back to the first entry and not to the neighbour 4.
    EXPECT_EQ(viewer.currentNumber(), 1);
    EXPECT_EQ(viewer.list(), QStringList({QStringLiteral("1"), QStringLiteral("4")}));

    // The file is read back by a reader that shares no code with CaptureFile. Both streams of
    // capture 3 must be gone, not just its line in the dir stream.
    const auto streams = kvtest::olefileStreams(path);
    EXPECT_FALSE(streams.contains(QStringLiteral("bitmap3")));
    EXPECT_FALSE(streams.contains(QStringLiteral("descr3")));
    EXPECT_EQ(streams.value(QStringLiteral("dir")), kvtest::streamDigest("1\r\n4\r\n"));
    auto file = CaptureFile::open(path);
    ASSERT_TRUE(file);
    // The counter isn't the number of entries: two captures are left, but the last number given
    // out is still 4.
    EXPECT_EQ((*file)->lastNumber(), 4);
}

TEST_F(ScreenViewerTest, NoToADeleteLeavesEverything)
{
    const QString path = makeFile(m_dir.path(), 2);
    ScreenViewer viewer(path, m_prompter);
    ASSERT_TRUE(viewer.open());
    m_prompter.answer(kv::prompt::Answer::No);
    // Declining is an ordinary outcome, so the result is a success even though nothing was
    // deleted.
    ASSERT_TRUE(viewer.deleteCurrent());
    EXPECT_EQ(viewer.list().size(), 2);
    EXPECT_EQ(kvtest::olefileStreams(path).value(QStringLiteral("dir")), kvtest::streamDigest("1\r\n2\r\n"));
}

TEST_F(ScreenViewerTest, ACaptureDeletedMeanwhileIsFoundByItsNumber)
{
    // Another viewer removed capture 1 after this one read the list: the
    // current entry (capture 2) has moved to position 0.
    const QString path = makeFile(m_dir.path(), 3);
    ScreenViewer viewer(path, m_prompter);
    ASSERT_TRUE(viewer.open());
    ASSERT_TRUE(viewer.next());
    ASSERT_EQ(viewer.currentNumber(), 2);
    {
        // This second open succeeds while the viewer is alive, so the viewer doesn't keep the file
        // open between its operations. Its own list still reads 1, 2, 3 with position 1 current.
        auto file = CaptureFile::open(path);
        ASSERT_TRUE(file);
        ASSERT_TRUE((*file)->removeStreams(1));
        ASSERT_TRUE((*file)->writeDir({QStringLiteral("2"), QStringLiteral("3")}));
        ASSERT_TRUE((*file)->close());
    }
    m_prompter.answer(kv::prompt::Answer::Yes);
    // In the changed list 2, 3 the old position 1 belongs to capture 3. Deleting by position would
    // remove the wrong one; deleting by number removes 2 and leaves 3.
    ASSERT_TRUE(viewer.deleteCurrent());
    EXPECT_EQ(viewer.list(), QStringList({QStringLiteral("3")}));
}

TEST_F(ScreenViewerTest, AnEditedCommentIsStoredWithCrLf)
{
    const QString path = makeFile(m_dir.path(), 2);
    ScreenViewer viewer(path, m_prompter);
    ASSERT_TRUE(viewer.open());
    ASSERT_TRUE(viewer.next());
    // Line breaks are converted both ways: the stream gets CR LF after every line, the last
    // included, and comment() gives back plain LF without a final break.
    ASSERT_TRUE(viewer.editComment(QStringLiteral("new first\nnew second")));
    EXPECT_EQ(viewer.comment(), QStringLiteral("new first\nnew second"));
    const auto streams = kvtest::olefileStreams(path);
    EXPECT_EQ(streams.value(QStringLiteral("descr2")), kvtest::streamDigest("new first\r\nnew second\r\n"));
    // The other capture's comment must not change when its neighbour is edited.
    EXPECT_EQ(streams.value(QStringLiteral("descr1")), kvtest::streamDigest("capture 1\r\n"));
}

TEST_F(ScreenViewerTest, AFileWithAnEmptyListShowsNothing)
{
    const QString path = makeFile(m_dir.path(), 0);
    ScreenViewer viewer(path, m_prompter);
    ASSERT_TRUE(viewer.open());
    // An empty list is no error: open() succeeds and position -1 marks that no capture is current.
    EXPECT_EQ(viewer.position(), -1);
    EXPECT_TRUE(viewer.picture().isNull());
    EXPECT_EQ(viewer.caption(), QStringLiteral("Quenlix Kelvaro Screen Capture Viewer (Image 0 of 0)"));
    const ButtonStates b = viewer.buttons();
    EXPECT_FALSE(b.first || b.previous || b.next || b.last || b.edit || b.remove);
}

TEST_F(ScreenViewerTest, AFileHeldByTheCaptureToolLeavesTheViewAsItWas)
{
    const QString path = makeFile(m_dir.path(), 3);
    ScreenViewer viewer(path, m_prompter);
    ASSERT_TRUE(viewer.open());
    // The holder keeps the file open until its close() below, so each viewer operation in between
    // fails.
    auto holder = CaptureFile::open(path);
    ASSERT_TRUE(holder);
    const auto moved = viewer.next();
    ASSERT_FALSE(moved);
    EXPECT_TRUE(moved.error().contains(QStringLiteral("opened by another"))) << moved.error().toStdString();
    // A failed move must not advance the position first, or number and picture would no longer
    // belong together.
    EXPECT_EQ(viewer.currentNumber(), 1);
    EXPECT_FALSE(viewer.editComment(QStringLiteral("x")));
    EXPECT_EQ(viewer.comment(), QStringLiteral("capture 1"));
    ASSERT_TRUE((*holder)->close());
    // The viewer recovers by itself once the file is free; it needs no new open().
    EXPECT_TRUE(viewer.next());
    EXPECT_EQ(viewer.currentNumber(), 2);
}

TEST_F(ScreenViewerTest, SaveAsWritesAJpegOfThePicture)
{
    ScreenViewer viewer(makeFile(m_dir.path(), 1), m_prompter);
    ASSERT_TRUE(viewer.open());
    const QString target = m_dir.path() + QStringLiteral("/shot.JPG");
    m_prompter.answerText(target);
    ASSERT_TRUE(viewer.saveAs());
    // The format is named so that the content has to be JPEG, whatever the extension says. Only
    // the size is compared, as JPEG doesn't keep exact pixel values.
    QImage back(target, "JPEG");
    EXPECT_EQ(back.size(), QSize(11, 8));
    // Cancelled: nothing written, no error.
    EXPECT_TRUE(viewer.saveAs());
}

TEST_F(ScreenViewerTest, SaveAsAddsTheJpegExtensionWhenNoneIsTyped)
{
    ScreenViewer viewer(makeFile(m_dir.path(), 1), m_prompter);
    ASSERT_TRUE(viewer.open());
    m_prompter.answerText(m_dir.path() + QStringLiteral("/typed"));
    ASSERT_TRUE(viewer.saveAs());
    // "typed" becomes "typed.JPG", with the extension in capitals, which matters on a file system
    // that tells case apart.
    EXPECT_EQ(QImage(m_dir.path() + QStringLiteral("/typed.JPG"), "JPEG").size(), QSize(11, 8));
}
