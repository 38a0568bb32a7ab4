// KvStart over real folders: the server folder from the machine-wide registry,
// the local copy of the client and its connection file, version offers, the
// arguments handed on, and clients that other users could have replaced.
#include <core/productversion.h>
#include <tools/start/clientloader.h>
#include <tools/start/mainform.h>

#include <tools/common/programfiles.h>
#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <toolsfixture.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kv::start;
using PromptAnswer = kv::prompt::Answer;

namespace {

// Creates missing folders and replaces the old content. The ASSERTs end only this helper: the
// calling test is marked as failed but goes on.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // The time is set on a second open, after the content has reached the disk, because a later
    // flush would set it to the present again. ReadWrite keeps the content that was just written.
    if (modified.isValid()) {
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// A missing file gives an empty array, so a comparison with the expected content simply fails.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps a server and a local folder side by side in a temporary folder that SetUp closes to other
// users, since the loader refuses clients that others could replace. Each run() builds a new
// loader, but the prompter, the launcher's records and the summed pauses live as long as the test
// and add up over several runs.
class ClientLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
        server = m_dir.filePath(QStringLiteral("server"));
        local = m_dir.filePath(QStringLiteral("local"));
        QDir().mkpath(server);
        QDir().mkpath(local);
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        machine = std::make_unique<kv::registry::IniRegistry>(m_dir.filePath(QStringLiteral("machine.ini")));
        ASSERT_TRUE(machine->writeString(kv::registry::productKey(), QStringLiteral("ServerDir"), server));
        serverClient(QStringLiteral("5.0.0.1389"), "server client");
        // The server's connection file is dated an hour back, so that one written during a test
        // without a date counts as newer.
        writeFile(server + QStringLiteral("/Configuration/KvConfig.udl"), "server udl",
                  QDateTime::currentDateTime().addSecs(-3600));
    }

    // Replaces the server's client and its version. Called again within a test, it plays the part
    // of a new release.
    void serverClient(const QString &version, const QByteArray &content)
    {
        writeFile(server + QStringLiteral("/KvClient"), content);
        ASSERT_TRUE(kv::tools::writeFileVersion(server + QStringLiteral("/KvClient"), version));
    }
    // The local client is executable and writable by its owner alone. The version is kept apart
    // from the file's bytes: tests still read exactly "local client" afterwards.
    void localClient(const QString &version)
    {
        writeFile(local + QStringLiteral("/KvClient"), "local client");
        ::chmod(QFile::encodeName(local + QStringLiteral("/KvClient")).constData(), 0755);
        ASSERT_TRUE(kv::tools::writeFileVersion(local + QStringLiteral("/KvClient"), version));
    }

    // Runs the loader once and returns whether it got as far as starting the client.
    bool run(const QStringList &arguments = {QStringLiteral("JANE"), QStringLiteral("pass word")})
    {
        ClientLoaderSetup setup;
        // The setup takes a plain pointer; the fixture owns the registry and outlives the loader.
        setup.machine = machine.get();
        setup.localFolder = local;
        setup.clientArguments = arguments;
        // Pauses are added up instead of waited for, so a test can check their length without
        // taking that long.
        setup.pause = [this](int ms) { paused += ms; };
        ClientLoader loader(setup, prompter, launcher);
        return loader.run([this](const QString &c) { caption = c; });
    }

    QTemporaryDir m_dir;
    QString server;
    QString local;
    std::unique_ptr<kv::registry::IniRegistry> machine;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    QString caption;
    int paused = 0;
};

} // namespace

TEST_F(ClientLoaderTest, WithoutTheServerFolderNothingStarts)
{
    // Takes away the entry that SetUp wrote, leaving the server folder itself in place.
    ASSERT_TRUE(machine->deleteValue(kv::registry::productKey(), QStringLiteral("ServerDir")));
    EXPECT_FALSE(run());
    EXPECT_EQ(kvtest::lastText(prompter), QStringLiteral("Unable to locate the server directory registry entry.\r\n\r\n"
                                                  "Please make sure that the client install is run on this \r\n"
                                                  "machine before  attempting to run Kelvaro."));
    EXPECT_TRUE(launcher.records().isEmpty());
}

TEST_F(ClientLoaderTest, AMissingServerClientIsFatal)
{
    QFile::remove(server + QStringLiteral("/KvClient"));
    EXPECT_FALSE(run());
    EXPECT_EQ(kvtest::lastText(prompter), QStringLiteral("Quenlix Kelvaro has encountered an error and will close.\r\n\r\n"
                                                  "Unable to locate the KvClient file in the %1/ directory")
                                       .arg(server));
}

