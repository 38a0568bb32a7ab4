/*
 * Exercises compound files by building them through the storage and stream wrappers in temporary
 * folders, then reading them back. Several tests also hand the file to a Python script, so that an
 * error shared by our writer and reader would still show. A typical test writes inside a block of
 * its own, because the changes reach the disk and the exclusive lock is dropped only when the last
 * storage or stream object of that file is gone; only then can the file be reopened. The remaining
 * tests cover naming and ordering rules, error texts, locking, replacement of the file on disk and
 * damaged input.
 */
#include <docfile/docfile.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <random>

#include <sys/stat.h>

namespace {

constexpr std::uint32_t RW_EXCL = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// STGM_CREATE is what permits replacing something that exists. Creating with RW_EXCL alone fails
// when the name is taken, and the tests rely on that difference.
constexpr std::uint32_t RW_EXCL_CREATE = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
constexpr std::uint32_t READ_EXCL = STGM_READ | STGM_SHARE_EXCLUSIVE;

// The two ids differ so that a class id stored on the wrong storage is noticed.
const QUuid kRootId(QStringLiteral("{9f08d7bc-6c94-4f33-9681-a0526208011d}"));
const QUuid kSubId(QStringLiteral("{00020906-0000-0000-c000-000000000046}"));

std::string s(const QString &q) { return q.toStdString(); }

// Byte i is i * 31 + seed, cut to eight bits: seed 3 gives 3, 34, 65 and so on. As 31 is odd, the
// 256 byte values all occur before the sequence repeats, and another seed shifts the values.
QByteArray pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xff);
    return b;
}

// Replaces a stream of the same name. The ASSERT macros need a void function and leave only this
// helper, so the calling test runs on after a failure here. The stream wrapper is gone on return
// and no longer holds the file open.
void writeStream(TDocFileStorage &st, const QString &name, const QByteArray &data)
{
    auto stream = st.CreateStream(name, RW_EXCL_CREATE);
    ASSERT_TRUE(stream) << s(st.sLastError());
    ASSERT_EQ(stream->Write(data.constData(), data.size()), data.size());
}

QByteArray readStream(TDocFileStorage &st, const QString &name)
{
    auto stream = st.OpenStream(name, READ_EXCL);
    // The marker keeps a stream that cannot be opened apart from one that is empty, which would
    // otherwise both read as no bytes.
    if (!stream)
        return "<missing>";
    return stream->ReadString();
}

QStringList elementsOf(TDocFileStorage &st)
{
    QStringList names;
    EXPECT_TRUE(st.EnumElements(
        [](const QString &name, std::uint32_t type, void *p) {
            // The callback captures nothing and gets the list through p. The slash marks storages,
            // so a comparison of names also checks the element type.
            static_cast<QStringList *>(p)->append(name + (type == STGTY_STORAGE ? QStringLiteral("/") : QString()));
            return true;
        },
        &names));
    return names;
}

// What the independent reader lists for `path`.
QStringList readWithOlefile(const QString &path, int *exitCode = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KV_DOCFILE_OLEFILE_SCRIPT), path});
    // Failures come back as a single odd line instead of an empty list, so that a comparison in
    // the caller prints the reason. On a timeout exitCode keeps whatever value the caller gave it.
    if (!p.waitForFinished(60000))
        return {QStringLiteral("<timeout>")};
    if (exitCode)
        *exitCode = p.exitCode();
    if (p.exitCode() != 0)
        return {QStringLiteral("<exit %1: %2>").arg(p.exitCode()).arg(QString::fromLocal8Bit(p.readAllStandardError()))};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Builds the line expected from the script for one stream: path, type, size and SHA-256 in hex.
// Comparing the hash checks the content without printing large streams on a mismatch.
QString streamLine(const QString &path, const QByteArray &data)
{
    return QStringLiteral("%1|stream|%2|%3")
        .arg(path)
        .arg(data.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));
}

} // namespace

