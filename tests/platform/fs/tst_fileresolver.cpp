/*
 * Checks how a path in any letter case, with slashes or backslashes, is matched to the real names
 * on a case-sensitive file system. find answers with the spelling on disk or with nullopt, while
 * resolveForWrite also accepts components that do not exist yet. The tests create real folders and
 * files, then compare whole result paths.
 */
#include <fs/fileresolver.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::fs::defaultFileResolver;

namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

// Mixed-case post-office files are found under any spelling, component by component.
TEST(FileResolver, FindsMixedCaseNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("PostOfficeBoxes/Out")));
    touch(dir.filePath(QStringLiteral("PostOfficeBoxes/Out/Msg0001.Out")));
    const auto &r = defaultFileResolver();
    struct Row { const char *relative; const char *expected; };
    // A dot, doubled slashes and a closing slash are dropped from the result, as in the third row.
    // The fourth row gives nothing although the file exists, because a path with .. is refused.
    const Row rows[] = {
        {"postofficeboxes/OUT/MSG0001.OUT", "PostOfficeBoxes/Out/Msg0001.Out"},
        {"POSTOFFICEBOXES\\out\\msg0001.out", "PostOfficeBoxes/Out/Msg0001.Out"},
        {"./PostOfficeBoxes//Out/", "PostOfficeBoxes/Out"},
        {"PostOfficeBoxes/Out/../Out/Msg0001.Out", nullptr},
        {"PostOfficeBoxes/Out/Msg0001.KVE", nullptr},
        {"PostOfficeBoxes/Sent", nullptr},
    };
    for (const Row &row : rows) {
        const auto found = r.find(dir.path(), QString::fromLatin1(row.relative));
        if (row.expected)
            EXPECT_EQ(found, dir.path() + QLatin1Char('/') + QString::fromLatin1(row.expected)) << row.relative;
        else
            EXPECT_EQ(found, std::nullopt) << row.relative;
    }
    // The one-argument form takes the whole path at once, here with both kinds of separator mixed.
    EXPECT_EQ(r.find(dir.path() + QStringLiteral("\\POSTOFFICEBOXES/out")),
              dir.path() + QStringLiteral("/PostOfficeBoxes/Out"));
}

TEST(FileResolver, ExactSpellingWinsThenByteOrder)
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("b.KVE")));
    touch(dir.filePath(QStringLiteral("B.kve")));
    const auto &r = defaultFileResolver();
    EXPECT_EQ(r.find(dir.path(), QStringLiteral("b.KVE")), dir.filePath(QStringLiteral("b.KVE")));
    EXPECT_EQ(r.find(dir.path(), QStringLiteral("B.kve")), dir.filePath(QStringLiteral("B.kve")));
    // Neither file is spelled b.kve, so byte order decides: 'B' is 0x42 and sorts before 'b',
    // 0x62.
    EXPECT_EQ(r.find(dir.path(), QStringLiteral("b.kve")), dir.filePath(QStringLiteral("B.kve")));
}

TEST(FileResolver, ResolveForWriteKeepsExistingSpelling)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("JobQueue")));
    const auto &r = defaultFileResolver();
    EXPECT_EQ(r.resolveForWrite(dir.path(), QStringLiteral("JOBQUEUE\\260101.JOB")),
              dir.path() + QStringLiteral("/JobQueue/260101.JOB"));
    // New does not exist, so it and the file name are kept as the caller spelled them.
    EXPECT_EQ(r.resolveForWrite(dir.path(), QStringLiteral("New/x.ini")), dir.path() + QStringLiteral("/New/x.ini"));
    EXPECT_EQ(r.resolveForWrite(dir.path(), QStringLiteral("../x.ini")), QString());
}
