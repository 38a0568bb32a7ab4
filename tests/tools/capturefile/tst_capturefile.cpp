// The capture file as the capture tool writes it and the viewer reads it,
// cross-checked with an independent compound-file reader.
#include <capturefile/capturefile.h>

#include <docfile/docfile.h>
#include <toolsfixture.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kv::capture;

namespace {

// The content expected in the "idx" stream: four bytes, lowest first, so 3 becomes 03 00 00 00.
QByteArray idxBytes(qint32 n)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(n, bytes.data());
    return bytes;
}

// Adds captures with the given comments to the file; their BMP files.
QList<QByteArray> addCaptures(const QString &path, const QStringList &comments)
{
    QList<QByteArray> bitmaps;
    auto file = CaptureFile::open(path, CaptureFile::Mode::OpenOrCreate);
    EXPECT_TRUE(file) << (file ? "" : file.error().toStdString());
    for (int i = 0; i < comments.size(); ++i) {
        // Size and colour depend on the position, so no two captures of one call have the same
        // bytes: the first picture is 20 x 10, the second 21 x 11. A mix-up between streams
        // therefore shows in the digests.
        const QByteArray bmp = bitmapFile(kvtest::testPicture(QSize(20 + i, 10 + i), QColor(40 * i, 90, 200)));
        EXPECT_FALSE(bmp.isEmpty());
        bitmaps.append(bmp);
        auto added = (*file)->addCapture(bmp, comments[i]);
        EXPECT_TRUE(added) << (added ? "" : added.error().toStdString());
    }
    // Must be closed before returning: callers open the same path again, and a file still held is
    // refused as a conflict.
    EXPECT_TRUE((*file)->close());
    return bitmaps;
}

class CaptureFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString links() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CaptureFileTest, FirstSessionOfAnInquiryTakesTheFirstFreeNumber)
{
    // Reserving creates the file at once instead of only naming it. That is what makes the second
    // call below move on to 2 although nothing has been written into the first file. Numbers are
    // counted for each inquiry, so 1-0013 starts at 1 again.
    auto first = reserveSessionFile(links(), QStringLiteral("1-0012"));
    ASSERT_TRUE(first) << first.error().toStdString();
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(first->path, links() + QStringLiteral("/1-0012-1.ksc"));
    EXPECT_TRUE(QFile::exists(first->path)) << "the name is taken at once";