// The file we write is a real compound file: an independent reader sees every
// storage, stream and class id as written, small (mini-stream) and large streams
// alike, and names outside ASCII.
TEST(DocFile, IndependentReaderSeesWhatWeWrote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MSG00001.ATT"));
    const QByteArray index = "report.pdf\r\nscreen.png\r\n";
    // 200,000 bytes lie above the 4,096-byte limit of the mini stream and 100 bytes below it, so
    // both ways of storing a stream are used.
    const QByteArray big = pattern(200000, 7);
    const QByteArray small = pattern(100, 3);
    {
        auto root = CreateDocFile(path, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        ASSERT_TRUE(root->SetCLSID(kRootId));
        writeStream(*root, QStringLiteral("INDEX"), index);
        writeStream(*root, QStringLiteral("ATTACH0000"), big);
        writeStream(*root, QStringLiteral("ATTACH0001"), small);
        writeStream(*root, QStringLiteral("EMPTY"), QByteArray());
        auto sub = root->CreateStorage(QStringLiteral("Capture"), RW_EXCL_CREATE);
        ASSERT_TRUE(sub);
        ASSERT_TRUE(sub->SetCLSID(kSubId));
        writeStream(*sub, QStringLiteral("Café"), small);
        ASSERT_TRUE(sub->CreateStorage(QStringLiteral("Nothing"), RW_EXCL_CREATE));
    }
    // The root line comes first and the others follow in text order. A slash sorts before a
    // vertical bar, which is why the contents of Capture precede the line for Capture itself.
    const QStringList expected = {
        QStringLiteral("root|9f08d7bc-6c94-4f33-9681-a0526208011d"),
        streamLine(QStringLiteral("ATTACH0000"), big),
        streamLine(QStringLiteral("ATTACH0001"), small),
        QStringLiteral("Capture/Café|stream|100|") +
            QString::fromLatin1(QCryptographicHash::hash(small, QCryptographicHash::Sha256).toHex()),
        QStringLiteral("Capture/Nothing|storage|"),
        QStringLiteral("Capture|storage|00020906-0000-0000-c000-000000000046"),
        streamLine(QStringLiteral("EMPTY"), QByteArray()),
        streamLine(QStringLiteral("INDEX"), index),
    };
    EXPECT_EQ(readWithOlefile(path), expected);

    // And we read it back the same.
    auto again = OpenDocFile(path, READ_EXCL);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetStorageCLSID(), kRootId);
    EXPECT_EQ(s(again->GetStorageCLSID_string()), "{9f08d7bc-6c94-4f33-9681-a0526208011d}");
    // The name is asked for in lower case but was written in upper case: lookup ignores case.
    EXPECT_EQ(readStream(*again, QStringLiteral("attach0000")), big);
    EXPECT_EQ(readStream(*again, QStringLiteral("INDEX")), index);
    auto sub = again->OpenStorage(QStringLiteral("CAPTURE"), READ_EXCL);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetStorageCLSID(), kSubId);
    // The name reported is the stored spelling, not the "CAPTURE" used to open it. For the root it
    // is the absolute path of the file.
    EXPECT_EQ(sub->GetStorageName(), QStringLiteral("Capture"));
    EXPECT_EQ(readStream(*sub, QStringLiteral("Café")), small);
    EXPECT_EQ(again->GetStorageName(), QFileInfo(path).absoluteFilePath());
}

