// KvInstall: the registry checks before an installation, the private folders
// the installation program and the guides are written into, the PDF reader
// question, and the window's pages on the offscreen platform.
#include <install/installform.h>
#include <install/installwrapper.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <tools/common/trustedpath.h>
#include <tools/common/updaterecord.h>
#include <registry/iniregistry.h>
#include <toolsfixture.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kv::install;
using PromptAnswer = kv::prompt::Answer;

namespace {

// The registry keys of the two product versions. An installation counts as present when its key is
// there, which the tests arrange with setKey().
const QString kPrevious = QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4");
const QString kThis = QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 5");

class InstallWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
        machine = std::make_unique<kv::registry::IniRegistry>(m_dir.filePath(QStringLiteral("machine.ini")));
        resources = {{QStringLiteral("SERVERINSTALL"), "#!/bin/sh\necho installing\n"},
                     {QStringLiteral("ADMINGUIDEPDF"), "%PDF-1.4 admin"},
                     {QStringLiteral("QUICKSTARTPDF"), "%PDF-1.4 quick"},
                     {QStringLiteral("QUICKSTARTRTF"), "{\\rtf1\\ansi Quick start text\\par }"},
                     {QStringLiteral("UPGRADEPDF"), "%PDF-1.4 upgrade"},
                     {QStringLiteral("UPGRADERTF"), "{\\rtf1\\ansi Upgrade text\\par }"}};
    }

    // `serverFolder` and `layoutInstall` are read here, so they must be set before the call. The
    // callbacks capture `this` and read their members each time they run, so `resources`,
    // `readerPresent`, `failFolders` and `layoutInstallResult` can still be changed for a wrapper
    // that already exists.
    std::unique_ptr<InstallWrapper> makeWrapper()
    {
        InstallWrapperSetup setup;
        setup.machine = machine.get();
        setup.resources = [this](const QString &name) -> std::optional<QByteArray> {
            // A resource that is not there is reported as no value, which is different from one
            // that is there but empty.
            if (!resources.contains(name))
                return std::nullopt;
            return resources.value(name);
        };
        setup.pdfReaderPresent = [this] { return readerPresent; };
        setup.readerDownloadPage = QUrl(QStringLiteral("https://reader.example/download"));
        setup.serverFolder = serverFolder;
        // Without the flag the callback stays unset, and the wrapper has only the SERVERINSTALL
        // resource to install from.
        if (layoutInstall)
            setup.installServer = [this] {
                ++layoutInstalls;
                return layoutInstallResult;
            };
        setup.makeFolder = [this]() -> kv::Result<QString> {
            // Counted before the failure check, so attempts that fail count too. A count of 0
            // therefore means that the wrapper never got as far as extracting.
            ++foldersMade;
            if (failFolders)
                return kv::makeError(QStringLiteral("No room left in the temporary folder."));
            return kv::tools::makePrivateFolder(QStringLiteral("KvInstallTest"));
        };
        return std::make_unique<InstallWrapper>(setup, prompter, launcher);
    }

    // Writing any value creates the key, and the registry file belongs to one test only, so no key
    // carries over to the next.
    void setKey(const QString &key) { ASSERT_TRUE(machine->writeString(key, QStringLiteral("Installed"), QStringLiteral("1"))); }

    // The private folders are not made inside m_dir, so they do not go away with it. They are
    // found again through the launched files: the folder of each target is removed. Records of web
    // pages are left out because their target is an address, not a path.
    void TearDown() override
    {
        for (const auto &started : launcher.records())
            if (started.kind != kv::launch::LaunchRecord::Kind::Url)
                QDir(QFileInfo(started.target).absolutePath()).removeRecursively();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<kv::registry::IniRegistry> machine;
    QMap<QString, QByteArray> resources;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    bool readerPresent = true;
    bool failFolders = false;
    QString serverFolder;
    int foldersMade = 0;
    bool layoutInstall = false;
    bool layoutInstallResult = true;
    int layoutInstalls = 0;
};

// An unreadable file gives the same empty result as an empty one. The resources compared with it
// are not empty, so a missing file still fails the comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The installation records its release's update-list sequence in the server
// folder, so that the quick update refuses any list published before it; a
// higher sequence recorded by a later update stays.
TEST_F(InstallWrapperTest, AnInstallationRecordsItsReleasesListSequence)
{
    serverFolder = m_dir.filePath(QStringLiteral("server")) + QLatin1Char('/');
    // The folder has to exist before the installation, which writes its record into it.
    ASSERT_TRUE(QDir().mkpath(serverFolder));
    auto wrapper = makeWrapper();
    ASSERT_TRUE(wrapper->runInstallation(InstallMode::New));
    EXPECT_EQ(kv::tools::recordedListSequence(serverFolder), kv::tools::kReleaseListSequence);
    // Stands for a later update. The second installation would bring back the lower number of its
    // release if it wrote without comparing, so the value expected afterwards is still the one
    // that is 40 higher.
    ASSERT_TRUE(kv::tools::recordListSequence(serverFolder, kv::tools::kReleaseListSequence + 40).ok());
    ASSERT_TRUE(wrapper->runInstallation(InstallMode::Unconditional));
    EXPECT_EQ(kv::tools::recordedListSequence(serverFolder), kv::tools::kReleaseListSequence + 40);
}

