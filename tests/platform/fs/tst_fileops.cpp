/*
 * Checks renaming, copying and moving of files under the two collision modes, Keep and Replace,
 * where names that differ only in case count as the same name. The tests build real files in
 * temporary folders, run an operation, and then read back both the contents and the exact
 * spellings left on disk. The last test does the same through a FolderNames listing, which has to
 * stay in step with the folder from one rename to the next.
 */
#include <fs/fileops.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kv::fs;

namespace {

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // ASSERT_TRUE returns from this helper only, so a failed open marks the test failed but the
    // calling test still runs on. The macro also requires the helper to return void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

QByteArray readText(const QString &path)
{
    // An unreadable file and an empty one give the same empty array, so comparing with a non-empty
    // text also checks that the file exists.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Keep never overwrites, not even a file whose name differs only in case.
TEST(FileOps, RenameKeepAndReplace)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.kve"));
    writeText(a, "new");
    writeText(dir.filePath(QStringLiteral("A.OUT")), "old");
    EXPECT_FALSE(renameFile(a, dir.filePath(QStringLiteral("a.out")), Existing::Keep).ok());
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("A.OUT"))), QByteArray("old"));
    ASSERT_TRUE(renameFile(a, dir.filePath(QStringLiteral("a.out")), Existing::Replace).ok());
    // Replace removes the colliding A.OUT as well as the source a.kve, so one name is left, in the
    // spelling the caller asked for.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.out")});
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("a.out"))), QByteArray("new"));
    // Changing only the case of a name is allowed with Keep.
    ASSERT_TRUE(renameFile(dir.filePath(QStringLiteral("a.out")), dir.filePath(QStringLiteral("a.OUT")),
                           Existing::Keep).ok());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.OUT")});
    EXPECT_FALSE(renameFile(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("x")),
                            Existing::Keep).ok());
}

TEST(FileOps, CopyAndMove)
{
    QTemporaryDir src, dst;
    const QString from = src.filePath(QStringLiteral("m.KVE"));
    writeText(from, QByteArray(200000, 'x'));
    writeText(dst.filePath(QStringLiteral("M.kve")), "stale");
    EXPECT_FALSE(copyFile(from, dst.filePath(QStringLiteral("m.KVE")), Existing::Keep).ok());
    ASSERT_TRUE(copyFile(from, dst.filePath(QStringLiteral("m.KVE")), Existing::Replace).ok());
    EXPECT_EQ(QDir(dst.path()).entryList(QDir::Files), QStringList{QStringLiteral("m.KVE")});
    EXPECT_EQ(readText(dst.filePath(QStringLiteral("m.KVE"))).size(), 200000);
    EXPECT_TRUE(QFile::exists(from));
    // Keep succeeds here because the target folder holds m.KVE but no spelling of n.KVE.
    ASSERT_TRUE(moveFile(from, dst.filePath(QStringLiteral("n.KVE")), Existing::Keep).ok());
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(readText(dst.filePath(QStringLiteral("n.KVE"))).size(), 200000);
}

// Between file systems a move is a complete copy first, then the delete.
TEST(FileOps, MoveAcrossFileSystems)
{
    QTemporaryDir local;
    const QString shm = QStringLiteral("/dev/shm");
    struct stat a {}, b {};
    // st_dev identifies the file system; with equal values the move could be a plain rename and
    // the copy path would stay untested.
    if (::stat(QFile::encodeName(local.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(shm).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system here";
    QTemporaryDir other(shm + QStringLiteral("/kvfs-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString from = local.filePath(QStringLiteral("x.OUT"));
    writeText(from, "payload");
    ASSERT_TRUE(moveFile(from, other.filePath(QStringLiteral("x.KVE")), Existing::Replace).ok());
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(readText(other.filePath(QStringLiteral("x.KVE"))), QByteArray("payload"));
    // A single entry shows that no temporary or partial copy stays behind in the target folder.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files).size(), 1);
}

// Renames through one listing of the folder follow the rules of a plain
// Keep rename: another spelling of the target blocks it, a change of case
// alone does not, and the listing follows the renames it made.
TEST(FileOps, RenamesWithinOneListing)
{
    QTemporaryDir dir;
    writeText(dir.filePath(QStringLiteral("m1.out")), "1");
    writeText(dir.filePath(QStringLiteral("M2.OUT")), "2");
    writeText(dir.filePath(QStringLiteral("m2.kve")), "older");
    // The listing is made after the three files exist, and the folder is passed with its closing
    // slash.
    FolderNames names(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(names.find(QStringLiteral("M1.OUT")), QStringLiteral("m1.out"));
    EXPECT_FALSE(names.find(QStringLiteral("m3.OUT")).has_value());

    ASSERT_TRUE(renameWithin(names, QStringLiteral("m1.out"), QStringLiteral("m1.KVE")).ok());
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("m1.KVE"))), QByteArray("1"));
    EXPECT_EQ(names.find(QStringLiteral("M1.kve")), QStringLiteral("m1.KVE"));
    EXPECT_FALSE(names.find(QStringLiteral("m1.out")).has_value());

    // M2.KVE and the existing m2.kve are the same name here, so the rename fails and both files
    // keep their contents.
    const auto blocked = renameWithin(names, QStringLiteral("M2.OUT"), QStringLiteral("M2.KVE"));
    EXPECT_FALSE(blocked.ok());
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("m2.kve"))), QByteArray("older"));
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("M2.OUT"))), QByteArray("2"));

    ASSERT_TRUE(renameWithin(names, QStringLiteral("m1.KVE"), QStringLiteral("M1.kve")).ok());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("M1.kve"))));
    EXPECT_FALSE(renameWithin(names, QStringLiteral("gone"), QStringLiteral("x")).ok());
}