// A storage of thousands of streams and a file too large for the header's own
// index of allocation-table sectors: both readers see every element, in a file
// whose directory is a balanced tree and whose table index goes on in sectors of
// its own.
TEST(DocFile, ManyStreamsAndLargeFilesStayReadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MANY.ATT"));
    constexpr int streams = 5000;
    // Three such streams take 9,437,184 bytes, or 18,432 sectors of 512 bytes. One
    // allocation-table sector maps 128 of them, so 144 table sectors are needed, more than the 109
    // the header can list. Making the streams smaller could leave the extra index untested.
    const QByteArray big = pattern(3 * 1024 * 1024, 11);
    QStringList expected = {QStringLiteral("root|")};
    {
        auto root = CreateDocFile(path, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        for (int i = 0; i < streams; ++i) {
            const QString name = QStringLiteral("S%1").arg(i);
            // Sizes run from 0 to 299 and start over, so these streams all stay in the mini
            // stream, and the empty ones among them are covered too.
            const QByteArray data = pattern(i % 300, i);
            writeStream(*root, name, data);
            expected << streamLine(name, data);
        }
        auto sub = root->CreateStorage(QStringLiteral("Big"), RW_EXCL_CREATE);
        ASSERT_TRUE(sub);
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("B%1").arg(i);
            writeStream(*sub, name, big);
            expected << QStringLiteral("Big/") + streamLine(name, big);
        }
        // No class id was set on this storage, so the last field stays empty.
        expected << QStringLiteral("Big|storage|");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(0x4C);
    // Offset 0x44 holds the first sector of the extra index and 0x48 the number of such sectors,
    // both 32-bit little-endian. That is why 0x4C bytes are enough, and why the start is read
    // although only the count is checked.
    QDataStream ds(header.mid(0x44));
    ds.setByteOrder(QDataStream::LittleEndian);
    quint32 difatStart = 0, difatSectors = 0;
    ds >> difatStart >> difatSectors;
    EXPECT_GT(difatSectors, 0u);

    // The sort begins after the root line, which the script prints first. The rest must be in text
    // order, where S10 comes before S2, not in the order of writing.
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(readWithOlefile(path), expected);

    auto again = OpenDocFile(path, READ_EXCL);
    ASSERT_TRUE(again);
    // The samples include both ends of the range. S2500 has 100 bytes and S4999 has 199, by the
    // same remainder as in the writing loop.
    for (int i : {0, 1, 299, 2500, 4999})
        EXPECT_EQ(readStream(*again, QStringLiteral("s%1").arg(i)), pattern(i % 300, i)) << i;
    auto sub = again->OpenStorage(QStringLiteral("Big"), READ_EXCL);
    ASSERT_TRUE(sub);
    EXPECT_EQ(readStream(*sub, QStringLiteral("B2")), big);
    // The extra element is the storage Big; its own three streams are not counted, as enumeration
    // stays on one level.
    EXPECT_EQ(elementsOf(*again).size(), streams + 1);
}

// Streams on both sides of every size boundary of the format (mini sectors of
// 64 bytes, the mini stream's 4,096-byte limit, sectors of 512 bytes) keep every
// byte, for the independent reader and for ours.
TEST(DocFile, StreamSizesAroundTheFormatsBoundaries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SIZES.ATT"));
    // 4,095 is the last size kept in the mini stream and 4,096 the first in ordinary sectors.
    // 70,000 bytes need 137 sectors, more than the 128 that one allocation-table sector can map.
    const int sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 8192, 70000};
    QStringList expected = {QStringLiteral("root|")};
    {
        auto root = CreateDocFile(path, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        for (int size : sizes) {
            const QString name = QStringLiteral("Size%1").arg(size);
            writeStream(*root, name, pattern(size, size));
            expected << streamLine(name, pattern(size, size));
        }
    }
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(readWithOlefile(path), expected);
    auto again = OpenDocFile(path, READ_EXCL);
    ASSERT_TRUE(again);
    for (int size : sizes)
        EXPECT_EQ(readStream(*again, QStringLiteral("Size%1").arg(size)), pattern(size, size)) << size;
}

TEST(DocFile, OpenCreateMakesAMissingFileAndKeepsAnExistingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ATT"));
    {
        // The second argument is for opening and the third for creating. The first call finds no
        // file and creates it; the second must open the file despite STGM_CREATE in the creation
        // flags, or "one" would be lost.
        auto root = OpenCreateDocFile(path, RW_EXCL, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        writeStream(*root, QStringLiteral("INDEX"), "one");
    }
    {
        auto root = OpenCreateDocFile(path, RW_EXCL, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        EXPECT_EQ(readStream(*root, QStringLiteral("INDEX")), QByteArray("one"));
    }
    // Without STGM_CREATE an existing file is not replaced.
    EXPECT_FALSE(CreateDocFile(path, RW_EXCL));
    auto replaced = CreateDocFile(path, RW_EXCL_CREATE);
    ASSERT_TRUE(replaced);
    // Replacing the file drops its old streams, so INDEX is no longer there.
    EXPECT_EQ(elementsOf(*replaced), QStringList());
}

TEST(DocFile, CreateStreamReplacesOnlyWithCreateFlag)
{
    QTemporaryDir dir;
    auto root = CreateDocFile(dir.filePath(QStringLiteral("b.ATT")), RW_EXCL_CREATE);
    ASSERT_TRUE(root);
    writeStream(*root, QStringLiteral("S"), "first");
    // "s" and "S" are the same name, so creation without the flag collides. The message quotes the
    // name as asked for, not as stored.
    EXPECT_FALSE(root->CreateStream(QStringLiteral("s"), RW_EXCL));
    EXPECT_EQ(s(root->sLastError()), "s already exists.");
    writeStream(*root, QStringLiteral("S"), "2nd");
    EXPECT_EQ(readStream(*root, QStringLiteral("S")), QByteArray("2nd"));
    // A later success clears the error left by the refused creation above, so the text describes
    // the latest call and not an older failure.
    EXPECT_TRUE(root->sLastError().isEmpty());
    // OpenCreateStream opens what is there.
    auto s1 = root->OpenCreateStream(QStringLiteral("S"), RW_EXCL, RW_EXCL_CREATE);
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->ReadString(), QByteArray("2nd"));
}

TEST(DocFile, NilWrappersAndEndOfStream)
{
    TDocFileStream nilStream(nullptr);
    // The text set on construction ends in an exclamation mark, the one set by a failed call does
    // not. Both are compared exactly, so neither can be reworded without changing this test.
    EXPECT_EQ(s(nilStream.sLastError()), "Stream is nil!");
    char buf[4];
    EXPECT_EQ(nilStream.Read(buf, 4), -1);
    EXPECT_EQ(s(nilStream.sLastError()), "Stream is nil");
    EXPECT_EQ(nilStream.Write(buf, 4), -1);
    EXPECT_EQ(nilStream.Seek(0, TSeekOrigin::soBeginning), -1);
    EXPECT_EQ(nilStream.ReadString(), QByteArray());

    TDocFileStorage nilStorage(nullptr);
    EXPECT_EQ(s(nilStorage.sLastError()), "Storage is nil");
    EXPECT_FALSE(nilStorage.DeleteElement(QStringLiteral("x")));
    EXPECT_EQ(s(nilStorage.sLastError()), "Storage is nil");
    EXPECT_TRUE(nilStorage.GetStorageCLSID().isNull());
    EXPECT_EQ(s(nilStorage.GetStorageCLSID_string()), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_FALSE(nilStorage.OpenStream(QStringLiteral("x"), READ_EXCL));

    QTemporaryDir dir;
    auto root = CreateDocFile(dir.filePath(QStringLiteral("c.ATT")), RW_EXCL_CREATE);
    ASSERT_TRUE(root);
    auto stream = root->CreateStream(QStringLiteral("T"), RW_EXCL_CREATE);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->WriteString("abc"), 3);
    // Writing leaves the position at the end, and ReadString reads from the position onward. It
    // gets nothing here, which counts as the end of the stream and not as an error.
    EXPECT_EQ(stream->ReadString(), QByteArray());
    EXPECT_TRUE(stream->sLastError().isEmpty());
    EXPECT_FALSE(root->CopyTo(nullptr));
    EXPECT_EQ(s(root->sLastError()), "Destination Storage is nil");
    // The destination is a real wrapper with no storage inside, unlike the null pointer passed to
    // CopyTo above. Both must be refused with a message.
    EXPECT_FALSE(root->MoveElementTo(QStringLiteral("T"), &nilStorage, QStringLiteral("U"), STGMOVE_MOVE));
    EXPECT_EQ(s(root->sLastError()), "Destination storage is nil");
}

TEST(DocFile, StreamPositionsAndSizes)
{
    QTemporaryDir dir;
    auto root = CreateDocFile(dir.filePath(QStringLiteral("d.ATT")), RW_EXCL_CREATE);
    ASSERT_TRUE(root);
    auto st = root->CreateStream(QStringLiteral("Data"), RW_EXCL_CREATE);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->WriteString("0123456789"), 10);
    // Offsets from the end are negative to go back: 10 - 4 gives position 6. Further down, 2 and
    // then 3 from the current position give 5.
    EXPECT_EQ(st->Seek(-4, TSeekOrigin::soEnd), 6);
    EXPECT_EQ(st->ReadString(), QByteArray("6789"));
    EXPECT_EQ(st->Seek(2, TSeekOrigin::soBeginning), 2);
    EXPECT_EQ(st->Seek(3, TSeekOrigin::soCurrent), 5);
    char buf[3];
    EXPECT_EQ(st->Read(buf, 3), 3);
    EXPECT_EQ(QByteArray(buf, 3), QByteArray("567"));
    // A target before the start is refused with -1 and an error text.
    EXPECT_EQ(st->Seek(-1, TSeekOrigin::soBeginning), -1);
    EXPECT_FALSE(st->sLastError().isEmpty());
    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(st->Seek(12, TSeekOrigin::soBeginning), 12);
    // The stream had 10 bytes, so bytes 10 and 11 become zeros, x lands at 12 and the size is 13.
    EXPECT_EQ(st->WriteString("x"), 1);
    EXPECT_EQ(st->size(), 13);
    st->Seek(0, TSeekOrigin::soBeginning);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(st->ReadString(), QByteArray("0123456789\0\0x", 13));
    // Shrinking moves a position beyond the new end to the end.
    EXPECT_TRUE(st->SetSize(4));
    // The position was 13 after the read. Growing the stream to 8 afterwards must not move it from
    // 4 again.
    EXPECT_EQ(st->pos(), 4);
    EXPECT_EQ(st->Seek(0, TSeekOrigin::soCurrent), 4);
    EXPECT_TRUE(st->SetSize(8));
    EXPECT_EQ(st->pos(), 4);
    EXPECT_EQ(st->GetStreamName(), QStringLiteral("Data"));

    // Usable as a QIODevice.
    auto typed = root->CreateStream(QStringLiteral("Typed"), RW_EXCL_CREATE);
    ASSERT_TRUE(typed);
    {
        QDataStream out(typed.get());
        out << QStringLiteral("hello") << qint32(42);
    }
    // Reading has to start from the beginning, as writing left the position at the end of the
    // stream.
    typed->seek(0);
    QDataStream in(typed.get());
    QString text;
    qint32 number = 0;
    in >> text >> number;
    EXPECT_EQ(text, QStringLiteral("hello"));
    EXPECT_EQ(number, 42);
}

TEST(DocFile, EnumerationFollowsDirectoryOrderAndStopsOnFalse)
{
    QTemporaryDir dir;
    auto root = CreateDocFile(dir.filePath(QStringLiteral("e.ATT")), RW_EXCL_CREATE);
    ASSERT_TRUE(root);
    for (const char *name : {"bb", "A", "Zed", "c", "aa"})
        writeStream(*root, QString::fromLatin1(name), "x");
    ASSERT_TRUE(root->CreateStorage(QStringLiteral("Sub"), RW_EXCL_CREATE));
    // Shorter names come first, and names of equal length compare by their upper-cased form. So
    // "c" precedes "aa", and "Sub" precedes "Zed", whatever the order of writing.
    EXPECT_EQ(elementsOf(*root), QStringList({"A", "c", "aa", "bb", "Sub/", "Zed"}));

    QStringList seen;
    EXPECT_TRUE(root->EnumElements(
        [&](const QString &name, std::uint32_t, void *) {
            seen << name;
            // Returning false ends the enumeration after the first element, yet EnumElements still
            // returns true: stopping early is not a failure.
            return false;
        },
        nullptr));
    EXPECT_EQ(seen, QStringList({"A"}));
}

// Names outside ASCII sort by their upper-cased form among ASCII ones, and are
// found again whatever their case.
TEST(DocFile, DirectoryOrderOfNamesOutsideAscii)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("u.ATT"));
    {
        auto root = CreateDocFile(path, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        for (const QString &name : {QStringLiteral("Éb"), QStringLiteral("f"), QStringLiteral("éa"), QStringLiteral("E"),
                                    QStringLiteral("aÉ"), QStringLiteral("é"), QStringLiteral("ab")})
            writeStream(*root, name, name.toUtf8());
        // Length counts characters, not UTF-8 bytes, so "é" stands among the one-letter names. É
        // has a higher code than F and so follows it, and the upper-cased ÉA comes before ÉB.
        EXPECT_EQ(elementsOf(*root), QStringList({"E", "f", "é", "ab", "aÉ", "éa", "Éb"}));
    }
    auto again = OpenDocFile(path, READ_EXCL);
    ASSERT_TRUE(again);
    EXPECT_EQ(elementsOf(*again), QStringList({"E", "f", "é", "ab", "aÉ", "éa", "Éb"}));
    EXPECT_EQ(readStream(*again, QStringLiteral("ÉA")), QStringLiteral("éa").toUtf8());
    EXPECT_EQ(readStream(*again, QStringLiteral("AÉ")), QStringLiteral("aÉ").toUtf8());
    EXPECT_EQ(readStream(*again, QStringLiteral("F")), QByteArray("f"));
}

