#include <serverfolder/serverfolder.h>

#include <ipc/runtimefolder.h>
#include <registry/iniregistry.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::ServerFolder;

namespace {

// A registry stand-in of its own in a temporary folder.
struct TempRegistry {
    QTemporaryDir dir;
    kv::registry::IniRegistry reg{dir.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini")};

    void setServerDir(const QString &value)
    {
        ASSERT_TRUE(reg.writeString(kv::registry::productKey(), kv::registry::serverDirValue(), value).ok());
    }
};

} // namespace

// Every way a `ServerDir` may be written names one local folder, with one
// trailing '/', whatever the separators, the case of the drive letter or the
// trailing separators.
TEST(ServerFolder, StoredValuesMapToOneLocalFolder)
{
    const kv::fs::StoredPathMapper rules({{QStringLiteral("C:"), QStringLiteral("/srv/c")},
                                          {QStringLiteral("\\\\fileserver\\kelvaro"), QStringLiteral("/mnt/kv")}});
    struct Row {
        const char *stored;
        const char *withRules;
        const char *withoutRules;
    };
    const Row rows[] = {
        {"C:\\Kelvaro\\", "/srv/c/Kelvaro/", "/Kelvaro/"},
        {"C:\\Kelvaro", "/srv/c/Kelvaro/", "/Kelvaro/"},
        {"c:/Kelvaro//", "/srv/c/Kelvaro/", "/Kelvaro/"},
        {"  C:\\Kelvaro\\  ", "/srv/c/Kelvaro/", "/Kelvaro/"},
        {"D:\\Kelvaro\\", "/Kelvaro/", "/Kelvaro/"},
        {"\\\\FileServer\\Kelvaro\\Server\\", "/mnt/kv/Server/", "/FileServer/Kelvaro/Server/"},
        {"/srv/kelvaro", "/srv/kelvaro/", "/srv/kelvaro/"},
        {"/srv/kelvaro///", "/srv/kelvaro/", "/srv/kelvaro/"},
        {"/", "/", "/"},
    };
    for (const Row &row : rows) {
        const QString stored = QString::fromUtf8(row.stored);
        EXPECT_EQ(ServerFolder::fromStored(stored, rules).path(), QString::fromUtf8(row.withRules)) << row.stored;
        EXPECT_EQ(ServerFolder::fromStored(stored).path(), QString::fromUtf8(row.withoutRules)) << row.stored;
    }
    EXPECT_TRUE(ServerFolder::fromStored(QStringLiteral("  ")).isNull());
    EXPECT_TRUE(ServerFolder().isNull());
}

TEST(ServerFolder, FilesAndSocketsLieInsideTheFolder)
{
    const ServerFolder folder = ServerFolder::fromStored(QStringLiteral("C:\\Kelvaro\\"),
                                                         kv::fs::StoredPathMapper({{QStringLiteral("C:"), QStringLiteral("/srv")}}));
    EXPECT_EQ(folder.pathWithoutSeparator(), QStringLiteral("/srv/Kelvaro"));
    EXPECT_EQ(folder.filePath(QStringLiteral("Configuration\\KvConfig.udl")), QStringLiteral("/srv/Kelvaro/Configuration/KvConfig.udl"));
    EXPECT_EQ(folder.filePath(QStringLiteral("/JOBQUEUE")), QStringLiteral("/srv/Kelvaro/JOBQUEUE"));
    EXPECT_EQ(folder.runtimeFolder(), QStringLiteral("/srv/Kelvaro/Runtime"));
    EXPECT_EQ(kv::ipc::socketPath(folder, QStringLiteral("KvScheduler")), QStringLiteral("/srv/Kelvaro/Runtime/KvScheduler"));
}

TEST(ServerFolder, MissingServerDirIsAClearError)
{
    TempRegistry r;
    for (const QString &value : {QString(), QStringLiteral("   ")}) {
        if (!value.isNull())
            r.setServerDir(value);
        auto folder = ServerFolder::fromRegistry(r.reg);
        ASSERT_FALSE(folder.ok());
        EXPECT_EQ(folder.errorKind(), kv::ErrorKind::NotConfigured);
        EXPECT_TRUE(folder.error().contains(QStringLiteral("ServerDir")));
        EXPECT_TRUE(folder.error().contains(QStringLiteral("configuration utility")));
    }
}

// The registry's path rules map a Windows-style ServerDir; what one program
// writes, every other program reads back as the same folder.
TEST(ServerFolder, RegistryValueMappedThroughTheRegistrysRules)
{
    TempRegistry r;
    r.setServerDir(QStringLiteral("C:\\Kelvaro\\"));
    auto plain = ServerFolder::fromRegistry(r.reg);
    ASSERT_TRUE(plain.ok()) << plain.error().toStdString();
    EXPECT_EQ(plain->path(), QStringLiteral("/Kelvaro/"));

    ASSERT_TRUE(kv::writePathRule(r.reg, QStringLiteral("C"), {QStringLiteral("C:\\"), r.dir.path()}).ok());
    // A rule without its folder is passed over.
    ASSERT_TRUE(r.reg.writeString(kv::pathRulesKey() + QStringLiteral("\\Broken"), QStringLiteral("Prefix"),
                                  QStringLiteral("K:"))
                    .ok());
    const kv::registry::IniRegistry again(r.reg.filePath());
    auto mapped = ServerFolder::fromRegistry(again);
    ASSERT_TRUE(mapped.ok()) << mapped.error().toStdString();
    EXPECT_EQ(mapped->path(), r.dir.path() + QStringLiteral("/Kelvaro/"));

    ASSERT_TRUE(kv::writeServerFolder(r.reg, ServerFolder::fromStored(QStringLiteral("/srv/kelvaro/"))).ok());
    EXPECT_EQ(r.reg.readString(kv::registry::productKey(), kv::registry::serverDirValue()), QStringLiteral("/srv/kelvaro"));
    auto written = ServerFolder::fromRegistry(kv::registry::IniRegistry(r.reg.filePath()));
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->path(), QStringLiteral("/srv/kelvaro/"));
    EXPECT_FALSE(kv::writeServerFolder(r.reg, ServerFolder()).ok());

