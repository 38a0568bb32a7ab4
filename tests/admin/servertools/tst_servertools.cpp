// KvServerTools: the folders from the machine-wide registry only, the
// buttons offered, the local copies refreshed from the server and run only
// when they came from there unchanged, and the window closing after a run.

#include <servertools/mainform.h>
#include <servertools/servertools.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::servertools;

namespace {

// Creates the one QApplication that widgets and the event loop need. It takes argc by reference
// and keeps using argv, so both are static and outlive this call. The instance is never deleted,
// and a second test calling this gets the existing one.
void application()
{
    static int argc = 1;
    static char name[] = "tst_admin_servertools";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Writes a shell script that its owner alone may read, write and run, the state the permission
// tests start from. Missing parent folders are made first. A failed ASSERT leaves only this
// helper, so the calling test goes on with the failure recorded.
void writeProgram(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file that cannot be opened reads as empty, so two missing files would compare equal; the tests
// check that the run succeeded before comparing copies.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ServerToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Both folders keep their trailing slash, because the tests append program names by plain
        // concatenation and compare serverDir with this exact text.
        server = dir.filePath(QStringLiteral("server/"));
        programs = dir.filePath(QStringLiteral("programs/"));
        QDir().mkpath(server);
        QDir().mkpath(programs);
        machine = std::make_unique<kv::registry::IniRegistry>(dir.filePath(QStringLiteral("machine.ini")));
        ASSERT_TRUE(machine->writeString(key, QStringLiteral("ServerDir"), server).ok());
    }
    // Reads the registry at the time of the call, so a test must write its values first. The
    // runner only notes the path and reports exit code 0, so no process is started. It captures
    // the fixture, which must outlive the returned object.
    ServerTools tools()
    {
        auto setup = readSetup(machine.get(), programs);
        EXPECT_TRUE(setup.ok());
        return ServerTools(setup.valueOr({}), [this](const QString &program, const QStringList &) -> kv::Result<int> {
            ran << program;
            return 0;
        });
    }
    const QString key = QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 5");
    // Declared before machine, so it is destroyed after it and the folder is still there while the
    // registry object goes away.
    QTemporaryDir dir;
    QString server;
    QString programs;
    std::unique_ptr<kv::registry::IniRegistry> machine;
    // Program paths in the order they were run, filled only by the runner that tools() installs.
    QStringList ran;
};

TEST_F(ServerToolsTest, FoldersComeFromTheMachineWideRegistryOnly)
{
    // No registry at all and a registry without the key give the same error.
    EXPECT_EQ(readSetup(nullptr, programs).error(), servertoolstexts::noServer());
    kv::registry::IniRegistry empty(dir.filePath(QStringLiteral("empty.ini")));
    EXPECT_EQ(readSetup(&empty, programs).error(), servertoolstexts::noServer());

    auto setup = readSetup(machine.get(), programs);
    ASSERT_TRUE(setup.ok());
    EXPECT_EQ(setup->serverDir, server);
    EXPECT_TRUE(setup->clientDir.isEmpty());
    // An empty runner is enough here, since only the offers are asked and nothing is run.
    ServerTools without(*setup, {});
    EXPECT_TRUE(without.offersInstallClient());
    EXPECT_FALSE(without.offersRunClient());

    // Written without a trailing slash, which readSetup adds: "client" comes back as "client/".
    // The folder is never created, so the offer changes from install to run on the registry value
    // alone.
    ASSERT_TRUE(machine->writeString(key, QStringLiteral("ClientDir"), dir.filePath(QStringLiteral("client"))).ok());
    setup = readSetup(machine.get(), programs);
    ASSERT_TRUE(setup.ok());
    EXPECT_EQ(setup->clientDir, dir.filePath(QStringLiteral("client/")));
    ServerTools with(*setup, {});
    EXPECT_FALSE(with.offersInstallClient());
    EXPECT_TRUE(with.offersRunClient());
}

TEST_F(ServerToolsTest, TheLocalCopyIsRefreshedAndCheckedBeforeItRuns)
{
    // The two bodies differ, so equal contents after the run prove that the server's program
    // replaced the old local one. The path in ran shows that the local copy was started, not the
    // server's.
    writeProgram(server + QStringLiteral("KvDbUtil"), "echo new");
    writeProgram(programs + QStringLiteral("KvDbUtil"), "echo old");
    ServerTools t = tools();
    ASSERT_TRUE(t.runCopied(ServerTools::Program::DatabaseUtilities).ok());
    EXPECT_EQ(ran, QStringList{programs + QStringLiteral("KvDbUtil")});
    EXPECT_EQ(read(programs + QStringLiteral("KvDbUtil")), read(server + QStringLiteral("KvDbUtil")));
    EXPECT_TRUE(QFileInfo(programs + QStringLiteral("KvDbUtil")).isExecutable());

    // The configuration utility lives in the server's Configuration folder (any letter case).
    writeProgram(server + QStringLiteral("CONFIGURATION/KvConfig"), "echo config");
    // There is no local KvConfig yet, so this run also covers a first copy. The copy lands
    // directly in the programs folder, without the Configuration level.
    ASSERT_TRUE(t.runCopied(ServerTools::Program::Configuration).ok());
    EXPECT_EQ(ran.last(), programs + QStringLiteral("KvConfig"));
    EXPECT_EQ(read(programs + QStringLiteral("KvConfig")), read(server + QStringLiteral("CONFIGURATION/KvConfig")));
}

TEST_F(ServerToolsTest, ProgramsOthersCouldHaveChangedAreNotRun)
{
    writeProgram(server + QStringLiteral("KvDbUtil"), "echo server");
    writeProgram(programs + QStringLiteral("KvDbUtil"), "echo old");
    ServerTools t = tools();
    // One way of loosening the rights on a single path, either the program itself or the folder
    // that holds it.
    struct Case {
        const char *name;
        QString path;
        QFile::Permissions permissions;
    };
    const QFile::Permissions mine = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const Case cases[] = {
        {"server program writable by its group", server + QStringLiteral("KvDbUtil"), mine | QFile::WriteGroup},
        {"server folder writable by everyone", server, mine | QFile::WriteOther | QFile::ExeOther | QFile::ReadOther},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QFile::Permissions before = QFile::permissions(c.path);
        ASSERT_TRUE(QFile::setPermissions(c.path, c.permissions));
        auto result = t.runCopied(ServerTools::Program::DatabaseUtilities);
        // Put back before the next case; otherwise the folder case would also meet a
        // group-writable program and could be refused for the wrong reason.
        QFile::setPermissions(c.path, before);
        EXPECT_FALSE(result.ok());
        // A refused server program does not lead to a fallback: the local copy is present and
        // private, yet it is not run either.
        EXPECT_TRUE(ran.isEmpty());
        EXPECT_EQ(read(programs + QStringLiteral("KvDbUtil")), QByteArray("#!/bin/sh\necho old\n")); // not replaced
    }

    // No server copy: the local one runs when it is ours alone.
    QFile::remove(server + QStringLiteral("KvDbUtil"));
    ASSERT_TRUE(t.runCopied(ServerTools::Program::DatabaseUtilities).ok());
    EXPECT_EQ(ran, QStringList{programs + QStringLiteral("KvDbUtil")});
    ran.clear();
    // The local program is still private, but whoever can write to its folder could swap the file,
    // so the run is refused.
    QFile::setPermissions(programs, mine | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadGroup);
    EXPECT_FALSE(t.runCopied(ServerTools::Program::DatabaseUtilities).ok());
    // Restored so that the last check fails for want of a program and not because of the folder's
    // rights.
    QFile::setPermissions(programs, mine);
    EXPECT_TRUE(ran.isEmpty());
    // Neither copy.
    QFile::remove(programs + QStringLiteral("KvDbUtil"));
    EXPECT_FALSE(t.runCopied(ServerTools::Program::DatabaseUtilities).ok());
}

TEST_F(ServerToolsTest, TheWindowOffersItsButtonsAndClosesAfterARun)
{
    application();
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    ServerTools t = tools();
    // The tools, prompter and launcher are declared before the form, so they outlive it.
    TForm1 form(t, prompter, launcher);
    form.show();
    EXPECT_TRUE(form.btnInstallClient->isVisible());
    EXPECT_FALSE(form.btnRunClient->isVisible());
    EXPECT_EQ(form.windowTitle(), servertoolstexts::title());

    // Opening the server folder keeps the window.
    QTest::mouseClick(form.btnOpenServerDir, Qt::LeftButton);
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records().first().target, server);
    EXPECT_TRUE(form.isVisible());