TEST(DocFile, DeleteRenameMoveAndCopyElements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.ATT"));
    {
        auto root = CreateDocFile(path, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        writeStream(*root, QStringLiteral("One"), "1");
        writeStream(*root, QStringLiteral("Two"), "2");
        auto sub = root->CreateStorage(QStringLiteral("Sub"), RW_EXCL_CREATE);
        ASSERT_TRUE(sub);
        writeStream(*sub, QStringLiteral("Inner"), "in");

        EXPECT_TRUE(root->RenameElement(QStringLiteral("one"), QStringLiteral("First")));
        // Renaming never replaces: Two exists, so the call fails and First keeps its name.
        EXPECT_FALSE(root->RenameElement(QStringLiteral("First"), QStringLiteral("Two")));
        EXPECT_FALSE(root->RenameElement(QStringLiteral("Missing"), QStringLiteral("X")));
        EXPECT_EQ(s(root->sLastError()), "Missing could not be found.");

        EXPECT_TRUE(root->MoveElementTo(QStringLiteral("Two"), sub.get(), QStringLiteral("Moved"), STGMOVE_MOVE));
        EXPECT_TRUE(root->MoveElementTo(QStringLiteral("First"), sub.get(), QStringLiteral("Copied"), STGMOVE_COPY));
        // Copying collides with "Copied" from the line before, since case does not count in the
        // destination either.
        EXPECT_FALSE(root->MoveElementTo(QStringLiteral("First"), sub.get(), QStringLiteral("copied"), STGMOVE_COPY));
        // A storage cannot go into itself.
        EXPECT_FALSE(root->MoveElementTo(QStringLiteral("Sub"), sub.get(), QStringLiteral("Loop"), STGMOVE_COPY));
        // Sub lies inside root, so copying the root there would again put a storage into itself.
        EXPECT_FALSE(root->CopyTo(sub.get()));

        EXPECT_TRUE(root->DeleteElement(QStringLiteral("FIRST")));
        EXPECT_FALSE(root->DeleteElement(QStringLiteral("First")));
        // Two was moved away and First deleted, which leaves Sub. The copy made of First lives on
        // in Sub, independent of the deletion.
        EXPECT_EQ(elementsOf(*root), QStringList({"Sub/"}));
        EXPECT_EQ(elementsOf(*sub), QStringList({"Inner", "Moved", "Copied"}));
    }
    // CopyTo into another file: streams replaced, storages merged, class id taken.
    const QString other = dir.filePath(QStringLiteral("g.ATT"));
    {
        auto src = OpenDocFile(path, RW_EXCL);
        ASSERT_TRUE(src);
        ASSERT_TRUE(src->SetCLSID(kRootId));
        auto dst = CreateDocFile(other, RW_EXCL_CREATE);
        ASSERT_TRUE(dst);
        // The other case is deliberate in its effect: "SUB" must be merged with the source's "Sub"
        // and not stand beside it. Kept exists only here and must survive, while the old Inner
        // must give way.
        auto dsub = dst->CreateStorage(QStringLiteral("SUB"), RW_EXCL_CREATE);
        writeStream(*dsub, QStringLiteral("Kept"), "k");
        writeStream(*dsub, QStringLiteral("Inner"), "old");
        ASSERT_TRUE(src->CopyTo(dst.get()));
    }
    auto dst = OpenDocFile(other, READ_EXCL);
    ASSERT_TRUE(dst);
    EXPECT_EQ(dst->GetStorageCLSID(), kRootId);
    auto dsub = dst->OpenStorage(QStringLiteral("Sub"), READ_EXCL);
    ASSERT_TRUE(dsub);
    EXPECT_EQ(elementsOf(*dsub), QStringList({"Kept", "Inner", "Moved", "Copied"}));
    EXPECT_EQ(readStream(*dsub, QStringLiteral("Inner")), QByteArray("in"));
}

TEST(DocFile, InvalidNamesAreRefused)
{
    QTemporaryDir dir;
    auto root = CreateDocFile(dir.filePath(QStringLiteral("h.ATT")), RW_EXCL_CREATE);
    ASSERT_TRUE(root);
    // The first name has 32 characters, one more than allowed. The others hold a slash, a
    // backslash, a colon or an exclamation mark, and the last is empty.
    for (const QString &bad : {QString(31 + 1, QLatin1Char('n')), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QStringLiteral("a:b"), QStringLiteral("a!b"), QString()}) {
        SCOPED_TRACE(s(bad));
        EXPECT_FALSE(root->CreateStream(bad, RW_EXCL_CREATE));
        EXPECT_TRUE(root->sLastError().startsWith(QLatin1String("The name")));
    }
    // 31 characters is the longest name accepted.
    EXPECT_TRUE(root->CreateStream(QString(31, QLatin1Char('n')), RW_EXCL_CREATE));
}

TEST(DocFile, ReadOnlyOpeningRefusesChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("i.ATT"));
    {
        auto root = CreateDocFile(path, RW_EXCL_CREATE);
        writeStream(*root, QStringLiteral("S"), "data");
    }
    auto root = OpenDocFile(path, READ_EXCL);
    ASSERT_TRUE(root);
    // The flags of the stream ask for writing, but the root was opened for reading only, and that
    // decides.
    EXPECT_FALSE(root->CreateStream(QStringLiteral("New"), RW_EXCL_CREATE));
    EXPECT_EQ(s(root->sLastError()), "Access Denied.");
    EXPECT_FALSE(root->OpenStream(QStringLiteral("S"), RW_EXCL));
    auto st = root->OpenStream(QStringLiteral("S"), READ_EXCL);
    ASSERT_TRUE(st);
    // A stream opened for reading is usable, but writing to it returns -1 and sets its own error
    // text.
    EXPECT_EQ(st->WriteString("x"), -1);
    EXPECT_EQ(s(st->sLastError()), "Access Denied.");
    EXPECT_FALSE(root->DeleteElement(QStringLiteral("S")));
}