TEST_F(InstallWrapperTest, ANewInstallationOverThePreviousVersionIsRefused)
{
    // This key alone makes the difference: the same call without it succeeds in the tests below.
    setKey(kPrevious);
    auto wrapper = makeWrapper();
    EXPECT_FALSE(wrapper->runInstallation(InstallMode::New));
    EXPECT_TRUE(kvtest::lastText(prompter).startsWith(QStringLiteral("You have selected the option, 'Install as a new installation', "
                                                              "however we have detected a \r\nversion 4 Kelvaro")));
    EXPECT_TRUE(kvtest::lastText(prompter).endsWith(
        QStringLiteral("3) Install as a new installation on another computer that does not have version 4.x installed.")));
    // The registry is checked before the extraction, so a refusal leaves no folder behind.
    EXPECT_EQ(foldersMade, 0) << "nothing is extracted";
    EXPECT_TRUE(launcher.records().isEmpty());
}

TEST_F(InstallWrapperTest, TheHiddenUpgradeNeedsThisVersionsKey)
{
    auto wrapper = makeWrapper();
    EXPECT_FALSE(wrapper->runInstallation(InstallMode::Upgrade));
    EXPECT_TRUE(kvtest::lastText(prompter).contains(QStringLiteral("we have not detected a version 5.x Kelvaro registered")));
    EXPECT_TRUE(launcher.records().isEmpty());
    // The key is added while the wrapper already exists, and the same wrapper then agrees: the
    // registry is asked at each attempt and not once at construction.
    setKey(kThis);
    EXPECT_TRUE(wrapper->runInstallation(InstallMode::Upgrade));
    EXPECT_EQ(launcher.records().size(), 1);
}

TEST_F(InstallWrapperTest, TheUpgradePathRunsOnlyWithThePreviousVersionsKey)
{
    auto wrapper = makeWrapper();
    EXPECT_FALSE(wrapper->upgradeNext());
    EXPECT_TRUE(kvtest::lastText(prompter).startsWith(QStringLiteral("Unable to continue.\r\n\r\n")));
    EXPECT_TRUE(launcher.records().isEmpty());

    setKey(kPrevious); // and no key of this version: not checked on this path
    // Removes the refusal of the first attempt; otherwise the check for no prompts below would
    // find it.
    prompter.clear();
    EXPECT_TRUE(wrapper->upgradeNext());
    EXPECT_TRUE(prompter.prompts().isEmpty());
    ASSERT_EQ(launcher.records().size(), 1);
}

TEST_F(InstallWrapperTest, EachInstallationIsWrittenIntoAPrivateFolderOfItsOwn)
{
    auto wrapper = makeWrapper();
    ASSERT_TRUE(wrapper->runInstallation(InstallMode::New));
    // The same wrapper runs twice on purpose: the second run may neither reuse nor overwrite the
    // folder of the first, from which a program may still be running.
    ASSERT_TRUE(wrapper->runInstallation(InstallMode::New));
    ASSERT_EQ(launcher.records().size(), 2);
    const QString first = launcher.records()[0].target;
    const QString second = launcher.records()[1].target;
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    for (const QString &path : {first, second}) {
        // The file name is the same each time; it is the folder that keeps the two copies apart.
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("KvInstall"));
        // The program is written out byte for byte.
        EXPECT_EQ(readFile(path), resources.value(QStringLiteral("SERVERINSTALL")));
        EXPECT_TRUE(launcher.records()[0].arguments.isEmpty());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "only this user can enter the folder";
        EXPECT_TRUE(kv::tools::checkNotReplaceable(path)) << "nobody else could have swapped the program";
    }
}

TEST_F(InstallWrapperTest, AFailedExtractionIsToldAndStartsNothing)
{
    failFolders = true;
    auto wrapper = makeWrapper();
    EXPECT_FALSE(wrapper->runInstallation(InstallMode::New));
    // The text is the one returned by the makeFolder callback, shown to the user unchanged.
    EXPECT_EQ(kvtest::lastText(prompter), QStringLiteral("No room left in the temporary folder."));
    EXPECT_TRUE(launcher.records().isEmpty());
}

