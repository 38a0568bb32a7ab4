/*
 * Checks how a program's context gets from its registry to the server folder, the data link file,
 * the database connection and the settings, with each step depending on the one before. An
 * Installation supplies a temporary registry file and server path, and a scripted prompter records
 * whatever the context would show. The database test writes a real data link and follows the whole
 * chain, while the plain tests break it at successive points and compare the errors. The rest
 * covers replacing the launcher and the console form, which writes to the error stream.
 */
#include <program/programcontext.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <dbfixture.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::program::ProgramContext;

namespace {

// A registry file of its own and a server folder in a temporary folder.
struct Installation {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of declaration.
    QTemporaryDir dir;
    QString registryFile = dir.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini");
    QString server = dir.path() + QStringLiteral("/server");

    // Stores serverDir in the file and hands over a registry that the context then owns. The write
    // is checked with EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a
    // value.
    std::unique_ptr<kv::registry::Registry> registry(const QString &serverDir) const
    {
        auto reg = std::make_unique<kv::registry::IniRegistry>(registryFile);
        EXPECT_TRUE(reg->writeString(kv::registry::productKey(), kv::registry::serverDirValue(), serverDir).ok());
        return reg;
    }
};

// Takes testDb from the database fixture; the tests run for the databases that KV_DB_INSTANTIATE
// sets up below.
class ProgramContextTest : public kvtest::DbTest {};

} // namespace

// The data link is found in any letter case, and the connection is opened
// once and then shared by everything the program composes.
TEST_P(ProgramContextTest, FindsTheDataLinkInAnyCaseAndOpensItOnce)
{
    Installation install;
    // The folder and file are deliberately spelled differently from Configuration/KvConfig.udl,
    // the name used in the error for a missing file, so an exact match would not find them on a
    // case-sensitive file system.
    ASSERT_TRUE(QDir().mkpath(install.server + QStringLiteral("/CONFIGURATION")));
    ASSERT_TRUE(kv::db::writeDataLink(install.server + QStringLiteral("/CONFIGURATION/kvconfig.UDL"), testDb->dataLink()).ok());
    kv::prompt::ScriptedPrompter prompter;
    // The stored folder ends in a backslash, which serverPath() must return as a single forward
    // slash.
    ProgramContext context(QStringLiteral("Test"), prompter, install.registry(install.server + QStringLiteral("\\")));

    ASSERT_TRUE(context.serverFolder().ok()) << context.serverFolder().error().toStdString();
    EXPECT_EQ(context.serverPath(), install.server + QStringLiteral("/"));
    auto link = context.dataLink();
    ASSERT_TRUE(link.ok()) << link.error().toStdString();
    // The result carries the spelling found on disk, so it can be opened as it is.
    EXPECT_EQ(*link, install.server + QStringLiteral("/CONFIGURATION/kvconfig.UDL"));
    auto first = context.connection();
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    auto second = context.connection();
    ASSERT_TRUE(second.ok());
    // Comparing the pointers shows that the second call returned the same connection and did not
    // open another.
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ((*first)->provider(), testDb->dataLink().provider);
    auto settings = context.settings();
    ASSERT_TRUE(settings.ok()) << settings.error().toStdString();
    EXPECT_EQ(context.settings().value(), *settings);
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

KV_DB_INSTANTIATE(ProgramContextTest);

// Each missing piece of the start-up chain gives its own error, and fail()
// shows it under the program's title.
TEST(ProgramContext, MissingPiecesGiveTheirOwnErrors)
{
    Installation install;
    kv::prompt::ScriptedPrompter prompter;
    {
        // With no registry, the text passed last becomes both the registry problem and the error
        // of serverFolder().
        ProgramContext context(QStringLiteral("Title"), prompter, nullptr, QStringLiteral("The file is not trusted."));
        EXPECT_EQ(context.registry(), nullptr);
        EXPECT_EQ(context.registryProblem(), QStringLiteral("The file is not trusted."));
        EXPECT_TRUE(context.serverFolder().failedWith(kv::ErrorKind::NotConfigured));
        EXPECT_EQ(context.serverFolder().error(), QStringLiteral("The file is not trusted."));
        // serverPath() has no way to report an error, so it gives an empty string when the folder
        // is not known.
        EXPECT_TRUE(context.serverPath().isEmpty());
        EXPECT_FALSE(context.connection().ok());
        EXPECT_FALSE(context.settings().ok());
    }
    {
        // A value of blanks counts as not configured, the same as no value.
        ProgramContext context(QStringLiteral("Title"), prompter, install.registry(QStringLiteral(" ")));
        EXPECT_TRUE(context.serverFolder().failedWith(kv::ErrorKind::NotConfigured));
    }
    {
        // The server folder exists but is empty, so the chain gets one step further and stops at
        // the data link.
        ASSERT_TRUE(QDir().mkpath(install.server));
        ProgramContext context(QStringLiteral("Title"), prompter, install.registry(install.server));
        ASSERT_TRUE(context.serverFolder().ok());
        const auto link = context.dataLink();
        EXPECT_TRUE(link.failedWith(kv::ErrorKind::NotFound));
        EXPECT_EQ(link.error(), QStringLiteral("The connection file %1/Configuration/KvConfig.udl does not exist.").arg(install.server));
        // fail() shows the message and returns 1, which a program can use as its exit code.
        EXPECT_EQ(context.fail(link.error()), 1);
        // The prompter is shared by all three blocks, so a count of one also proves that the
        // failed steps above showed nothing by themselves.
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().first().caption, QStringLiteral("Title"));
        EXPECT_EQ(prompter.prompts().first().kind, kv::prompt::Kind::Error);
    }
}

// Tests hand the context a recording launcher in place of the desktop's.
TEST(ProgramContext, TakesAnotherLauncher)
{
    kv::prompt::ScriptedPrompter prompter;
    ProgramContext context(QStringLiteral("Title"), prompter, nullptr);
    auto recording = std::make_unique<kv::launch::RecordingLauncher>();
    // The pointer is taken before the move, which leaves recording empty.
    auto *seen = recording.get();
    context.setLauncher(std::move(recording));
    EXPECT_EQ(&context.launcher(), seen);
}

// A console program's context has no boxes: its messages go to the error
// stream, and its questions take the answer of a closed box.
TEST(ProgramContext, AConsoleProgramWritesItsMessagesToTheErrorStream)
{
    QTemporaryDir config;
    // Set before the context is built, so that it finds an empty configuration folder and not the
    // settings of the user running the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ProgramContext context(QStringLiteral("KvJob"));
    // The registry exists even though nothing is stored in it, so the missing server folder is
    // reported as not configured.
    EXPECT_NE(context.registry(), nullptr);
    EXPECT_TRUE(context.serverFolder().failedWith(kv::ErrorKind::NotConfigured));
    testing::internal::CaptureStderr();
    EXPECT_EQ(context.fail(QStringLiteral("No server folder.")), 1);
    // Nobody can answer here, so the question is written out and counts as refused.
    EXPECT_FALSE(context.prompter().confirm(QStringLiteral("KvJob"), QStringLiteral("Go on?")));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "KvJob: No server folder.\nKvJob: Go on?\n");
    qunsetenv("XDG_CONFIG_HOME");
}