TEST(DocFile, ExclusiveOpeningShutsOthersOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.ATT"));
    auto first = CreateDocFile(path, RW_EXCL_CREATE);
    ASSERT_TRUE(first);
    EXPECT_FALSE(OpenDocFile(path, RW_EXCL));
    // Even a reader that would share with anyone is refused, because the first opener holds the
    // file exclusively.
    EXPECT_FALSE(OpenDocFile(path, STGM_READ | STGM_SHARE_DENY_NONE));
    IStoragePtr none;
    // OpenDocFileEx gives the reason as a code, where OpenDocFile only gives an empty result.
    EXPECT_EQ(OpenDocFileEx(path, RW_EXCL, false, &none), STG_E_SHAREVIOLATION);
    // Replacing the file while writing it back keeps it locked all the time.
    writeStream(*first, QStringLiteral("S"), "x");
    // Commit writes the file while first stays open, so the lock must hold on whatever file then
    // bears the name.
    ASSERT_TRUE(first->Commit());
    EXPECT_FALSE(OpenDocFile(path, RW_EXCL));
    first.reset();

    // The lock is visible to other processes too.
    {
        auto held = OpenDocFile(path, RW_EXCL);
        ASSERT_TRUE(held);
        QProcess probe;
        // The probe asks for a shared lock without waiting. It exits with 7 only if the lock is
        // refused, so getting the lock, or a script error, shows as another code.
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import fcntl,sys\nf=open(sys.argv[1],'rb')\n"
                                    "try:\n fcntl.flock(f,fcntl.LOCK_SH|fcntl.LOCK_NB)\nexcept BlockingIOError:\n sys.exit(7)"),
                     path});
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_EQ(probe.exitCode(), 7) << probe.readAllStandardError().toStdString();
    }

    // Shared readers admit each other but not an exclusive opener.
    auto r1 = OpenDocFile(path, STGM_READ | STGM_SHARE_DENY_WRITE);
    auto r2 = OpenDocFile(path, STGM_READ | STGM_SHARE_DENY_NONE);
    EXPECT_TRUE(r1);
    EXPECT_TRUE(r2);
    EXPECT_FALSE(OpenDocFile(path, RW_EXCL));
    r1.reset();
    r2.reset();
    // Both readers must be released first; while either lived, this exclusive opening would fail
    // like the one above.
    EXPECT_TRUE(OpenDocFile(path, RW_EXCL));
}