TEST_F(InstallWrapperTest, WithoutAPdfReaderTheGuidesAskForOne)
{
    readerPresent = false;
    auto wrapper = makeWrapper();
    for (Guide guide : {Guide::AdminPdf, Guide::QuickStartPdf, Guide::UpgradePdf}) {
        // The answer is set before the call because openGuide() asks its question while it runs
        // and waits for the reply.
        prompter.answer(PromptAnswer::No);
        EXPECT_FALSE(wrapper->openGuide(guide));
        EXPECT_EQ(kvtest::lastText(prompter), QStringLiteral("The ability to view this document requires the presence of a PDF "
                                                      "reader on this system.\r\nOne is freely available from the adobe "
                                                      "website.  Would you like to go there now?"));
    }
    // The reader is looked for before anything is extracted, so three refused guides have made no
    // folder.
    EXPECT_EQ(foldersMade, 0);
    EXPECT_TRUE(launcher.records().isEmpty());
    prompter.answer(PromptAnswer::Yes);
    // Still false after a Yes: the download page was opened, but the guide was not.
    EXPECT_FALSE(wrapper->openGuide(Guide::AdminPdf));
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records()[0].kind, kv::launch::LaunchRecord::Kind::Url);
    EXPECT_EQ(launcher.records()[0].target, QStringLiteral("https://reader.example/download"));

    // The rich-text guide needs no reader.
    EXPECT_TRUE(wrapper->openGuide(Guide::QuickStartRtf));
    ASSERT_EQ(launcher.records().size(), 2);
    // This guide comes second in the records, after the download page, and is written under a file
    // name of its own instead of its resource name.
    EXPECT_EQ(QFileInfo(launcher.records()[1].target).fileName(), QStringLiteral("KVQUICKSTART.RTF"));
    EXPECT_EQ(readFile(launcher.records()[1].target), resources.value(QStringLiteral("QUICKSTARTRTF")));
}

