// The capture tool's sessions, saves, link rows and notices on SQLite and
// PostgreSQL, with real capture files, lock files and a listening inquiry window.
#include "capturefixture.h"

#include <capturefile/capturefile.h>
#include <filelock/netfilelock.h>
#include <toolsfixture.h>

#include <QDir>
#include <QFile>

#include <sys/file.h>

using namespace kv::screencapture;
using kv::capture::CaptureFile;
using kvtest::capture::CaptureToolTest;
using kvtest::capture::picture;

// The refusal is a false result plus one prompt, and it has to come before a session file is
// created in the links folder.
TEST_P(CaptureToolTest, NoOpenInquiryCapturesNothing)
{
    openInquiry(QString());
    auto tool = makeTool();
    EXPECT_FALSE(tool->beginCapture(CaptureSource::TrayMenu));
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().first().text, QStringLiteral("You must have an inquiry open before linking screen captures."));
    EXPECT_TRUE(QDir(linksFolder()).entryList(QDir::Files).isEmpty());
}

TEST_P(CaptureToolTest, TheFirstSessionFileOfAnInquiryIsTheFirstFreeOne)
{
    openInquiry(QStringLiteral("1-0012"));
    auto tool = makeTool();
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    // The name is the inquiry, a dash and the first free number from 1. The file exists as soon as
    // the capture begins, before any save, which is what reserves the number.
    EXPECT_EQ(tool->sessionFile(), linksFolder() + QStringLiteral("/1-0012-1.ksc"));
    EXPECT_TRUE(QFile::exists(tool->sessionFile()));
    ASSERT_TRUE(tool->save(picture(1), QStringLiteral("first")));

    // A new tool (a new session) finds 1-0012-1.ksc taken.
    auto later = makeTool();
    ASSERT_TRUE(later->beginCapture(CaptureSource::HotKey));
    // Number 1 is taken on disk, so the new tool moves on to 2 although it knows nothing of the
    // first tool's session.
    EXPECT_EQ(later->sessionFile(), linksFolder() + QStringLiteral("/1-0012-2.ksc"));
    EXPECT_EQ(later->sessionNumber(), 2);
}

TEST_P(CaptureToolTest, ThreeCapturesGoIntoOneFileWithOneLinkRow)
{
    openInquiry(QStringLiteral("1-0012"), 17, QStringLiteral("C-42"), QStringLiteral("JANE"));
    auto tool = makeTool();
    qint64 id = -1;
    for (int i = 1; i <= 3; ++i) {
        // The clock moves before each pass, from 9:30 to 9:31, 9:32 and 9:33, so the row's date
        // shows which save wrote it last.
        now = now.addSecs(60);
        ASSERT_TRUE(tool->beginCapture(CaptureSource::HotKey));
        auto saved = tool->save(picture(i), QStringLiteral("capture %1").arg(i));
        ASSERT_TRUE(saved) << saved.error().toStdString();
        // The first save's row id becomes the reference for the two that follow.
        if (id == -1)
            id = *saved;
        EXPECT_EQ(*saved, id) << "later saves update the same row";
    }
    EXPECT_TRUE(prompter.prompts().isEmpty());

    const auto streams = kvtest::olefileStreams(tool->sessionFile());
    for (const char *name : {"bitmap1", "bitmap2", "bitmap3", "descr1", "descr2", "descr3", "idx"})
        EXPECT_TRUE(streams.contains(QString::fromLatin1(name))) << name;
    // The directory stream holds one capture number per line, each ended by CR LF. Digests are
    // compared, so a missing final line end would fail too.
    EXPECT_EQ(streams.value(QStringLiteral("dir")), kvtest::streamDigest("1\r\n2\r\n3\r\n"));

    EXPECT_EQ(linkRowCount(), 1);
    auto rows = db->query(QStringLiteral("SELECT * FROM LINKS WHERE LINKS_ID = :id"), {{QStringLiteral(":id"), id}});
    ASSERT_TRUE(rows);
    auto &row = **rows;
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(row.value(QStringLiteral("INQUIRY_ID")).toInt(), 17);
    EXPECT_EQ(row.value(QStringLiteral("ConID")).toString(), QStringLiteral("C-42"));
    // The number here is that of the session, not of the capture, so it stays #1 through all three
    // saves.
    EXPECT_EQ(row.value(QStringLiteral("LINKS_DESCRIPTION")).toString(), QStringLiteral("Screen Capture Session #1"));
    EXPECT_EQ(row.value(QStringLiteral("LINKFILENAME")).toString(), tool->sessionFile());
    EXPECT_EQ(row.value(QStringLiteral("LINKUSER")).toString(), QStringLiteral("JANE"));
    EXPECT_EQ(row.value(QStringLiteral("LINKLAUNCH_ID")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("LINKDATE")).toDateTime(), now) << "the time of the third save";

    const auto notices = inquiryWindow->received();
    // Each save is announced, also when it only updates the row. The row's id travels as the
    // notice's text.
    ASSERT_EQ(notices.size(), 3);
    for (const auto &notice : notices) {
        EXPECT_EQ(notice.code, 1125u);
        EXPECT_EQ(notice.wParam, 0u);
        EXPECT_EQ(notice.text, QString::number(id));
    }
}

