// What the desktop helpers share: version texts, file replacement, the check
// that a file cannot have been replaced by other users, private folders, the
// machine-wide registry and the client's state file.
#include <tools/common/machineregistry.h>
#include <tools/common/programfiles.h>
#include <tools/common/trustedpath.h>

#include <foundation/clientstatefile.h>
#include <program/programcontext.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>
#include <toolsfixture.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kv::tools;

namespace {

// The file is closed when the function returns, so the content is on disk for whatever the test
// calls next. Old content is cut off first. A failed ASSERT leaves only this helper; the test
// itself goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Sets the mode exactly. The mode a new file or folder gets depends on the umask of whoever runs
// the tests, so the permission tests cannot rely on it.
void chmodPath(const QString &path, int mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0); }

} // namespace

TEST(Versions, AreComparedNumberByNumber)
{
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"5.0.0.1250", "5.0.0.1389", -1}, {"5.1.0.0", "5.0.0.1389", 1},   {"5.0.0.1389", "5.0.0.1389 beta", 0},
        {"5.0", "5.0.0.0", 0},            {"10.0.0.0", "9.9.9.9", 1},     {" 5.0.0.7 ", "5.0.0.7", 0},
    };
    for (const Case &c : cases) {
        const auto a = parseVersion(QString::fromLatin1(c.a));
        const auto b = parseVersion(QString::fromLatin1(c.b));
        ASSERT_TRUE(a && b) << c.a << " / " << c.b;
        EXPECT_EQ(compareVersions(*a, *b), c.expected) << c.a << " / " << c.b;
    }
    // A part that is not a number makes the whole text invalid instead of counting as zero, and an
    // empty text is no version either.
    EXPECT_FALSE(parseVersion(QStringLiteral("5.x.0.1")));
    EXPECT_FALSE(parseVersion(QString()));
}

TEST(ProgramFiles, VersionFilesLieBesideThePrograms)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("KvClient"));
    // The program itself is never created in this test: the version comes from the file beside it
    // alone, and without that file there is none.
    EXPECT_FALSE(readFileVersion(program));
    ASSERT_TRUE(writeFileVersion(program, QStringLiteral("5.0.0.1389")));
    EXPECT_EQ(versionFilePath(program), program + QStringLiteral(".version"));
    EXPECT_EQ(readFileVersion(program), QStringLiteral("5.0.0.1389"));
}

TEST(ProgramFiles, ReplacingGivesTheModeAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("from")), "new content");
    writeFile(dir.filePath(QStringLiteral("to")), "old");
    ASSERT_TRUE(replaceFile(dir.filePath(QStringLiteral("from")), dir.filePath(QStringLiteral("to")), 0755));
    QFile to(dir.filePath(QStringLiteral("to")));
    ASSERT_TRUE(to.open(QIODevice::ReadOnly));
    EXPECT_EQ(to.readAll(), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QStringLiteral("to"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // Just "from" and "to" may be left. Hidden files are counted as well, so a temporary copy with
    // a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The source is missing here, and the error has to name it so that the user can tell which of
    // the two files is the problem.
    const auto missing = replaceFile(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("to")));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains(QStringLiteral("none")));
    ASSERT_TRUE(to.seek(0));
    EXPECT_EQ(to.readAll(), "new content") << "a failed copy leaves the old file";
}

TEST(TrustedPath, FilesOthersCouldReplaceAreRefused)
{
    QTemporaryDir dir;
    // All modes are set by hand to an accepted state first. Each refusal below then comes from the
    // one mode changed just before it.
    chmodPath(dir.path(), 0700);
    const QString folder = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(folder);
    chmodPath(folder, 0755);
    const QString program = folder + QStringLiteral("/KvClient");
    writeFile(program, "x");
    chmodPath(program, 0755);
    EXPECT_TRUE(checkNotReplaceable(program));

    // 0775 differs from 0755 only in the write bit for the group, and that alone is enough for a
    // refusal.
    chmodPath(program, 0775);
    auto groupWritable = checkNotReplaceable(program);
    ASSERT_FALSE(groupWritable);
    EXPECT_TRUE(groupWritable.error().contains(QStringLiteral("may be changed by other users")));

    // The file is put right again, so only its folder can be the reason now: whoever may write to
    // the folder can rename another file into place, whatever the mode of the file. The error must
    // therefore name the folder.
    chmodPath(program, 0755);
    chmodPath(folder, 0777);
    auto openFolder = checkNotReplaceable(program);
    ASSERT_FALSE(openFolder);
    EXPECT_TRUE(openFolder.error().contains(folder)) << openFolder.error().toStdString();

    // A sticky folder (like /tmp) protects its owners' files.
    chmodPath(folder, 01777);
    EXPECT_TRUE(checkNotReplaceable(program));
    // The folder is the one just accepted, so it is the missing file that causes this refusal.
    EXPECT_FALSE(checkNotReplaceable(folder + QStringLiteral("/missing")));
}