TEST_F(InstallWrapperTest, WithAReaderTheGuidesAreWrittenAndOpened)
{
    auto wrapper = makeWrapper();
    // Pairs each guide with the file name it is written under and the resource it comes from. The
    // names are not derived from each other: ADMINGUIDEPDF becomes KVADMINGUIDE50.PDF, for
    // instance.
    const struct {
        Guide guide;
        const char *file;
        const char *resource;
    } cases[] = {
        {Guide::AdminPdf, "KVADMINGUIDE50.PDF", "ADMINGUIDEPDF"},
        {Guide::QuickStartPdf, "KVQUICKSTART.PDF", "QUICKSTARTPDF"},
        {Guide::UpgradePdf, "KVUPGRADE.PDF", "UPGRADEPDF"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(wrapper->openGuide(c.guide)) << c.file;
        // The launcher keeps the records of the earlier rounds, so the guide just opened is the
        // last one.
        EXPECT_EQ(launcher.records().last().kind, kv::launch::LaunchRecord::Kind::Document);
        EXPECT_EQ(QFileInfo(launcher.records().last().target).fileName(), QLatin1String(c.file));
        EXPECT_EQ(readFile(launcher.records().last().target), resources.value(QLatin1String(c.resource)));
    }
}

TEST_F(InstallWrapperTest, TheWindowsPagesAndTheirButtons)
{
    auto wrapper = makeWrapper();
    TForm1 form(*wrapper, launcher, {QStringLiteral("sales@example.com"), QStringLiteral("support@example.com")});
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quenlix Kelvaro 5.0 Installation"));
    EXPECT_EQ(form.currentPage(), QStringLiteral("TabSheet1"));
    kvtest::writeGallery(&form, QStringLiteral("KvInstall"), QStringLiteral("TForm1"));

    form.button(QStringLiteral("btnQuickStart"))->click();
    EXPECT_EQ(form.currentPage(), QStringLiteral("TabSheet2"));
    // The text comes from the QUICKSTARTRTF resource of the fixture. Comparing the plain text
    // shows that the RTF was turned into readable text and not shown with its control words.
    EXPECT_TRUE(form.guideView()->toPlainText().contains(QStringLiteral("Quick start text")));
    form.button(QStringLiteral("lblBack"))->click();
    EXPECT_EQ(form.currentPage(), QStringLiteral("TabSheet1"));

    form.button(QStringLiteral("btnServerInstall"))->click();
    EXPECT_EQ(form.currentPage(), QStringLiteral("TabSheet4"));
    EXPECT_FALSE(form.button(QStringLiteral("btnMethodNext"))->isEnabled()) << "no option chosen yet";
    EXPECT_FALSE(form.option(2)->isVisible()) << "the upgrade from 5.x stays hidden";
    // The click goes near the left edge, onto the round mark. A radio button reacts only on its
    // mark and label, and the middle of a wide one can lie to the right of both.
    QTest::mouseClick(form.option(1), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(form.button(QStringLiteral("btnMethodNext"))->isEnabled());
    // The choice decides where Next leads: the option at index 1 opens the upgrade page, while the
    // one at index 0, further down, installs directly.
    form.button(QStringLiteral("btnMethodNext"))->click();
    EXPECT_EQ(form.currentPage(), QStringLiteral("TabSheet3"));
    EXPECT_FALSE(form.button(QStringLiteral("btnUpgradeNext"))->isEnabled());
    // Ticked and then cleared again: the button has to follow the box in both directions, so that
    // the upgrade cannot go on after the confirmation is withdrawn.
    form.readCheck()->click();
    EXPECT_TRUE(form.button(QStringLiteral("btnUpgradeNext"))->isEnabled());
    form.readCheck()->click();
    EXPECT_FALSE(form.button(QStringLiteral("btnUpgradeNext"))->isEnabled());
    form.button(QStringLiteral("btnUpgradeCancel"))->click();
    EXPECT_EQ(form.currentPage(), QStringLiteral("TabSheet1"));

    // A new installation from the method page starts the program and returns to the start.
    form.button(QStringLiteral("btnServerInstall"))->click();
    QTest::mouseClick(form.option(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    form.button(QStringLiteral("btnMethodNext"))->click();
    EXPECT_EQ(form.currentPage(), QStringLiteral("TabSheet1"));
    EXPECT_TRUE(form.button(QStringLiteral("btnServerInstall"))->isEnabled());
    // One record for the whole walk through the pages: neither the guide shown in the window nor
    // the cancelled upgrade started anything.
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(QFileInfo(launcher.records()[0].target).fileName(), QStringLiteral("KvInstall"));
}

// Without an installation program of its own, the installation is the server
// layout's: it runs in place of an extraction, starts nothing, and its answer
// (installed, or cancelled) is the wrapper's; the release's list sequence is
// still recorded in the known server folder. An installation program the
// build carries goes first.
TEST_F(InstallWrapperTest, WithoutAnInstallationProgramTheLayoutIsInstalled)
{
    serverFolder = m_dir.filePath(QStringLiteral("server")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(serverFolder));
    // Both conditions are needed for this path: no program among the resources, and a layout
    // callback, which makeWrapper() sets only when the flag is true.
    resources.remove(QStringLiteral("SERVERINSTALL"));
    layoutInstall = true;
    // Runs once for an installed layout and once for a cancelled one, since the wrapper has to
    // hand on either answer unchanged.
    for (const bool result : {true, false}) {
        SCOPED_TRACE(result);
        layoutInstallResult = result;
        // The counter is never reset, so each round compares with its own starting value; after
        // the loop it stands at 2.
        const int before = layoutInstalls;
        auto wrapper = makeWrapper();
        EXPECT_EQ(wrapper->runInstallation(InstallMode::New), result);
        EXPECT_EQ(layoutInstalls, before + 1);
        EXPECT_EQ(foldersMade, 0);
        EXPECT_TRUE(launcher.records().isEmpty());
        // Nothing was written out, so there is no extracted file to name.
        EXPECT_TRUE(wrapper->lastExtracted().isEmpty());
    }
    // Read after both rounds: the cancelled second one has not taken away what is recorded.
    EXPECT_EQ(kv::tools::recordedListSequence(serverFolder), kv::tools::kReleaseListSequence);

    // The refusals before an installation still come first.
    setKey(kPrevious);
    // The layout callback is still set here. The count staying at 2 shows that the check for the
    // previous version comes before it, just as it comes before an extraction.
    auto refusing = makeWrapper();
    EXPECT_FALSE(refusing->runInstallation(InstallMode::New));
    EXPECT_EQ(layoutInstalls, 2);

    // Now both ways to install are available. The unchanged count and the single launch record
    // show that the program is preferred and that the layout is not installed in addition.
    resources.insert(QStringLiteral("SERVERINSTALL"), "#!/bin/sh\necho installing\n");
    auto carrying = makeWrapper();
    // The previous version's key is still set, which refused InstallMode::New just above; the
    // unconditional mode goes ahead in spite of it.
    ASSERT_TRUE(carrying->runInstallation(InstallMode::Unconditional));
    EXPECT_EQ(layoutInstalls, 2);
    EXPECT_EQ(launcher.records().size(), 1);
}
