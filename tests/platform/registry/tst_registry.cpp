/*
 * Checks the registry kept in an ini file, along with the window placements stored in it. The
 * fixture points XDG_CONFIG_HOME at a temporary folder, so registries built without a path share
 * one file per test. Most tests write through one instance and read through another, which shows
 * that values pass through the file and not just through memory. One test kills a writing process
 * again and again to check that the file stays whole.
 */
#include <registry/formstate.h>
#include <registry/iniregistry.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::registry;

namespace {

// Each test gets its own XDG config folder, as the programs' own runs would.
class RegistryTest : public ::testing::Test {
protected:
    // The old value is read before it is overwritten, so that TearDown can put it back.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    }
    // A variable that was not set comes back as an empty one, which the XDG specification treats
    // the same way.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_oldXdg); }
    QTemporaryDir m_dir;
    QByteArray m_oldXdg;
};

} // namespace

TEST_F(RegistryTest, DefaultFileLivesInTheXdgConfigFolder)
{
    EXPECT_EQ(IniRegistry::defaultFilePath(), m_dir.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
}

TEST_F(RegistryTest, ServerDirIsReadBackAcrossInstancesAndCase)
{
    {
        // The writer is gone at the end of this block, so the read below can only be served from
        // the file.
        IniRegistry reg;
        ASSERT_TRUE(reg.writeString(productKey(), QStringLiteral("ServerDir"), QStringLiteral("/srv/kelvaro/")).ok());
    }
    EXPECT_TRUE(QFile::exists(IniRegistry::defaultFilePath()));
    IniRegistry again;
    // The key and the value name match in any letter case, while the value comes back exactly as
    // written.
    EXPECT_EQ(again.readString(QStringLiteral("\\software\\orvanel\\KELVARO 5"), QStringLiteral("serverdir")),
              QStringLiteral("/srv/kelvaro/"));
}

TEST_F(RegistryTest, ModulesSubkeysValuesAndDelete)
{
    IniRegistry reg;
    const QString act = modulesKey() + QStringLiteral("\\ACT Link");
    const QString gm = modulesKey() + QStringLiteral("\\GoldLink");
    ASSERT_TRUE(reg.writeString(act, QStringLiteral("CLSID"), QStringLiteral("{1234}")).ok());
    ASSERT_TRUE(reg.writeInteger(act, QStringLiteral("Order"), 2).ok());
    ASSERT_TRUE(reg.writeString(gm, QStringLiteral("CLSID"), QStringLiteral("{5678}")).ok());
    // A write under another spelling updates the existing value and keeps its spelling.
    ASSERT_TRUE(reg.writeString(modulesKey() + QStringLiteral("\\act link"), QStringLiteral("clsid"),
                                QStringLiteral("{9999}")).ok());

    // The writing instance is still alive here, so its changes must have reached the file without
    // waiting for its destructor.
    IniRegistry fresh;
    QStringList subs = fresh.subKeys(modulesKey());
    // Sorted because the test does not rely on the order of subkeys. Two entries also prove that
    // writing under "act link" made no third key.
    subs.sort();
    EXPECT_EQ(subs, (QStringList{QStringLiteral("ACT Link"), QStringLiteral("GoldLink")}));
    EXPECT_EQ(fresh.valueNames(act), (QStringList{QStringLiteral("CLSID"), QStringLiteral("Order")}));
    EXPECT_EQ(fresh.readString(act, QStringLiteral("CLSID")), QStringLiteral("{9999}"));
    EXPECT_EQ(fresh.readInteger(act, QStringLiteral("ORDER")), 2);
    // Text that is not a number gives no value, not zero.
    EXPECT_EQ(fresh.readInteger(act, QStringLiteral("CLSID")), std::nullopt);
    // Modules never had a value written directly to it; it counts as a subkey because keys exist
    // below it.
    EXPECT_TRUE(fresh.subKeys(productKey()).contains(QStringLiteral("Modules")));

    ASSERT_TRUE(fresh.deleteValue(act, QStringLiteral("order")).ok());
    EXPECT_EQ(fresh.readString(act, QStringLiteral("Order")), std::nullopt);
    ASSERT_TRUE(fresh.deleteKey(gm).ok());
    EXPECT_FALSE(fresh.keyExists(gm));
    EXPECT_TRUE(fresh.keyExists(act));
    // Deleting a key that does not exist counts as success.
    ASSERT_TRUE(fresh.deleteKey(QStringLiteral("\\SOFTWARE\\Nobody")).ok());
}

TEST_F(RegistryTest, ForeignKeysAreKeptApartFromTheProductKey)
{
    IniRegistry reg;
    const QString other = QStringLiteral("\\SOFTWARE\\Other Vendor\\Tool");
    ASSERT_TRUE(reg.writeString(other, QStringLiteral("Path"), QStringLiteral("C:\\x")).ok());
    ASSERT_TRUE(reg.writeString(productKey(), QStringLiteral("ServerDir"), QStringLiteral("/s")).ok());
    EXPECT_EQ(reg.readString(other, QStringLiteral("path")), QStringLiteral("C:\\x"));
    EXPECT_FALSE(reg.subKeys(productKey()).contains(QStringLiteral("Other")));
    EXPECT_EQ(reg.readString(productKey(), QStringLiteral("Path")), std::nullopt);
    // Deleting the product key must remove its own values and leave the other vendor's key
    // untouched.
    ASSERT_TRUE(reg.deleteKey(productKey()).ok());
    EXPECT_EQ(reg.readString(productKey(), QStringLiteral("ServerDir")), std::nullopt);
    EXPECT_EQ(reg.readString(other, QStringLiteral("Path")), QStringLiteral("C:\\x"));
}

TEST_F(RegistryTest, InvalidValueNameIsRefused)
{
    IniRegistry reg;
    // An empty name is refused, and so is one with a backslash, the character that separates keys
    // in a path.
    EXPECT_FALSE(reg.writeString(productKey(), QString(), QStringLiteral("x")).ok());
    EXPECT_FALSE(reg.writeString(productKey(), QStringLiteral("a\\b"), QStringLiteral("x")).ok());
}

// A program killed while it writes the registry file leaves the old file or
// the new one: every value written before the kill is still readable.
TEST_F(RegistryTest, KilledWriterLeavesAWholeFile)
{
    const QString path = IniRegistry::defaultFilePath();
    {
        // Written before any child starts, so this value must survive every kill.
        IniRegistry reg;
        ASSERT_TRUE(reg.writeString(productKey(), QStringLiteral("ServerDir"), QStringLiteral("/srv/kv")).ok());
    }
    // The delay grows from 3 ms in round 0 to 31 ms in round 7, so the kill lands at different
    // points of the writing. Each child goes on with the file that the previous one left.
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child loops until it is killed, so it never returns into the test framework or
        // removes the temporary folder.
        if (child == 0) {
            IniRegistry reg(path);
            // The remainder keeps the file at fifty links while the contents go on changing: i =
            // 53 writes {53} under Link3.
            for (int i = 0;; ++i)
                (void)reg.writeString(modulesKey() + QStringLiteral("\\Link%1").arg(i % 50), QStringLiteral("CLSID"),
                                      QStringLiteral("{%1}").arg(i));
        }
        usleep(3000 + 4000 * round);
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone, and can no longer write, before the file is
        // read.
        waitpid(child, &status, 0);
        IniRegistry reg(path);
        ASSERT_EQ(reg.readString(productKey(), QStringLiteral("ServerDir")), QStringLiteral("/srv/kv")) << round;
    }
}