TEST_F(ClientLoaderTest, AFirstRunCopiesClientAndConnectionAndHandsOnTheArguments)
{
    // Without a local client there is nothing to compare, so the copy is made without a question.
    ASSERT_TRUE(run({QStringLiteral("JANE"), QStringLiteral("pass word")}));
    EXPECT_TRUE(prompter.prompts().isEmpty()) << kvtest::lastText(prompter).toStdString();
    EXPECT_EQ(readFile(local + QStringLiteral("/KvClient")), "server client");
    // The server's file was written without execute permission, so the loader has to set it on the
    // copy.
    EXPECT_EQ(QFileInfo(local + QStringLiteral("/KvClient")).permissions() & QFileDevice::ExeOwner, QFileDevice::ExeOwner);
    // The connection file changes its name on the way, from KvConfig.udl to KvClient.udl.
    EXPECT_EQ(readFile(local + QStringLiteral("/KvClient.udl")), "server udl");
    EXPECT_EQ(caption, QStringLiteral("Quenlix Kelvaro 5.0.0.1389"));
    EXPECT_EQ(paused, 2000);
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records()[0].target, local + QStringLiteral("/KvClient"));
    // An argument with a space has to arrive as one argument and not as two.
    EXPECT_EQ(launcher.records()[0].arguments, QStringList({QStringLiteral("JANE"), QStringLiteral("pass word")}));
}

TEST_F(ClientLoaderTest, ANewerServerClientIsOfferedByVersion)
{
    struct Case {
        const char *name;
        QString local;
        QString server;
        bool offered;
    };
    const Case cases[] = {
        {"newer build", QStringLiteral("5.0.0.1250"), QStringLiteral("5.0.0.1389"), true},
        {"older minor", QStringLiteral("5.1.0.0"), QStringLiteral("5.0.0.1389"), false},
        {"same", QStringLiteral("5.0.0.1389"), QStringLiteral("5.0.0.1389"), false},
        {"text after the build", QStringLiteral("5.0.0.1389"), QStringLiteral("5.0.0.1389 beta 2"), false},
        {"text after a newer build", QStringLiteral("5.0.0.1388"), QStringLiteral("5.0.0.1389 beta 2"), true},
    };
    for (const Case &c : cases) {
        // Both clients are written anew for each case, as an accepted offer replaces the local
        // one.
        localClient(c.local);
        serverClient(c.server, "new client");
        // The prompts of the case before must go, since `asked` only looks at whether there are
        // any.
        prompter.clear();
        prompter.answer(PromptAnswer::Yes);
        ASSERT_TRUE(run()) << c.name;
        const bool asked = !prompter.prompts().isEmpty();
        EXPECT_EQ(asked, c.offered) << c.name;
        if (c.offered) {
            // The question shows the full version text, including the part after the build that
            // the comparison leaves out.
            EXPECT_EQ(prompter.prompts().first().text,
                      QStringLiteral("Version %1 of Quenlix Kelvaro is available (Your version is %2).  \r\n"
                                     "Would you like to update this workstation to the newest version of Quenlix Kelvaro?")
                          .arg(c.server, c.local))
                << c.name;
            EXPECT_EQ(readFile(local + QStringLiteral("/KvClient")), "new client") << c.name;
        } else {
            // The server's content differs here too, so it is the version and not the content that
            // decides.
            EXPECT_EQ(readFile(local + QStringLiteral("/KvClient")), "local client") << c.name;
        }
    }
}

TEST_F(ClientLoaderTest, NoToTheOfferKeepsTheLocalClient)
{
    localClient(QStringLiteral("5.0.0.1250"));
    prompter.answer(PromptAnswer::No);
    // Declining the update isn't a failure: the older client is started.
    ASSERT_TRUE(run());
    EXPECT_EQ(readFile(local + QStringLiteral("/KvClient")), "local client");
    EXPECT_EQ(launcher.records().size(), 1);
}

TEST_F(ClientLoaderTest, TheConnectionFileIsCopiedOnlyWhenTheServersIsNewer)
{
    localClient(QStringLiteral("5.0.0.1389"));
    // The time is read back from the file because a file system may store it less finely than it
    // was set. Only then is an offset of 0 truly the same time.
    const QDateTime serverTime = QFileInfo(server + QStringLiteral("/Configuration/KvConfig.udl")).lastModified();
    struct Case {
        const char *name;
        qint64 localOffsetSecs; // local file time relative to the server's
        QByteArray expected;
    };
    // Equal times keep the local file; only a server file that is later replaces it. At -60 the
    // local file is a minute older and is overwritten.
    const Case cases[] = {
        {"local newer", 60, "local udl"},
        {"same time", 0, "local udl"},
        {"server newer", -60, "server udl"},
    };
    for (const Case &c : cases) {
        writeFile(local + QStringLiteral("/KvClient.udl"), "local udl", serverTime.addSecs(c.localOffsetSecs));
        ASSERT_TRUE(run()) << c.name;
        EXPECT_EQ(readFile(local + QStringLiteral("/KvClient.udl")), c.expected) << c.name;
    }
}

