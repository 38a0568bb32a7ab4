#include <core/atomicfile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The old content stays until the new one is complete; no temporary file is left behind.
TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("JOB.INI"));
    ASSERT_TRUE(kv::writeFileAtomically(path, "old").ok());
    ASSERT_TRUE(kv::writeFileAtomically(path, "new content").ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new content"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(AtomicFile, MissingFolderIsAnErrorWithThePath)
{
    auto r = kv::writeFileAtomically(QStringLiteral("/nonexistent-kv/folder/x.ini"), "x");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("/nonexistent-kv/folder/x.ini")));
    EXPECT_EQ(r.errorKind(), kv::ErrorKind::Io);
}