TEST(DocFile, ChangesReachTheFileWhenTheLastObjectGoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("k.ATT"));
    // Declared outside the block so that it outlives the root it was created from.
    std::unique_ptr<TDocFileStream> stream;
    {
        auto root = CreateDocFile(path, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        stream = root->CreateStream(QStringLiteral("Late"), RW_EXCL_CREATE);
        ASSERT_TRUE(stream);
    }
    // The root wrapper is gone, the stream still holds the file open.
    EXPECT_EQ(stream->WriteString("written after the root went"), 27);
    // The lock belongs to the open file and not to the root wrapper, so even a reader is shut out
    // while the stream lives.
    EXPECT_FALSE(OpenDocFile(path, READ_EXCL));
    // Dropping the last object writes the file and releases the lock, so this must come before the
    // next opening.
    stream.reset();
    auto root = OpenDocFile(path, READ_EXCL);
    ASSERT_TRUE(root);
    EXPECT_EQ(readStream(*root, QStringLiteral("Late")), QByteArray("written after the root went"));
    // Written whole under a temporary name: nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"k.ATT"}));
}

TEST(DocFile, FileIsReplacedWholeAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.ATT"));
    {
        auto root = CreateDocFile(path, RW_EXCL_CREATE);
        writeStream(*root, QStringLiteral("S"), "v1");
    }
    // These flags amount to 0640, the mode that the replacement file has to take over, as checked
    // below.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        auto root = OpenDocFile(path, RW_EXCL);
        ASSERT_TRUE(root);
        writeStream(*root, QStringLiteral("S"), "v2");
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    // A differing inode number shows that the old file was not overwritten in place. The opening
    // without changes further down must, in turn, keep the number.
    EXPECT_NE(before.st_ino, after.st_ino); // a new file took the name
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    auto root = OpenDocFile(path, READ_EXCL);
    EXPECT_EQ(readStream(*root, QStringLiteral("S")), QByteArray("v2"));

    // Opening without changing anything leaves the file as it was.
    root.reset();
    { auto untouched = OpenDocFile(path, RW_EXCL); }
    struct stat same {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &same), 0);
    EXPECT_EQ(same.st_ino, after.st_ino);
}