TEST_F(RegistryTest, AWindowPlacementIsReadBackOnlyWhenWhole)
{
    IniRegistry reg;
    const QString board = QStringLiteral("BulletinBoardMain");
    EXPECT_FALSE(readFormPlacement(reg, board)) << "nothing stored yet";
    // The second value is negative on purpose: a position may be below zero, whereas a size may
    // not.
    const FormPlacement placement{40, -8, 900, 600, true};
    ASSERT_TRUE(writeFormPlacement(reg, board, placement));
    EXPECT_EQ(readFormPlacement(IniRegistry(), board), placement) << "a second instance reads the same file";
    EXPECT_FALSE(readFormPlacement(reg, QStringLiteral("OtherWindow")));
    // A size that is not positive, or a value missing, is no placement.
    ASSERT_TRUE(reg.writeInteger(formStatePath() + QStringLiteral("\\") + board, QStringLiteral("Width"), 0));
    // The other values are still stored, so the zero width alone makes the placement invalid.
    EXPECT_FALSE(readFormPlacement(reg, board));
    // Restores a whole placement, so that the next check can fail only because of the missing Top.
    ASSERT_TRUE(writeFormPlacement(reg, board, placement));
    ASSERT_TRUE(reg.deleteValue(formStatePath() + QStringLiteral("\\") + board, QStringLiteral("Top")));
    EXPECT_FALSE(readFormPlacement(reg, board));
}