TEST_P(CaptureToolTest, AnotherInquiryEndsTheSessionAndAnEmptyFileGoes)
{
    openInquiry(QStringLiteral("1-0012"));
    auto tool = makeTool();
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    // Kept now, because the next beginCapture() switches sessionFile() to the new session.
    const QString empty = tool->sessionFile();
    // Cancelled in the comment dialog: nothing saved. The client opens another inquiry.
    openInquiry(QStringLiteral("1-0013"), 18);
    // beginCapture() itself finds that the inquiry has changed and ends the old session; no timer
    // check is needed in between.
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    EXPECT_FALSE(QFile::exists(empty)) << "a session without a saved capture leaves no file";
    EXPECT_EQ(tool->sessionFile(), linksFolder() + QStringLiteral("/1-0013-1.ksc"));
    ASSERT_TRUE(tool->save(picture(1), QStringLiteral("kept")));
    // Noted before the session ends, since linksId() falls back to -1 then.
    const qint64 firstRow = tool->linksId();

    // The timer sees the inquiry closed: the session ends, its file stays.
    EXPECT_TRUE(tool->checkSession()) << "same inquiry: the timer runs on";
    openInquiry(QString());
    // False tells the caller that the session is over. Its file holds a capture this time, so it
    // is kept, unlike the empty one above.
    EXPECT_FALSE(tool->checkSession());
    EXPECT_FALSE(tool->sessionRunning());
    EXPECT_EQ(tool->linksId(), -1);
    EXPECT_TRUE(QFile::exists(linksFolder() + QStringLiteral("/1-0013-1.ksc")));

    // Back on the same inquiry: a new session, a new file and a new row.
    openInquiry(QStringLiteral("1-0013"), 18);
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    // 1-0013-1.ksc is still on disk, so the same inquiry continues with number 2 and, on its first
    // save, a row of its own.
    EXPECT_EQ(tool->sessionNumber(), 2);
    ASSERT_TRUE(tool->save(picture(2), QStringLiteral("second session")));
    EXPECT_NE(tool->linksId(), firstRow);
    EXPECT_EQ(linkRowCount(), 2);
}

TEST_P(CaptureToolTest, ASaveWhileTheViewerHoldsTheFileSaysWhyAndSendsNothing)
{
    openInquiry(QStringLiteral("1-0012"));
    auto tool = makeTool();
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    ASSERT_TRUE(tool->save(picture(1), QStringLiteral("one")));
    // Opening succeeds because the tool does not hold its file between saves. While this handle is
    // open, the next save can't get the file.
    auto viewer = CaptureFile::open(tool->sessionFile());
    ASSERT_TRUE(viewer);

    const auto saved = tool->save(picture(2), QStringLiteral("two"));
    ASSERT_FALSE(saved);
    ASSERT_EQ(prompter.prompts().size(), 1);
    // Only the beginning is compared, which leaves room for details after the fixed text.
    EXPECT_TRUE(prompter.prompts().first().text.startsWith(
        QStringLiteral("Unable to save screenshot.  \r\nThe screenshot file is currently opened by another user/process.")))
        << prompter.prompts().first().text.toStdString();
    EXPECT_EQ(inquiryWindow->received().size(), 1) << "only the first save was announced";
    // The failing path has to release the lock as well, or later saves would be shut out.
    EXPECT_EQ(NetFileLockCount(), 0) << "the lock is given up";
    ASSERT_TRUE((*viewer)->close());
    // The failed save left the file as it was, with capture 1 alone.
    EXPECT_EQ(kvtest::olefileStreams(tool->sessionFile()).value(QStringLiteral("dir")), kvtest::streamDigest("1\r\n"));

    // Once the viewer is done the next save works and takes number 2.
    ASSERT_TRUE(tool->save(picture(2), QStringLiteral("two")));
    // The failed attempt used up no number, so the directory reads 1, 2 without a gap.
    EXPECT_EQ(kvtest::olefileStreams(tool->sessionFile()).value(QStringLiteral("dir")), kvtest::streamDigest("1\r\n2\r\n"));
}

