/*
 * Tests the files that carry mail messages: how their base names are made, where their folders lie
 * and how a message changes state. A message keeps its base name all the way; its state is its
 * extension, together with the folder it lies in. MessageFolder looks names up in any letter case,
 * so the tests write files in mixed spelling and check that no second spelling of a name is left
 * behind. The folders are temporary, apart from the name and path tests, which only compare
 * strings.
 */
#include <services/common/postoffice.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::services;

namespace {

// The file is closed when f goes out of scope, so a rename or a read right after the call sees the
// whole text.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

// Gives an empty array when the file can't be opened, which differs from each text the tests
// expect.
QByteArray readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PostOffice, BaseNames)
{
    // The folder part is dropped for both kinds of slash, and the name ends at its first dot, so
    // GUID.ESM.bak gives GUID and not GUID.ESM.
    EXPECT_EQ(messageBaseName(QStringLiteral("/x/Out/ABC.out")), QStringLiteral("ABC"));
    EXPECT_EQ(messageBaseName(QStringLiteral("C:\\x\\ABC.KVE")), QStringLiteral("ABC"));
    EXPECT_EQ(messageBaseName(QStringLiteral("GUID.ESM.bak")), QStringLiteral("GUID"));
    const QDateTime t(QDate(2026, 12, 17), QTime(9, 8, 7, 6));
    // Date and time down to the millisecond, then the number padded to three digits: 20261217
    // 090807 006 and 007. A longer number such as 1234 is kept whole.
    EXPECT_EQ(pop3BaseName(t, 7), QStringLiteral("20261217090807006007"));
    EXPECT_EQ(pop3BaseName(t, 1234), QStringLiteral("202612170908070061234"));
    EXPECT_NE(pop3BaseName(t, 1), pop3BaseName(t, 2));
    // The name is the hexadecimal form of the time as a double that counts days from 1899-12-30.
    // The first of January 1900 is day 2, and 18:00 adds 18/24 = 0.75.
    const QString client = clientBaseName(QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
    EXPECT_EQ(client, QStringLiteral("4006000000000000")); // the bits of 2.75
    const QString guid = escalationBaseName();
    // 32 hexadecimal digits are a GUID without braces and hyphens.
    EXPECT_EQ(guid.size(), 32);
    EXPECT_EQ(guid, guid.toUpper());
}

TEST(PostOffice, FoldersFromSettings)
{
    const auto server = kv::ServerFolder::fromStored(QStringLiteral("/srv/kv"));
    // The settings group is empty, so the folders checked below are the defaults. The inbox and
    // job queue lie under the server folder, the mail drop under the program folder.
    const auto settings = PostOfficeSettings::read(SettingsGroup(), server);
    const auto folders = PostOfficeFolders::from(settings, server, QStringLiteral("/opt/sched"),
                                                 QStringLiteral("\\\\host\\share\\Links"));
    EXPECT_EQ(folders.inbox, QStringLiteral("/srv/kv/PostOfficeBoxes/In/"));
    EXPECT_EQ(folders.mailDrop, QStringLiteral("/opt/sched/EMail/"));
    EXPECT_EQ(folders.jobQueue, QStringLiteral("/srv/kv/JOBQUEUE/"));
    // The backslashes are turned, the two leading ones become a single slash, and a final slash is
    // added.
    EXPECT_EQ(folders.links, QStringLiteral("/host/share/Links/"));
    // Without a stored links folder the default is Links under the server folder. The server
    // folder ends with a slash here, which must not be doubled.
    EXPECT_EQ(PostOfficeFolders::from(settings, kv::ServerFolder::fromStored(QStringLiteral("/srv/kv/")),
                                      QStringLiteral("/o"))
                  .links,
              QStringLiteral("/srv/kv/Links/"));
    // A server folder mapped by path rules maps the stored links folder by
    // the same rules.
    const auto mapped = kv::ServerFolder::fromStored(
        QStringLiteral("K:\\Kelvaro"), kv::fs::StoredPathMapper({{QStringLiteral("K:"), QStringLiteral("/mnt/k")}}));
    // The rule replaces K: with /mnt/k, and the rest of the path follows with its slashes turned.
    EXPECT_EQ(PostOfficeFolders::from(settings, mapped, QStringLiteral("/o"), QStringLiteral("K:\\Kelvaro\\Links\\")).links,
              QStringLiteral("/mnt/k/Kelvaro/Links/"));
}

// Files written by other programs in any letter case are found and listed.
TEST(PostOffice, MixedCaseFilesAreFound)
{
    QTemporaryDir dir;
    writeText(dir.filePath(QStringLiteral("AAAA.KVE")), "a");
    writeText(dir.filePath(QStringLiteral("bbbb.kve")), "b");
    writeText(dir.filePath(QStringLiteral("CCCC.Kve")), "c");
    writeText(dir.filePath(QStringLiteral("CCCC.bcc")), "bcc");
    writeText(dir.filePath(QStringLiteral("DDDD.out")), "d");
    writeText(dir.filePath(QStringLiteral("EEEE.kve.tmp")), "e");
    const MessageFolder out(dir.path());
    // AAAA.KVE, bbbb.kve and CCCC.Kve count; EEEE.kve.tmp doesn't, because its name goes on after
    // the extension.
    EXPECT_EQ(out.list(ext::Pending).size(), 3);
    EXPECT_EQ(out.list(ext::InJob), QStringList{dir.filePath(QStringLiteral("DDDD.out"))});
    // The lookup ignores case, but the path comes back as the file is spelled on disk, so it can
    // be opened on a file system that tells cases apart.
    EXPECT_EQ(out.find(QStringLiteral("cccc"), ext::Bcc), dir.filePath(QStringLiteral("CCCC.bcc")));
    EXPECT_EQ(out.find(QStringLiteral("DDDD"), ext::InJob), dir.filePath(QStringLiteral("DDDD.out")));
    EXPECT_EQ(out.find(QStringLiteral("ZZZZ"), ext::InJob), std::nullopt);
    // A base name with a path in it finds nothing.
    EXPECT_EQ(out.find(QStringLiteral("../x"), ext::InJob), std::nullopt);
}

// The states of an outgoing message: pending, in a job, then sent (moved) or failed.
TEST(PostOffice, StateChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Out")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Sent")));
    const MessageFolder out(dir.filePath(QStringLiteral("Out")));
    const MessageFolder sent(dir.filePath(QStringLiteral("Sent")));
    writeText(out.pathFor(QStringLiteral("M1"), QStringLiteral(".kve")), "message one");
    writeText(out.pathFor(QStringLiteral("M2"), QStringLiteral(".KVE")), "message two");

    auto inJob = out.changeState(QStringLiteral("M1"), ext::Pending, ext::InJobScheduler);
    ASSERT_TRUE(inJob.ok()) << inJob.error().toStdString();
    EXPECT_TRUE(inJob->endsWith(QStringLiteral("/M1.out")));
    // The change is a rename: the pending file is gone once the message is in a job.
    EXPECT_FALSE(out.find(QStringLiteral("M1"), ext::Pending).has_value());

    // A second message whose target name already exists (any case) is not overwritten.
    writeText(out.pathFor(QStringLiteral("M2"), QStringLiteral(".OUT")), "older copy");
    // M2.out and M2.OUT are different files where case counts, so a bare rename would succeed and
    // leave both. The refusal needs a lookup in any case.
    EXPECT_FALSE(out.changeState(QStringLiteral("M2"), ext::Pending, ext::InJobScheduler).ok());
    EXPECT_EQ(readText(out.pathFor(QStringLiteral("M2"), QStringLiteral(".OUT"))), QByteArray("older copy"));
    // Explicit replacement leaves one spelling of the name.
    ASSERT_TRUE(out.changeState(QStringLiteral("M2"), ext::Pending, ext::InJobScheduler, kv::fs::Existing::Replace).ok());
    // The two are M1.out and M2.out. Had the old M2.OUT stayed beside the new file, there would be
    // three.
    EXPECT_EQ(out.list(ext::InJob).size(), 2);
    EXPECT_EQ(readText(out.pathFor(QStringLiteral("M2"), QStringLiteral(".out"))), QByteArray("message two"));

    // Sent: moved to the Sent folder as .KVE, replacing a file of that name.
    writeText(sent.pathFor(QStringLiteral("M1"), QStringLiteral(".kve")), "stale");
    auto moved = out.moveTo(sent, QStringLiteral("M1"), ext::InJob, ext::Pending, kv::fs::Existing::Replace);
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    EXPECT_EQ(readText(*moved), QByteArray("message one"));
    // The stale M1.kve has to go although the moved file is spelled with another extension case;
    // otherwise the message would be listed twice.
    EXPECT_EQ(sent.list(ext::Pending).size(), 1);
    // Failed: .OUT to .KVF.
    ASSERT_TRUE(out.changeState(QStringLiteral("M2"), ext::InJob, ext::Failed).ok());
    EXPECT_TRUE(out.find(QStringLiteral("m2"), ext::Failed).has_value());
    // Copy keeps the source.
    ASSERT_TRUE(sent.copyTo(out, QStringLiteral("M1"), ext::Pending, ext::Pending, kv::fs::Existing::Replace).ok());
    EXPECT_TRUE(sent.find(QStringLiteral("M1"), ext::Pending).has_value());
    EXPECT_TRUE(out.find(QStringLiteral("M1"), ext::Pending).has_value());
    // A base name with no file gives an error result, so callers can't take a missing message for
    // a changed one.
    EXPECT_FALSE(out.changeState(QStringLiteral("nothing"), ext::Pending, ext::InJob).ok());
}

TEST(PostOffice, UniqueClientBaseName)
{
    QTemporaryDir dir;
    const MessageFolder out(dir.path());
    const QDateTime t(QDate(2026, 12, 17), QTime(10, 0, 0, 0));
    const QString first = uniqueClientBaseName(out, t);
    // The first name is taken by a file in lower case, so the search for a free name has to ignore
    // case to see it.
    writeText(out.pathFor(first.toLower(), QStringLiteral(".kve")), "x");
    const QString second = uniqueClientBaseName(out, t);
    EXPECT_NE(first, second);
    // A taken name is avoided by moving the time on by one millisecond, which changes the bits the
    // name is made from.
    EXPECT_EQ(second, clientBaseName(t.addMSecs(1)));
}
