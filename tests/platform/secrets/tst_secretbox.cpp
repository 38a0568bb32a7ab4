// Sealed secrets under the installation's key file.
#include <secrets/secretbox.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <vector>

using namespace kv::secrets;

namespace {

// Seals secrets under the key file of a server folder and opens them again. SecretBox loads the
// key once for many calls, while protectSecret and revealSecret take the folder and do one step
// each. Each test has its own temporary folder that starts without a key, and sealing or opening a
// box there creates one. A text without the seal's marker comes back from reveal unchanged.
class SecretBoxTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString server() const { return dir.path(); }
    QString keyFile() const { return dir.filePath(QStringLiteral("Configuration/secret.key")); }
    QTemporaryDir dir;
};

int modeOf(const QString &path)
{
    struct stat st {};
    // -1 can never equal a permission value, so a missing file fails the comparison.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Masks off the file type bits, so a regular file's 0100600 compares as 0600.
    return int(st.st_mode & 0777);
}

} // namespace

TEST_F(SecretBoxTest, RoundTripAndKeyFile)
{
    auto box = SecretBox::forServerFolder(server());
    ASSERT_TRUE(box.ok()) << box.error().toStdString();
    EXPECT_TRUE(QFileInfo::exists(keyFile()));
    EXPECT_EQ(QFileInfo(keyFile()).size(), 32);
    EXPECT_EQ(modeOf(keyFile()), 0600);
    // The last text starts like a sealed value, yet protect must seal it as plain text or it could
    // not be given back unchanged.
    for (const QString &plain : {QStringLiteral("pop3 password"), QStringLiteral("Grüße € ☃"), QStringLiteral("x"),
                                 QStringLiteral("{KVSB1}looks sealed but is plain")}) {
        const QString sealed = box->protect(plain);
        EXPECT_TRUE(SecretBox::isSealed(sealed));
        if (plain.size() > 4) // a short text may turn up in the Base64 by chance
            EXPECT_FALSE(sealed.contains(plain));
        auto back = box->reveal(sealed);
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        EXPECT_EQ(*back, plain);
    }
    EXPECT_NE(box->protect(QStringLiteral("same")), box->protect(QStringLiteral("same"))); // fresh nonce
    EXPECT_EQ(box->protect(QString()), QString());
}

TEST_F(SecretBoxTest, LegacyPlainValuesReadAsTheyStand)
{
    auto box = SecretBox::forServerFolder(server());
    ASSERT_TRUE(box.ok());
    // The last value lacks the opening brace, so it is not a sealed value and is returned as it
    // is.
    for (const QString &legacy : {QString(), QStringLiteral("plainpass"), QStringLiteral("KVSB1}x")}) {
        auto back = box->reveal(legacy);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(*back, legacy);
    }
    // Reading a legacy value needs no key and creates none.
    QTemporaryDir other;
    auto plain = revealSecret(other.path(), QStringLiteral("plainpass"));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, QStringLiteral("plainpass"));
    EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("Configuration/secret.key"))));
}

TEST_F(SecretBoxTest, ValuesOpenOnlyWithTheirOwnKey)
{
    auto sealed = protectSecret(server(), QStringLiteral("hunter2"));
    ASSERT_TRUE(sealed.ok()) << sealed.error().toStdString();
    auto again = revealSecret(server(), *sealed); // the same key, read from the file
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, QStringLiteral("hunter2"));

    QTemporaryDir other;
    auto foreign = revealSecret(other.path(), *sealed);
    ASSERT_FALSE(foreign.ok());
    EXPECT_FALSE(foreign.error().contains(QStringLiteral("hunter2")));

    QString tampered = *sealed;
    // Base64 padding is at most two '=' signs, so the third character from the end is data.
    // Choosing between 'A' and 'B' makes sure the character really changes.
    tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_FALSE(revealSecret(server(), tampered).ok());
    EXPECT_FALSE(revealSecret(server(), SecretBox::marker() + QStringLiteral("!!not base64!!")).ok());
    // The marker alone already counts as sealed, so the result is an error and not an old plain
    // value.
    EXPECT_FALSE(revealSecret(server(), SecretBox::marker()).ok());
}

TEST_F(SecretBoxTest, KeyFileProblems)
{
    // QFile::open creates the file but not the folders above it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(keyFile()).absolutePath()));
    QFile f(keyFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("too short");
    // Closing flushes the bytes, so the key file has its wrong length on disk before it is read.
    f.close();
    auto box = SecretBox::forServerFolder(server());
    ASSERT_FALSE(box.ok());
    EXPECT_TRUE(box.error().contains(QStringLiteral("damaged")));
    EXPECT_FALSE(SecretBox::forServerFolder(QString()).ok());

    // The message names the file as it is, also when its path holds a "%".
    const QString odd = QFileInfo(keyFile()).absolutePath() + QStringLiteral("/100%2 keys/secret.key");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(odd).absolutePath()));
    QFile g(odd);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("short");
    g.close();
    auto oddBox = SecretBox::fromKeyFile(odd);
    ASSERT_FALSE(oddBox.ok());
    // The "%2" in the folder name would be replaced if the path went through one QString::arg call
    // before another, so the whole path is looked for.
    EXPECT_TRUE(oddBox.error().contains(odd)) << oddBox.error().toStdString();
    EXPECT_TRUE(oddBox.error().contains(QStringLiteral("must hold 32 bytes")));
}

TEST_F(SecretBoxTest, AKeyOthersCanReadIsClosedAgain)
{
    ASSERT_TRUE(SecretBox::forServerFolder(server()).ok());
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile()).constData(), 0644), 0);
    // Opening the box again must keep the key usable and take the access of others away.
    ASSERT_TRUE(SecretBox::forServerFolder(server()).ok());
    EXPECT_EQ(modeOf(keyFile()), 0600);
}

TEST_F(SecretBoxTest, ConfigurationFolderFoundWhateverItsCase)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("CONFIGURATION"))));
    ASSERT_TRUE(SecretBox::forServerFolder(server()).ok());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("CONFIGURATION/secret.key"))));
    // A second folder spelled "Configuration" must not appear beside the one already there.
    EXPECT_FALSE(QFileInfo::exists(keyFile()));
}

TEST_F(SecretBoxTest, ProgramsStartingTogetherShareOneKey)
{
    // Several programs meet a server folder without a key at the same moment:
    // all must end up with the same key.
    std::vector<std::future<kv::Result<QString>>> sealers;
    for (int i = 0; i < 8; ++i)
        sealers.push_back(std::async(std::launch::async, [this, i] {
            return protectSecret(server(), QStringLiteral("secret %1").arg(i));
        }));
    for (int i = 0; i < 8; ++i) {
        auto sealed = sealers[i].get();
        ASSERT_TRUE(sealed.ok()) << sealed.error().toStdString();
        // Opens the value with the key now on disk. A call that had sealed under a key of its own,
        // later replaced, would fail here.
        auto plain = revealSecret(server(), *sealed);
        ASSERT_TRUE(plain.ok()) << plain.error().toStdString();
        EXPECT_EQ(*plain, QStringLiteral("secret %1").arg(i));
    }
    const QStringList left = QDir(QFileInfo(keyFile()).absolutePath()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("secret.key")}); // no temporary files stay behind
}
