#include <diagnostics/ElevationUtils.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kv::elevation;

TEST(Elevation, PrivilegedCopyIsAPlainCopyWithReasons)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("KvConfig.udl"));
    const QString dest = dir.filePath(QStringLiteral("copy.udl"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("link");
    }
    EXPECT_FALSE(PrivilegedCopyFile(dir.filePath(QStringLiteral("missing")), dest, IfExists::Overwrite).ok());
    ASSERT_TRUE(PrivilegedCopyFile(source, dest, IfExists::Fail).ok());
    auto again = PrivilegedCopyFile(source, dest, IfExists::Fail);
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.error().contains(QStringLiteral("exists")));
    EXPECT_TRUE(PrivilegedCopyFile(source, dest, IfExists::Overwrite).ok());

    auto nowhere = PrivilegedCopyFile(source, QStringLiteral("/proc/kv-no-such/x"), IfExists::Overwrite);
    ASSERT_FALSE(nowhere.ok());
    EXPECT_TRUE(nowhere.error().contains(QStringLiteral("/proc/kv-no-such/x")));
    EXPECT_EQ(IsElevated(), geteuid() == 0);
}
