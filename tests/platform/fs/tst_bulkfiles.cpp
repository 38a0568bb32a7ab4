// Many files at once: an exclusive copy without a sync per file, one sync for
// the batch, a folder swap, and a tree removal that never follows a link.

#include <fs/bulkfiles.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Builds small files and folders in a temporary directory, runs the bulk operations on them, and
// reads the contents back to see which bytes ended up where. A failed open in this helper ends
// only the helper, not the calling test, so the damage shows in the later checks.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// A file that cannot be opened reads as empty, so the expected contents below are never empty.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(BulkFiles, CopyNewFileNeverOverwrites)
{
    QTemporaryDir dir;
    // Large enough that a copy working through a small buffer has to loop.
    const QByteArray big(300000, 'z');
    write(dir.filePath("a"), big);
    ASSERT_TRUE(kv::fs::copyNewFile(dir.filePath("a"), dir.filePath("b")));
    EXPECT_EQ(read(dir.filePath("b")), big);
    write(dir.filePath("c"), "keep");
    EXPECT_FALSE(kv::fs::copyNewFile(dir.filePath("a"), dir.filePath("c")));
    EXPECT_EQ(read(dir.filePath("c")), QByteArray("keep"));
    EXPECT_FALSE(kv::fs::copyNewFile(dir.filePath("missing"), dir.filePath("d")));
    EXPECT_TRUE(kv::fs::syncFileSystemOf(dir.path()));
}

TEST(BulkFiles, ExchangeSwapsTwoFolders)
{
    QTemporaryDir dir;
    write(dir.filePath("one/x"), "1");
    write(dir.filePath("two/y"), "2");
    auto swapped = kv::fs::exchangeFolders(dir.filePath("one"), dir.filePath("two"));
    ASSERT_TRUE(swapped);
    // Two levels of result: the outer one reports an error, the inner one says whether the swap
    // was possible at all.
    if (!*swapped)
        GTEST_SKIP() << "this file system cannot swap in one step";
    // The folder names stay and the contents trade places: y was written under two and is now
    // found under one.
    EXPECT_EQ(read(dir.filePath("one/y")), QByteArray("2"));
    EXPECT_EQ(read(dir.filePath("two/x")), QByteArray("1"));
}

TEST(BulkFiles, RemoveFolderTreeRemovesLinksNotWhatTheyName)
{
    QTemporaryDir dir;
    write(dir.filePath("outside/precious.txt"), "keep me");
    write(dir.filePath("tree/a.htm"), "a");
    write(dir.filePath("tree/sub/deeper/b.htm"), "b");
    // A removal that went through this link would delete precious.txt outside the tree.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), dir.filePath("tree/link-to-folder")));
    ASSERT_TRUE(QFile::link(dir.filePath("outside/precious.txt"), dir.filePath("tree/sub/link-to-file")));
    ASSERT_TRUE(kv::fs::removeFolderTree(dir.filePath("tree")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree")));
    EXPECT_EQ(read(dir.filePath("outside/precious.txt")), QByteArray("keep me"));
    // A missing folder is nothing to do; a link given as the tree is refused.
    EXPECT_TRUE(kv::fs::removeFolderTree(dir.filePath("tree")));
    // Here the root itself is a link, so following it would empty the outside folder.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), dir.filePath("alias")));
    EXPECT_FALSE(kv::fs::removeFolderTree(dir.filePath("alias")));
    EXPECT_EQ(read(dir.filePath("outside/precious.txt")), QByteArray("keep me"));
}