TEST(DocFile, NonCompoundAndMissingFilesGiveNil)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("plain.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a compound file, just some text that is long enough to have a header");
    }
    IStoragePtr none;
    // A file that exists but is no compound file gets a code of its own, distinct from the one for
    // a missing file below.
    EXPECT_EQ(OpenDocFileEx(text, RW_EXCL, false, &none), STG_E_FILEALREADYEXISTS);
    EXPECT_FALSE(OpenDocFile(text, RW_EXCL));
    EXPECT_FALSE(OpenDocFile(dir.filePath(QStringLiteral("missing.ATT")), RW_EXCL));
    EXPECT_EQ(OpenDocFileEx(dir.filePath(QStringLiteral("missing.ATT")), RW_EXCL, false, &none), STG_E_FILENOTFOUND);
    // Creating a file does not create its parent folders.
    EXPECT_FALSE(CreateDocFile(dir.filePath(QStringLiteral("no/folder/x.ATT")), RW_EXCL_CREATE));
    // The text file is untouched by the failed opening.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("this is not"));
    // A cut-off compound file is refused, not a crash.
    const QString cut = dir.filePath(QStringLiteral("cut.ATT"));
    {
        auto root = CreateDocFile(cut, RW_EXCL_CREATE);
        writeStream(*root, QStringLiteral("Big"), pattern(50000, 1));
    }
    // 2,000 bytes leave the 512-byte header and not quite three sectors, far less than the
    // 50,000-byte stream needs.
    QFile::resize(cut, 2000);
    EXPECT_FALSE(OpenDocFile(cut, READ_EXCL));
    int exitCode = 0;
    readWithOlefile(text, &exitCode);
    // The script reports a file it does not accept with exit code 2. The variable starts at 0, so
    // a timeout would not pass for that.
    EXPECT_EQ(exitCode, 2);
}