    // An earlier session's file is never reused.
    auto second = reserveSessionFile(links(), QStringLiteral("1-0012"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->number, 2);
    EXPECT_EQ(second->path, links() + QStringLiteral("/1-0012-2.ksc"));

    auto other = reserveSessionFile(links(), QStringLiteral("1-0013"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->number, 1);
}

TEST_F(CaptureFileTest, ThreeCapturesAsAnotherReaderSeesThem)
{
    auto session = reserveSessionFile(links(), QStringLiteral("1-0012"));
    ASSERT_TRUE(session);
    const QList<QByteArray> bitmaps =
        addCaptures(session->path, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});

    QString error;
    const auto streams = kvtest::olefileStreams(session->path, &error);
    ASSERT_FALSE(streams.isEmpty()) << error.toStdString();
    // The whole list of names is compared, in alphabetical order, so an extra stream fails the
    // test as well as a missing one.
    EXPECT_EQ(streams.keys(), QStringList({QStringLiteral("bitmap1"), QStringLiteral("bitmap2"), QStringLiteral("bitmap3"),
                                           QStringLiteral("descr1"), QStringLiteral("descr2"), QStringLiteral("descr3"),
                                           QStringLiteral("dir"), QStringLiteral("idx")}));
    // The two bookkeeping streams differ in form: "idx" is one binary number, the last one given,
    // while "dir" is text with one line for each capture, every line ended by CR LF.
    EXPECT_EQ(streams.value(QStringLiteral("idx")), kvtest::streamDigest(idxBytes(3)));
    EXPECT_EQ(streams.value(QStringLiteral("dir")), kvtest::streamDigest("1\r\n2\r\n3\r\n"));
    EXPECT_EQ(streams.value(QStringLiteral("descr2")), kvtest::streamDigest("two\r\n"));
    for (int i = 0; i < 3; ++i) {
        // Stream numbers start at 1 and the list at 0, so bitmap1 is compared with bitmaps[0].
        // Equal digests mean that the BMP file is stored byte for byte, without conversion.
        EXPECT_EQ(streams.value(bitmapStreamName(i + 1)), kvtest::streamDigest(bitmaps[i]));
        EXPECT_TRUE(bitmaps[i].startsWith("BM")) << "a whole BMP file with its file header";
    }

    // Read back through the module.
    auto file = CaptureFile::open(session->path);
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->lastNumber(), 3);
    EXPECT_EQ(*(*file)->dirLines(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(*(*file)->comment(3), QStringLiteral("three"));
    // Capture 2 was made with i = 1, hence 20 + 1 by 10 + 1 pixels. The pixel looked at next, (20,
    // 10), is the bottom right corner of that picture, so it also shows that rows and columns were
    // not cut off or shifted.
    const QImage back = QImage::fromData(*(*file)->bitmap(2), "BMP");
    EXPECT_EQ(back.size(), QSize(21, 11));
    EXPECT_EQ(back.pixelColor(20, 10), QColor(Qt::white));
}

TEST_F(CaptureFileTest, NumbersAreNeverReusedAfterADelete)
{
    const QString path = links() + QStringLiteral("/1-0012-1.ksc");
    addCaptures(path, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    {
        // What the viewer does to delete capture 2.
        auto file = CaptureFile::open(path);
        ASSERT_TRUE(file);
        // Deleting takes two steps: the streams go first, then the directory is written again
        // without the number. Neither step writes "idx" explicitly, and the remaining captures
        // keep their numbers 1 and 3.
        ASSERT_TRUE((*file)->removeStreams(2));
        ASSERT_TRUE((*file)->writeDir({QStringLiteral("1"), QStringLiteral("3")}));
        ASSERT_TRUE((*file)->close());
    }
    // Two captures are left, so counting them would give 3, which is taken, and filling the gap
    // would give 2. The new capture must become 4, and "dir" then reads 1, 3, 4.
    addCaptures(path, {QStringLiteral("d")});
    const auto streams = kvtest::olefileStreams(path);
    EXPECT_EQ(streams.value(QStringLiteral("dir")), kvtest::streamDigest("1\r\n3\r\n4\r\n"));
    EXPECT_EQ(streams.value(QStringLiteral("idx")), kvtest::streamDigest(idxBytes(4)));
    EXPECT_FALSE(streams.contains(QStringLiteral("bitmap2")));
    EXPECT_FALSE(streams.contains(QStringLiteral("descr2")));
    EXPECT_TRUE(streams.contains(QStringLiteral("bitmap4")));
}

TEST_F(CaptureFileTest, CommentsAreStoredLineByLineWithCrLf)
{
    struct Case {
        const char *name;
        QString text;
        QByteArray stored;
        QString readBack;
    };
    // Storing ends every line with CR LF, the last one too, whichever of LF, CR LF or CR separated
    // them. Reading gives LF between lines and drops the final line end, so "a\r\nb\r\n" is stored
    // unchanged but comes back as "a\nb". An empty comment stays empty and gets no line end. The
    // last case fixes the one-byte character set: the euro sign is stored as 80 hex, as in
    // Windows-1252, not as UTF-8.
    const Case cases[] = {
        {"several lines", QStringLiteral("first\nsecond\nthird"), "first\r\nsecond\r\nthird\r\n",
         QStringLiteral("first\nsecond\nthird")},
        {"CR LF typed", QStringLiteral("a\r\nb\r\n"), "a\r\nb\r\n", QStringLiteral("a\nb")},
        {"lone CR", QStringLiteral("a\rb"), "a\r\nb\r\n", QStringLiteral("a\nb")},
        {"empty line kept", QStringLiteral("a\n\nb"), "a\r\n\r\nb\r\n", QStringLiteral("a\n\nb")},
        {"empty", QString(), "", QString()},
        {"ANSI characters", QString::fromUtf8("caf\u00e9 \u20ac"), "caf\xe9 \x80\r\n", QString::fromUtf8("caf\u00e9 \u20ac")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(encodeComment(c.text), c.stored) << c.name;
        EXPECT_EQ(decodeComment(c.stored), c.readBack) << c.name;
    }
}

TEST_F(CaptureFileTest, DirLinesAreReadUpToTheirEqualsSign)
{
    EXPECT_EQ(CaptureFile::numberOfLine(QStringLiteral("12=some note")), 12);
    EXPECT_EQ(CaptureFile::numberOfLine(QStringLiteral("7")), 7);
    // With nothing before the equals sign the answer is 0, which cannot be mistaken for a capture
    // because their numbers start at 1.
    EXPECT_EQ(CaptureFile::numberOfLine(QStringLiteral("=x")), 0);
}

TEST_F(CaptureFileTest, AnEmptySessionFileIsRemovedAndAFullOneStays)
{
    auto empty = reserveSessionFile(links(), QStringLiteral("1-0001"));
    ASSERT_TRUE(empty);
    // The result tells whether the file was removed: true here, false below for a file with a
    // capture and for a path that does not exist.
    EXPECT_TRUE(removeWhenEmpty(empty->path));
    EXPECT_FALSE(QFile::exists(empty->path));

    auto full = reserveSessionFile(links(), QStringLiteral("1-0002"));
    ASSERT_TRUE(full);
    addCaptures(full->path, {QStringLiteral("x")});
    EXPECT_FALSE(removeWhenEmpty(full->path));
    EXPECT_TRUE(QFile::exists(full->path));

    EXPECT_FALSE(removeWhenEmpty(links() + QStringLiteral("/missing.ksc")));
}

TEST_F(CaptureFileTest, AFileHeldByAnotherIsRefusedAsAConflictAndLeftWhole)
{
    const QString path = links() + QStringLiteral("/1-0012-1.ksc");
    addCaptures(path, {QStringLiteral("kept")});
    // The bytes are taken while nobody holds the file, to be compared with those at the end.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    // The holder has to stay open through both attempts below; the conflict exists only while it
    // does.
    auto holder = CaptureFile::open(path);
    ASSERT_TRUE(holder);
    auto second = CaptureFile::open(path, CaptureFile::Mode::OpenOrCreate);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().contains(QStringLiteral("opened by another user/process"))) << second.error().toStdString();
    // A session that ends while the viewer holds its file leaves the file alone.
    EXPECT_FALSE(removeWhenEmpty(path));
    // Closed before the comparison, so that anything closing might write would show up as a
    // difference too.
    ASSERT_TRUE((*holder)->close());

    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
}

TEST_F(CaptureFileTest, AMissingFileIsNotFoundAndNotCreatedByReaders)
{
    const QString path = links() + QStringLiteral("/none.ksc");
    // Without a mode, open() only accepts an existing file. The last check matters because a
    // reader that created the file would leave an empty session behind and take its number.
    auto file = CaptureFile::open(path);
    ASSERT_FALSE(file);
    EXPECT_TRUE(file.error().contains(QStringLiteral("could not be found"))) << file.error().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}