TEST_F(ClientLoaderTest, ALocalConnectionFileWithoutTheServersIsAnError)
{
    localClient(QStringLiteral("5.0.0.1389"));
    // The local copy alone isn't enough: with the server's file gone the run fails and no client
    // is started.
    writeFile(local + QStringLiteral("/KvClient.udl"), "local udl");
    QFile::remove(server + QStringLiteral("/Configuration/KvConfig.udl"));
    EXPECT_FALSE(run());
    EXPECT_TRUE(kvtest::lastText(prompter).startsWith(QStringLiteral("Quenlix Kelvaro has encountered an error and will close.\r\n")));
    EXPECT_TRUE(launcher.records().isEmpty());
}

TEST_F(ClientLoaderTest, ANewerConnectivityIsOfferedAndItsInstallationFolderOpened)
{
    // The client versions match, so the prompts that follow can only concern the connectivity.
    localClient(QStringLiteral("5.0.0.1389"));
    writeFile(server + QStringLiteral("/KvClientConnectivity_Install"), "installer");
    ASSERT_TRUE(kv::tools::writeFileVersion(server + QStringLiteral("/KvClientConnectivity_Install"), QStringLiteral("2.1.0.5")));
    QDir().mkpath(server + QStringLiteral("/Install"));
    ASSERT_TRUE(machine->writeString(QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro Connectivity"), QStringLiteral("Version"),
                                     QStringLiteral("2.0.0.0")));
    prompter.answer(PromptAnswer::Yes);
    ASSERT_TRUE(run());
    ASSERT_EQ(prompter.prompts().size(), 2);
    EXPECT_EQ(prompter.prompts()[0].text,
              QStringLiteral("Version 2.1.0.5 of the Quenlix Kelvaro connectivity is available (Your version is 2.0.0.0).  \r\n"
                             "Would you like to update this workstation to the newest version?"));
    EXPECT_TRUE(prompter.prompts()[1].text.startsWith(QStringLiteral("The easiest way to update this workstation")));
    // The order matters: the installation folder is opened first, then the client is started.
    ASSERT_EQ(launcher.records().size(), 2);
    EXPECT_EQ(launcher.records()[0].kind, kv::launch::LaunchRecord::Kind::Document);
    EXPECT_EQ(launcher.records()[0].target, server + QStringLiteral("/Install"));
    EXPECT_EQ(launcher.records()[1].kind, kv::launch::LaunchRecord::Kind::Program) << "the client starts all the same";

    // Installed already: no question.
    ASSERT_TRUE(machine->writeString(QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro Connectivity"), QStringLiteral("Version"),
                                     QStringLiteral("2.1.0.5")));
    // Cleared so that the check sees only the second run. The launcher still holds the records of
    // the first one.
    prompter.clear();
    ASSERT_TRUE(run());
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

TEST_F(ClientLoaderTest, AClientOtherUsersCouldReplaceIsNotStarted)
{
    // The client is up to date and its own mode is in order. Only the folder is opened to
    // everyone, which is enough to refuse it, since whoever can write to a folder can swap the
    // files in it.
    localClient(QStringLiteral("5.0.0.1389"));
    ::chmod(QFile::encodeName(local).constData(), 0777);
    EXPECT_FALSE(run());
    EXPECT_TRUE(kvtest::lastText(prompter).contains(QStringLiteral("Unable to run Quenlix Kelvaro"))) << kvtest::lastText(prompter).toStdString();
    EXPECT_TRUE(kvtest::lastText(prompter).contains(QStringLiteral("Other users may replace files"))) << kvtest::lastText(prompter).toStdString();
    EXPECT_TRUE(launcher.records().isEmpty());
}

TEST_F(ClientLoaderTest, AServerClientOtherUsersCouldReplaceIsNotCopied)
{
    ::chmod(QFile::encodeName(server + QStringLiteral("/KvClient")).constData(), 0666);
    // Mode 0666 lets any user write to the server's client. The refusal has to come before the
    // copy, so no local file may appear.
    EXPECT_FALSE(run());
    EXPECT_FALSE(QFile::exists(local + QStringLiteral("/KvClient")));
    EXPECT_TRUE(launcher.records().isEmpty());
}

TEST_F(ClientLoaderTest, TheSplashWindowShowsTheVersionAndClosesAfterStarting)
{
    localClient(QStringLiteral("5.0.0.1389"));
    ClientLoaderSetup setup;
    setup.machine = machine.get();
    setup.localFolder = local;
    // An empty pause keeps the form from holding up the test.
    setup.pause = [](int) {};
    ClientLoader loader(setup, prompter, launcher);
    TMainForm form(loader);
    form.show();
    // Until the loader runs, the window has a title of its own; the loader's caption with the full
    // version replaces it.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quenlix Kelvaro 5.0 Launcher"));
    EXPECT_FALSE(form.preRelease());
    kvtest::writeGallery(&form, QStringLiteral("KvStart"), QStringLiteral("TMainForm"));
    form.FormShow();
    // Lets the event loop run, so that the start and the close are done before they are checked.
    QTest::qWait(50);
    EXPECT_TRUE(form.started());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quenlix Kelvaro 5.0.0.1389"));
    EXPECT_FALSE(form.isVisible());
}