TEST_P(CaptureToolTest, ASaveThatCannotGetTheLockSaysSo)
{
    openInquiry(QStringLiteral("1-0012"));
    // Two retries instead of the fixture's default of 300 keep the wait for the held lock short.
    auto tool = makeTool(2);
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    // The lock file shares the session file's base name: 1-0012-1.ksc goes with 1-0012-1.LCK.
    TFileLock *other = NetFileLock(linksFolder() + QStringLiteral("/1-0012-1.LCK"));
    ASSERT_NE(other, nullptr);
    // Another process holds it: simulate with a second descriptor of our own.
    other->Release();
    QFile lockFile(linksFolder() + QStringLiteral("/1-0012-1.LCK"));
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    // flock locks belong to the open file description, so a second descriptor in this process
    // conflicts just as another process would. LOCK_NB makes the test fail at once instead of
    // hanging if the lock is taken.
    ASSERT_EQ(::flock(lockFile.handle(), LOCK_EX | LOCK_NB), 0);

    const auto saved = tool->save(picture(1), QStringLiteral("x"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(kvtest::lastText(prompter), QStringLiteral("Unable to save screenshot.  \r\n"
                                                  "The screenshot file is currently opened by another user/process."));
    // Without the lock, the save gets neither as far as the link row nor as far as the notice.
    EXPECT_EQ(linkRowCount(), 0);
    EXPECT_TRUE(inquiryWindow->received().isEmpty());
}

TEST_P(CaptureToolTest, ADatabaseFailureIsToldWithTheDatabaseText)
{
    openInquiry(QStringLiteral("1-0012"));
    auto tool = makeTool();
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    // Dropped after beginCapture(), so the session starts normally and only the save meets the
    // missing table.
    ASSERT_TRUE(db->execute(QStringLiteral("DROP TABLE LINKS")));
    const auto saved = tool->save(picture(1), QStringLiteral("x"));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(kvtest::lastText(prompter).startsWith(QStringLiteral("Unable to save screenshot.  \r\n")));
    // Case is ignored because PostgreSQL folds unquoted names to lower case and reports the table
    // as "links", while SQLite keeps the spelling of the statement.
    EXPECT_TRUE(kvtest::lastText(prompter).contains(QStringLiteral("LINKS"), Qt::CaseInsensitive)) << kvtest::lastText(prompter).toStdString();
    EXPECT_TRUE(inquiryWindow->received().isEmpty());
    // A database error must give up the file lock too, just as a busy file does.
    EXPECT_EQ(NetFileLockCount(), 0);
}

TEST_P(CaptureToolTest, ALinkRowDeletedMeanwhileIsMadeAgain)
{
    openInquiry(QStringLiteral("1-0012"));
    auto tool = makeTool();
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    ASSERT_TRUE(tool->save(picture(1), QStringLiteral("one")));
    // The tool still remembers the id of the deleted row, so its next save finds nothing to update
    // and has to insert a row again.
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM LINKS")));
    ASSERT_TRUE(tool->save(picture(2), QStringLiteral("two")));
    EXPECT_EQ(linkRowCount(), 1);
}

TEST_P(CaptureToolTest, HowACaptureStartsDecidesWhereTheTrayWindowGoes)
{
    openInquiry(QStringLiteral("1-0012"));
    auto tool = makeTool();
    EXPECT_TRUE(tool->returnsToTray()) << "at first: back to the tray";
    ASSERT_TRUE(tool->beginCapture(CaptureSource::CaptureButton));
    // The button clears the flag and the tray menu sets it, while the hot key leaves it alone.
    // That is why the hot key is tried after the button: the value must still be false.
    EXPECT_FALSE(tool->returnsToTray());
    ASSERT_TRUE(tool->beginCapture(CaptureSource::HotKey));
    EXPECT_FALSE(tool->returnsToTray()) << "the hot key keeps what the last capture noted";
    ASSERT_TRUE(tool->beginCapture(CaptureSource::TrayMenu));
    EXPECT_TRUE(tool->returnsToTray());
}

// An engine whose test database can't be created is skipped by the fixture's SetUp, so the suite
// also runs where PostgreSQL is absent.
INSTANTIATE_TEST_SUITE_P(Engines, CaptureToolTest,
                         ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

TEST(SelectionRect, EitherDragDirectionMarksTheSameArea)
{
    // The second corner is exclusive: from (10,20) to (40,60) the width is 40 - 10 = 30 and the
    // height 60 - 20 = 40. The four calls cover both diagonals in both directions.
    const QRect expected(10, 20, 30, 40);
    EXPECT_EQ(selectionRect({10, 20}, {40, 60}), expected);
    EXPECT_EQ(selectionRect({40, 60}, {10, 20}), expected);
    EXPECT_EQ(selectionRect({40, 20}, {10, 60}), expected);
    EXPECT_EQ(selectionRect({10, 60}, {40, 20}), expected);
    // A click without a drag gives width and height 0, which QRect reports as empty.
    EXPECT_TRUE(selectionRect({5, 5}, {5, 5}).isEmpty());
}
