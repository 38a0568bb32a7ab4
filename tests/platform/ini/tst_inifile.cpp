/*
 * Compares two ways of working on an INI file: IniFile, whose writes reach the disk at once, and
 * MemIniFile, which works on a copy in memory until updateFile. Readers pass a default that comes
 * back for a missing file, a missing key or an unreadable number. The later tests use inode
 * numbers, a forked second writer and a killed child to show that a write replaces the file as a
 * whole and that writers in separate processes keep each other's keys.
 */
#include <ini/inifile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::ini;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(IniFile, MissingFileReadsDefaults)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(ini.readString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("a"), QStringLiteral("b"), 7), 7);
    EXPECT_TRUE(ini.readBool(QStringLiteral("a"), QStringLiteral("b"), true));
    EXPECT_TRUE(ini.readSections().isEmpty());
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("a")));
    EXPECT_TRUE(ini.eraseSection(QStringLiteral("a")).ok());
    EXPECT_FALSE(QFile::exists(ini.fileName()));
}

TEST(IniFile, TypedValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[n]\r\ndec= 42 \r\nneg=-3\r\nhex=$1F\r\nhex2=0x10\r\nbad=12abc\r\nempty=\r\nt=True\r\n");
    f.close();
    IniFile ini(path);
    struct Row { const char *key; int expected; };
    // Both $ and 0x introduce hexadecimal, so $1F is 16 + 15 = 31. A value must be a number from
    // end to end: 12abc gives the default -1 rather than 12.
    const Row rows[] = {{"dec", 42}, {"neg", -3}, {"hex", 31}, {"hex2", 16}, {"bad", -1}, {"empty", -1},
                        {"t", -1}, {"missing", -1}};
    for (const Row &row : rows)
        EXPECT_EQ(ini.readInteger(QStringLiteral("N"), QString::fromLatin1(row.key), -1), row.expected) << row.key;
    // 42 counts as true, so true is not limited to the 1 that writeBool stores.
    EXPECT_TRUE(ini.readBool(QStringLiteral("n"), QStringLiteral("dec"), false));
    EXPECT_FALSE(ini.readBool(QStringLiteral("n"), QStringLiteral("bad"), false));

    ASSERT_TRUE(ini.writeBool(QStringLiteral("n"), QStringLiteral("flag"), true).ok());
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("N"), QStringLiteral("DEC"), 43).ok());
    EXPECT_EQ(ini.readString(QStringLiteral("n"), QStringLiteral("flag"), {}), QStringLiteral("1"));
    // The write through DEC keeps the file's own spelling dec, but the blanks around 42 go with
    // the old value.
    EXPECT_TRUE(readAll(path).contains("dec=43\r\n"));
    EXPECT_EQ(ini.readSectionValues(QStringLiteral("n")).first(), QStringLiteral("dec=43"));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("N"), QStringLiteral("FLAG")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("N"), QStringLiteral("nothing")));
}

TEST(IniFile, ImmediateWritesAreSeenByOtherReaders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.ini"));
    IniFile writer(path);
    // Created before the file exists, this object holds an empty copy that the writer's change
    // does not touch.
    MemIniFile early(path);
    ASSERT_TRUE(writer.writeString(QStringLiteral("jobinfo"), QStringLiteral("type"), QStringLiteral("isp")).ok());
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("JOBINFO"), QStringLiteral("TYPE"), {}), QStringLiteral("isp"));
    // The in-memory form only sees it after reloading.
    EXPECT_EQ(early.readString(QStringLiteral("jobinfo"), QStringLiteral("type"), QStringLiteral("none")),
              QStringLiteral("none"));
    early.reload();
    EXPECT_EQ(early.readString(QStringLiteral("jobinfo"), QStringLiteral("type"), {}), QStringLiteral("isp"));
    ASSERT_TRUE(writer.deleteKey(QStringLiteral("JobInfo"), QStringLiteral("Type")).ok());
    // The emptied section still has its header line: readSections lists it, while sectionExists
    // reports false once no key is left.
    EXPECT_FALSE(writer.sectionExists(QStringLiteral("jobinfo")));
    EXPECT_TRUE(writer.readSections().contains(QStringLiteral("jobinfo")));
}