    // An earlier version's installation keeps its ServerDir under its own key.
    const QString olderKey = QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4");
    EXPECT_TRUE(ServerFolder::fromRegistry(r.reg, olderKey).failedWith(kv::ErrorKind::NotConfigured));
    ASSERT_TRUE(r.reg.writeString(olderKey, kv::registry::serverDirValue(), QStringLiteral("C:\\Kelvaro4\\")).ok());
    auto older = ServerFolder::fromRegistry(r.reg, olderKey);
    ASSERT_TRUE(older.ok());
    EXPECT_EQ(older->path(), r.dir.path() + QStringLiteral("/Kelvaro4/"));
}

// A registry as an installation left it, with ServerDir written Windows-style
// and a path rule for its drive: the scheduler listened under "C:/Kelvaro"
// while its notifiers sent to "/Kelvaro". Read from the saved file, the one
// folder is the rule's.
TEST(ServerFolder, SavedWindowsStyleRegistry)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("Kelvaro 5.ini"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KV_SERVERFOLDER_DATA "/windows-serverdir.ini"), copy));
    const kv::registry::IniRegistry reg(copy);
    EXPECT_EQ(reg.readString(kv::registry::productKey(), kv::registry::serverDirValue()), QStringLiteral("C:\\Kelvaro\\"));
    auto folder = ServerFolder::fromRegistry(reg);
    ASSERT_TRUE(folder.ok()) << folder.error().toStdString();
    EXPECT_EQ(folder->path(), QStringLiteral("/srv/c/Kelvaro/"));
    EXPECT_EQ(kv::ipc::socketPath(folder.value(), QStringLiteral("KvScheduler")),
              QStringLiteral("/srv/c/Kelvaro/Runtime/KvScheduler"));
}
