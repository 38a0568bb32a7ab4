/*
 * Exercises whole-file replacement, piece-by-piece writing, appending and private opening against
 * real files in temporary folders that vanish when their QTemporaryDir goes out of scope. The
 * returned result is checked first, and then, where there is something on disk, the content, mode
 * or number of entries, because a refused or abandoned write must leave the folder as it was.
 * POSIX calls plant the links and pipes, with paths passed through QFile::encodeName to get the
 * file system's own byte form.
 */
#include <core/atomicfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The old content stays until the new one is complete; no temporary file is left behind.
TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("JOB.INI"));
    ASSERT_TRUE(kv::writeFileAtomically(path, "old").ok());
    // The path now exists, so this call takes the replacing route, while the one before it created
    // the file.
    ASSERT_TRUE(kv::writeFileAtomically(path, "new content").ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new content"));
    // One entry means that JOB.INI is alone: a leftover from either write would make it two.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(AtomicFile, MissingFolderIsAnErrorWithThePath)
{
    auto r = kv::writeFileAtomically(QStringLiteral("/nonexistent-kv/folder/x.ini"), "x");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("/nonexistent-kv/folder/x.ini")));
    EXPECT_EQ(r.errorKind(), kv::ErrorKind::Io);
}

// A name planted in a shared folder is never followed or replaced: a link to
// another file, a link to nothing and a pipe are refused with the reason, and
// what they point to keeps its content.
TEST(AtomicFile, PlantedNamesAreRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("kelvaro.db"));
    ASSERT_TRUE(kv::writeFileAtomically(victim, "the database").ok());
    const QString missing = dir.filePath(QStringLiteral("not-there"));
    const QString linked = dir.filePath(QStringLiteral("JOB1.INI"));
    const QString dangling = dir.filePath(QStringLiteral("JOB2.INI"));
    const QString pipe = dir.filePath(QStringLiteral("JOB3.INI"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(linked).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(dangling).constData()), 0);
    // Opening a pipe for writing normally blocks until a reader appears, and there is none here,
    // so code that opened it without looking first could hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    const struct {
        QString path;
        const char *reason;
    } cases[] = {{linked, "symbolic link"}, {dangling, "symbolic link"}, {pipe, "not a plain file"}};
    // The ASSERT leaves the whole test at the first name that is wrongly accepted; the trace adds
    // that case's path to the failure message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto r = kv::writeFileAtomically(c.path, "planted over");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.errorKind(), kv::ErrorKind::Io);
        EXPECT_TRUE(r.error().contains(c.path)) << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QString::fromLatin1(c.reason))) << r.error().toStdString();
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the database"));
    // A write that followed the dangling link would have created its target, so the target must
    // still be absent.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Renaming a finished file over the name would spare the database but turn the link into a
    // plain file; this catches that.
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    // The four are kelvaro.db, the two links and the pipe. System is needed to list the pipe and
    // the dangling link, and Hidden would show a temporary file whose name starts with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 4) << "a temporary file was left";
}

// A file keeps its permissions when it is written again; a piece-by-piece
// write that is not committed leaves the old content and no temporary file.
TEST(AtomicFile, KeepsPermissionsAndCancelsCleanly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.key"));
    ASSERT_TRUE(kv::writeFileAtomically(path, "one").ok());
    // Read and write for the owner alone is mode 0600, which the next write must carry over to the
    // new content.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(kv::writeFileAtomically(path, "two").ok());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving only the permissions to
    // compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        // The inner scope destroys the writer before the checks below run, and its destructor is
        // what has to discard the uncommitted "half".
        kv::AtomicFileWriter writer;
        ASSERT_TRUE(writer.open(path).ok());
        ASSERT_TRUE(writer.write(QByteArray("half")).ok());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("two"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Appending to a log and opening a private file refuse what was planted at the
// name in the same way; a plain file is appended to, or emptied and made private.
TEST(AtomicFile, AppendAndPrivateWritesRefusePlantedNames)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("kelvaro.db"));
    ASSERT_TRUE(kv::writeFileAtomically(victim, "the database").ok());
    const QString linked = dir.filePath(QStringLiteral("bugreport.txt"));
    const QString pipe = dir.filePath(QStringLiteral("JOB1.NEW"));
    const QString hardLinked = dir.filePath(QStringLiteral("JOB2.NEW"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(linked).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    // A hard link is the same file under a second name, so it is neither a symbolic link nor a
    // special file; only the link count, here 2, gives it away.
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(hardLinked).constData()), 0);
    const struct {
        QString path;
        const char *reason;
    } cases[] = {{linked, "symbolic link"}, {pipe, "not a plain file"}, {hardLinked, "another name"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Both functions are tried on the same name, so the first refusal must leave it in place
        // for the second to meet.
        auto appended = kv::appendToFile(c.path, "appended");
        ASSERT_FALSE(appended.ok());
        EXPECT_TRUE(appended.error().contains(QString::fromLatin1(c.reason))) << appended.error().toStdString();
        auto opened = kv::openPrivateFileForWriting(c.path);
        ASSERT_FALSE(opened.ok());
        EXPECT_TRUE(opened.error().contains(QString::fromLatin1(c.reason))) << opened.error().toStdString();
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Appending through a link would give "the databaseappended", and opening for writing would
    // empty the file; the unchanged text rules out both.
    EXPECT_EQ(f.readAll(), QByteArray("the database"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &st), 0);
    // Relies on the first write having given the database a mode other than 0600.
    EXPECT_NE(st.st_mode & 0777, 0600u) << "the target was made private through the link";

    const QString log = dir.filePath(QStringLiteral("log.txt"));
    // The file does not exist yet, so the first append also has to create it.
    ASSERT_TRUE(kv::appendToFile(log, "one\n").ok());
    ASSERT_TRUE(kv::appendToFile(log, "two\n").ok());
    QFile l(log);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    EXPECT_EQ(l.readAll(), QByteArray("one\ntwo\n"));
    // On success the result holds an open descriptor that belongs to the caller, hence the close
    // below.
    auto fd = kv::openPrivateFileForWriting(log);
    ASSERT_TRUE(fd.ok()) << fd.error().toStdString();
    ::close(*fd);
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The log held 8 bytes before, so size 0 shows that opening alone empties it, without a write.
    EXPECT_EQ(st.st_size, 0);
}