// Damaged files (bytes flipped, cut short, garbage spliced in) must be refused or
// read, never crash or hang the reader. Bounded: a few hundred variants.
TEST(DocFile, DamagedFilesAreRefusedOrReadButNeverCrash)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.ATT"));
    {
        auto root = CreateDocFile(good, RW_EXCL_CREATE);
        ASSERT_TRUE(root);
        writeStream(*root, QStringLiteral("INDEX"), "a\r\nb\r\n");
        writeStream(*root, QStringLiteral("ATTACH0000"), pattern(9000, 5));
        writeStream(*root, QStringLiteral("ATTACH0001"), pattern(300, 9));
        auto sub = root->CreateStorage(QStringLiteral("Sub"), RW_EXCL_CREATE);
        writeStream(*sub, QStringLiteral("Inner"), pattern(5000, 2));
    }
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();

    // A std::function is needed because the lambda calls itself by name. It opens and reads what
    // the storage lists; an element that cannot be opened is skipped, as refusal is an allowed
    // outcome.
    std::function<void(TDocFileStorage &, int)> readAllOf = [&](TDocFileStorage &st, int depth) {
        QStringList names;
        QList<std::uint32_t> types;
        // Names and types are collected first and opened after the enumeration has ended. Its
        // result is ignored, since a damaged directory may make it fail.
        st.EnumElements(
            [&](const QString &n, std::uint32_t t, void *) {
                names << n;
                types << t;
                return true;
            },
            nullptr);
        for (int i = 0; i < names.size(); ++i) {
            if (types[i] == STGTY_STREAM) {
                if (auto s1 = st.OpenStream(names[i], READ_EXCL))
                    (void)s1->ReadString();
            } else if (depth < 8) {
                if (auto sub = st.OpenStorage(names[i], READ_EXCL))
                    readAllOf(*sub, depth + 1);
            }
        }
    };

    // The seed is fixed and this generator's output is laid down by the C++ standard, so a round
    // that fails will fail again with the same bytes.
    std::mt19937 rng(1217);
    const QString bad = dir.filePath(QStringLiteral("bad.ATT"));
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = original;
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The remainder needs a size above zero, which holds because truncation below leaves
            // at least one byte.
            const qsizetype at = qsizetype(rng() % quint32(bytes.size()));
            switch (rng() % 3) {
            case 0:
                bytes[at] = char(rng());
                break;
            case 1: // the header and directory matter most: hit them more often
                // The remainder never exceeds at, so the index stays valid even when an earlier
                // edit has cut the data below 512 bytes.
                bytes[at % 512] = char(rng());
                break;
            case 2:
                // Later edits of the same round work on the shortened data, so cuts and changed
                // bytes combine.
                bytes.truncate(std::max<qsizetype>(at, 1));
                break;
            }
        }
        QFile out(bad);
        // Without Truncate, a short variant could keep the tail of a longer one from an earlier
        // round.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closing flushes the buffered bytes, so the reader sees the whole variant.
        out.close();
        if (auto root = OpenDocFile(bad, READ_EXCL)) {
            ++opened;
            readAllOf(*root, 0);
        }
    }
    // How many files open is only reported, not checked. The test passes by getting here without a
    // crash or a hang.
    SUCCEED() << opened << " of 1500 damaged files could still be opened";
}
