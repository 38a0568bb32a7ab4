// Publishing the built site to a folder: the folder ends up holding exactly
// the new site's files (its sub-folders and access mode kept), from a new
// folder, over an old site, through a link, and with no staging left behind.

#include <publish/folderpublish.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::status;

namespace {
// Creates the parent folders first, as opening a file for writing does not. A failed ASSERT here
// leaves only this helper, so the calling test runs on, marked as failed.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// A file that cannot be opened reads as empty, so compare with non-empty bytes to prove that it
// exists.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Sorted by name so that two folders can be compared directly. Sub-folders are left out, which
// lets a site that keeps its images folder still equal the build.
QStringList filesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

TEST(FolderPublish, ReplacesTheSiteWholeAndKeepsWhatIsNotOurs)
{
    QTemporaryDir dir;
    const QString build = dir.filePath(QStringLiteral("build"));
    // Fifty pages and the search page make the 51 files expected in the published count.
    for (int i = 0; i < 50; ++i)
        write(build + QStringLiteral("/inq%1.htm").arg(i), QByteArray("new page ") + QByteArray::number(i));
    write(build + QStringLiteral("/searchinquiry.htm"), "search");

    struct Case {
        const char *name;
        bool exists;
        bool withSubFolder;
        bool throughLink;
    } cases[] = {
        {"a folder that does not exist yet", false, false, false},
        {"an old site", true, false, false},
        {"an old site with a folder of the owner's", true, true, false},
        {"an old site named through a link", true, false, true},
    };
    for (const Case &c : cases) {
        // Each case has a parent folder of its own, so leftovers of one cannot show up in another.
        // In the first case the parent does not exist either, and publishing has to create both
        // levels.
        const QString parent = dir.filePath(QString::fromLatin1(c.name));
        const QString real = parent + QStringLiteral("/site");
        if (c.exists) {
            write(real + QStringLiteral("/searchinquiry.htm"), "old search");
            write(real + QStringLiteral("/inq0.htm"), "old page");
            write(real + QStringLiteral("/withdrawn.htm"), "withdrawn");
            // Others get no access, a mode that a newly made folder would not normally have, so
            // the later check can tell whether the old mode was carried over.
            QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        }
        if (c.withSubFolder)
            write(real + QStringLiteral("/images/logo.gif"), "the owner's logo");
        QString target = real;
        if (c.throughLink) {
            target = parent + QStringLiteral("/published");
            ASSERT_TRUE(QFile::link(real, target));
        }
        auto done = publishToFolder(build, target, {});
        ASSERT_TRUE(done) << c.name << done.error().toStdString();
        // The old site is removed in a separate step after publishing, and this must come before
        // the check for leftovers beside the site.
        EXPECT_TRUE(removeOldSite(*done)) << c.name;
        EXPECT_EQ(filesOf(real), filesOf(build)) << c.name;
        EXPECT_EQ(read(real + QStringLiteral("/inq0.htm")), QByteArray("new page 0")) << c.name;
        EXPECT_EQ(done->published, 51) << c.name;
        // All three old files count as removed, including the two whose names the new site uses
        // again. The owner's logo is not counted.
        EXPECT_EQ(done->removed, c.exists ? 3 : 0) << c.name;
        if (c.withSubFolder)
            EXPECT_EQ(read(real + QStringLiteral("/images/logo.gif")), QByteArray("the owner's logo")) << c.name;
        if (c.exists && !c.withSubFolder)
            EXPECT_FALSE(QFile::permissions(real) & QFile::ReadOther) << c.name;
        // The link itself must survive, with the new files in the folder it points to.
        if (c.throughLink)
            EXPECT_TRUE(QFileInfo(target).isSymLink()) << c.name;
        // Nothing of the staging is left beside the site.
        QStringList beside = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Only the site and the link to it may remain. Hidden entries are listed too, because a
        // staging folder's name can start with a dot.
        beside.removeAll(QStringLiteral("site"));
        beside.removeAll(QStringLiteral("published"));
        EXPECT_TRUE(beside.isEmpty()) << c.name << beside.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(FolderPublish, LeftoversOfAnInterruptedRunAreCleared)
{
    QTemporaryDir dir;
    const QString build = dir.filePath(QStringLiteral("build"));
    write(build + QStringLiteral("/searchinquiry.htm"), "search");
    // A staging folder for the same site name, left half filled; the next publish to that site
    // must clear it.
    write(dir.filePath(QStringLiteral(".site.kvstaging-123-abc/inq1.htm")), "half a site");
    auto done = publishToFolder(build, dir.filePath(QStringLiteral("site")), {});
    ASSERT_TRUE(done);
    EXPECT_TRUE(removeOldSite(*done));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral(".site.kvstaging-123-abc"))));
    EXPECT_EQ(filesOf(dir.filePath(QStringLiteral("site"))), QStringList{QStringLiteral("searchinquiry.htm")});
}