    // A program that cannot run: the message, and the window stays.
    QTest::mouseClick(form.btnRunDbUtil, Qt::LeftButton);
    // Neither folder holds KvDbUtil at this point, so the run fails with exactly one message and
    // the button can be used again.
    EXPECT_EQ(prompter.prompts().size(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.btnRunDbUtil->isEnabled());

    writeProgram(server + QStringLiteral("Installers/QNKV5Client_Install"), "echo install");
    QTest::mouseClick(form.btnInstallClient, Qt::LeftButton);
    // The installer is started from the server folder itself, unlike the utilities, which run from
    // their local copy.
    EXPECT_EQ(ran, QStringList{server + QStringLiteral("Installers/QNKV5Client_Install")});
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ServerToolsTest, TheRealRunnerWaitsForTheProgram)
{
    application();
    // The script writes its marker beside itself after a pause. Finding the marker right after
    // runCopied shows that the call waited, and finding it in programs shows that the local copy
    // ran.
    writeProgram(server + QStringLiteral("KvDbUtil"), "sleep 0.2; echo done > \"$(dirname \"$0\")/finished\"");
    auto setup = readSetup(machine.get(), programs);
    ASSERT_TRUE(setup.ok());
    ServerTools t(*setup, eventLoopRunner());
    ASSERT_TRUE(t.runCopied(ServerTools::Program::DatabaseUtilities).ok());
    EXPECT_TRUE(QFile::exists(programs + QStringLiteral("finished")));
}

} // namespace