// Several keys in one write: other readers see all of them or none, the
// file is replaced once (one new inode), and a file that already holds every
// value is not written at all (keeps its inode).
TEST(IniFile, SeveralKeysInOneWriteAndNoneWhenUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QNKV4.INI"));
    // The inode number serves as the mark of a rewrite, since replacing a file by a new one
    // changes it; -1 means the file could not be examined.
    auto inode = [&path] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
    };
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString(QStringLiteral("SYSTEM"), QStringLiteral("USER"), QStringLiteral("ADMIN")).ok());
    const qint64 first = inode();
    const QList<std::pair<QString, QString>> open = {{QStringLiteral("INQUIRY"), QStringLiteral("1-0042")},
                                                     {QStringLiteral("INQREADONLY"), QStringLiteral("0")},
                                                     {QStringLiteral("INQUIRY_ID"), QStringLiteral("42")},
                                                     {QStringLiteral("CONTACT_ID"), QStringLiteral("7")}};
    ASSERT_TRUE(ini.writeStrings(QStringLiteral("SYSTEM"), open).ok());
    const qint64 second = inode();
    EXPECT_NE(second, first);
    for (const auto &[key, value] : open)
        EXPECT_EQ(ini.readString(QStringLiteral("SYSTEM"), key, QString()), value);
    EXPECT_EQ(ini.readString(QStringLiteral("SYSTEM"), QStringLiteral("USER"), QString()), QStringLiteral("ADMIN"));

    ASSERT_TRUE(ini.writeStrings(QStringLiteral("SYSTEM"), open).ok());
    EXPECT_EQ(inode(), second) << "an unchanged file was written again";

    // An empty key or section name is refused without touching the file, so the inode stays the
    // same.
    EXPECT_FALSE(ini.writeStrings(QStringLiteral("SYSTEM"), {{QString(), QStringLiteral("x")}}).ok());
    EXPECT_FALSE(ini.writeStrings(QString(), {{QStringLiteral("A"), QStringLiteral("x")}}).ok());
    EXPECT_EQ(inode(), second);
}

TEST(MemIniFile, ChangesReachTheFileOnlyOnUpdate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.ini"));
    MemIniFile ini(path);
    ASSERT_TRUE(ini.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("v")).ok());
    EXPECT_TRUE(ini.isModified());
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(ini.updateFile().ok());
    EXPECT_FALSE(ini.isModified());
    EXPECT_EQ(readAll(path), QByteArray("[a]\r\nk=v\r\n"));
    // The parent folder is missing, and updateFile reports failure even though no change is
    // pending.
    EXPECT_FALSE(MemIniFile(dir.filePath(QStringLiteral("no/such/folder.ini"))).updateFile().ok());
}

// Two programs adding keys to the same file at once lose nothing.
TEST(IniFile, ConcurrentWritersLoseNoKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.ini"));
    const int perWriter = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const QString who = child == 0 ? QStringLiteral("child") : QStringLiteral("parent");
    // Each process creates its own IniFile after the fork, so the two meet only through the file
    // itself.
    IniFile ini(path);
    for (int i = 0; i < perWriter; ++i)
        if (!ini.writeInteger(who, QStringLiteral("k%1").arg(i), i).ok() && child == 0)
            _exit(1);
    // _exit skips destructors, so the child does not delete the temporary folder the parent is
    // still using.
    if (child == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // If reading, changing and writing were not one exclusive step, a process could put back an
    // older copy and drop keys the other had just added.
    EXPECT_EQ(ini.readSection(QStringLiteral("child")).size(), perWriter);
    EXPECT_EQ(ini.readSection(QStringLiteral("parent")).size(), perWriter);
}

// A program killed while writing leaves the old content or the new one, never a torn file.
TEST(IniFile, KilledWriterLeavesOldOrNewContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kill.ini"));
    const int keys = 400;
    std::mt19937 rng(12345);
    for (int round = 0; round < 15; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child rewrites the 400 keys without end and leaves this loop only by the kill.
            // Each generation puts the same text under every key, which is what makes a mixture
            // visible afterwards.
            for (int gen = 1;; ++gen) {
                MemIniFile ini(path);
                for (int k = 0; k < keys; ++k)
                    (void)ini.writeString(QStringLiteral("data"), QStringLiteral("key%1").arg(k),
                                          QStringLiteral("generation %1 with some padding text").arg(gen));
                (void)ini.updateFile();
            }
        }
        // Waits between 2 and just under 22 milliseconds, so the kill lands at varying points of
        // the child's work.
        usleep(2000 + rng() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped, no one writes the file while it is being checked.
        waitpid(child, &status, 0);
        // In an early round the kill may come before the first write is finished; having no file
        // is then a valid outcome.
        if (!QFile::exists(path))
            continue;
        MemIniFile ini(path);
        const QStringList names = ini.readSection(QStringLiteral("data"));
        ASSERT_EQ(names.size(), keys) << "round " << round;
        const QString first = ini.readString(QStringLiteral("data"), QStringLiteral("key0"), {});
        // Every key must carry the generation found in key0; two generations in one file would
        // mean a partial write.
        for (const QString &name : names)
            ASSERT_EQ(ini.readString(QStringLiteral("data"), name, {}), first) << "round " << round;
    }
}
