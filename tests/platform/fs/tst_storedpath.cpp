/*
 * Checks the translation of stored Windows-style paths into local ones, first through a table of
 * prefixes and then without one, and the rule that a folder path ends in a single slash.
 */
#include <fs/storedpath.h>

#include <gtest/gtest.h>

using namespace kv::fs;

TEST(StoredPath, MappingTable)
{
    const StoredPathMapper mapper({{QStringLiteral("\\\\FileServer\\Kelvaro"), QStringLiteral("/srv/kelvaro")},
                                   {QStringLiteral("K:"), QStringLiteral("/mnt/k")},
                                   {QStringLiteral("K:\\Deep"), QStringLiteral("/deep")}});
    struct Row { const char *stored, *local; };
    // Prefixes match without regard to case and only at whole components, so kelvaroX misses the
    // Kelvaro entry. The longest match wins: K:\deep\a gives /deep/a, not /mnt/k/deep/a, although
    // K: is listed first. A drive letter without an entry is simply dropped.
    const Row rows[] = {
        {"\\\\fileserver\\KELVARO\\PostOfficeBoxes\\In\\", "/srv/kelvaro/PostOfficeBoxes/In/"},
        {"\\\\fileserver\\kelvaroX\\a", "/fileserver/kelvaroX/a"},
        {"\\\\other\\share\\a.txt", "/other/share/a.txt"},
        {"k:\\JobQueue\\x.JOB", "/mnt/k/JobQueue/x.JOB"},
        {"K:\\deep\\a", "/deep/a"},
        {"C:\\Kelvaro\\Out\\", "/Kelvaro/Out/"},
        {"C:", "/"},
        {"/srv/already/local", "/srv/already/local"},
        {"relative\\sub\\file.KVE", "relative/sub/file.KVE"},
        {"a\\\\b//c", "a/b/c"},
        {"", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(mapper.toLocal(QString::fromLatin1(row.stored)), QString::fromLatin1(row.local)) << row.stored;
    EXPECT_EQ(localPathFromStored(QStringLiteral("D:\\x")), QStringLiteral("/x"));
}

TEST(StoredPath, TrailingSeparator)
{
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/a/b//")), QStringLiteral("/a/b/"));
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/a\\")), QStringLiteral("/a/"));
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/")), QStringLiteral("/"));
}