TEST(TrustedPath, PrivateFoldersAreNewAndOnlyOurs)
{
    auto a = makePrivateFolder(QStringLiteral("KvTest"));
    auto b = makePrivateFolder(QStringLiteral("KvTest"));
    ASSERT_TRUE(a && b);
    // The name passed in is the same both times, so it can only be a part of the folder's name.
    EXPECT_NE(*a, *b);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*a).constData(), &st), 0);
    // The mask takes away the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(checkNotReplaceable(*a));
    QDir(*a).removeRecursively();
    QDir(*b).removeRecursively();
}

TEST(MachineRegistry, ReadsTheServerFolderFromATrustedFileOnly)
{
    QTemporaryDir dir;
    chmodPath(dir.path(), 0700);
    const QString path = dir.filePath(QStringLiteral("Kelvaro 5.ini"));
    QString why;
    // A null result always comes with its reason in `why` here; the checks tell a missing file
    // from one that other users may change.
    EXPECT_EQ(openMachineRegistry(path, &why), nullptr);
    EXPECT_TRUE(why.contains(QStringLiteral("does not exist")));
    {
        // The block ends the writer before the mode is set and the file is opened for reading.
        kv::registry::IniRegistry writer(path);
        ASSERT_TRUE(writer.writeString(kv::registry::productKey(), QStringLiteral("ServerDir"), QStringLiteral("\\srv\\kelvaro\\")));
    }
    chmodPath(path, 0644);
    auto machine = openMachineRegistry(path);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(kv::ServerFolder::fromRegistry(*machine)->path(), QStringLiteral("/srv/kelvaro/"));

    // The content is the same as in the accepted case; only the write bits for group and others
    // are new.
    chmodPath(path, 0666);
    EXPECT_EQ(openMachineRegistry(path, &why), nullptr);
    EXPECT_TRUE(why.contains(QStringLiteral("other users"))) << why.toStdString();

    // The first folder of the list is used, and /etc/xdg when the variable is not set. Only names
    // are compared, so neither folder has to exist.
    qputenv("XDG_CONFIG_DIRS", "/etc/kvtest:/etc/xdg");
    EXPECT_EQ(machineRegistryFilePath(), QStringLiteral("/etc/kvtest/Orvanel/Kelvaro 5.ini"));
    qunsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(machineRegistryFilePath(), QStringLiteral("/etc/xdg/Orvanel/Kelvaro 5.ini"));
}

// The tools that follow the machine-wide registry get their server folder
// through the one program context, mapped by the same rules as every other
// program; a missing file leaves them without one and says why.
TEST(MachineRegistry, TheProgramContextReadsTheServerFolderFromTheMachineFile)
{
    QTemporaryDir dir;
    chmodPath(dir.path(), 0700);
    // Leads the lookup into the temporary folder, so the result does not depend on a registry file
    // installed on this machine. It is unset at the end because later tests run in the same
    // process.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.path()));
    kv::prompt::ScriptedPrompter prompter;
    {
        // The context is still made without a registry file. The problem appears as a null
        // registry, a NotConfigured server folder and a text to show.
        const auto context = machineProgramContext(QStringLiteral("Tool"), prompter);
        EXPECT_EQ(context->registry(), nullptr);
        EXPECT_TRUE(context->serverFolder().failedWith(kv::ErrorKind::NotConfigured));
        EXPECT_TRUE(context->registryProblem().contains(QStringLiteral("does not exist")));
    }
    QDir().mkpath(dir.filePath(QStringLiteral("Orvanel")));
    // With a umask of 002 the new folder would be 0775, and the registry file in it would then
    // count as replaceable.
    chmodPath(dir.filePath(QStringLiteral("Orvanel")), 0755);
    {
        kv::registry::IniRegistry writer(machineRegistryFilePath());
        // Stored without a final backslash this time; the server path expected below ends in a
        // slash all the same.
        ASSERT_TRUE(writer.writeString(kv::registry::productKey(), QStringLiteral("ServerDir"), QStringLiteral("\\srv\\kelvaro")));
    }
    chmodPath(machineRegistryFilePath(), 0644);
    // A new context, made after the file exists; the first one ended with its block.
    const auto context = machineProgramContext(QStringLiteral("Tool"), prompter);
    ASSERT_NE(context->registry(), nullptr) << context->registryProblem().toStdString();
    EXPECT_EQ(context->serverPath(), QStringLiteral("/srv/kelvaro/"));
    qunsetenv("XDG_CONFIG_DIRS");
}

TEST(ClientStateFile, LiesInTheUsersDataFolder)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(kv::clientStateFilePath(), dir.path() + QStringLiteral("/QNKV4/QNKV4.INI"));
    qunsetenv("XDG_DATA_HOME");
}
