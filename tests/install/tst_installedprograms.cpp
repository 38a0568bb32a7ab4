// Every program of the installed server folder and workstation starts from
// where the installation put it and shows its first window or its usage,
// never a raw system error.

#include "installfixture.h"

#include <install/serverinstall.h>
#include <prompter/scriptedprompter.h>

#include <db/connection.h>
#include <testsupport.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

using kvtest::Installation;
using kvtest::ProgramRun;

namespace {

// One installation serves the whole suite, so what a test leaves behind is there for the next:
// copied programs, changed mail settings, a rewritten machine registry. A test that needs a clean
// target folder makes its own beneath the root.
class InstalledPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString why;
        // The raw pointer takes over from the unique_ptr and is deleted in TearDownTestSuite. When
        // make fails it is null, and SetUp then fails each test with the reason saved in
        // s_setUpError.
        s_installation = Installation::make(&why).release();
        s_setUpError = new QString(why);
    }
    static void TearDownTestSuite()
    {
        // Programs are stopped before the delete, because deleting the installation removes the
        // temporary folder they run from.
        if (s_installation)
            s_installation->stopInstalledPrograms();
        delete s_installation;
        s_installation = nullptr;
        delete s_setUpError;
    }
    void SetUp() override { ASSERT_NE(s_installation, nullptr) << s_setUpError->toStdString(); }
    // Ends what outlived run, such as the client that the loader starts as a separate process.
    void TearDown() override { s_installation->stopInstalledPrograms(); }

    static const Installation &inst() { return *s_installation; }
    static QString server(const QString &relative) { return inst().serverFolder() + QLatin1Char('/') + relative; }
    static QString workstation(const QString &relative) { return inst().workstationFolder() + QLatin1Char('/') + relative; }

    static Installation *s_installation;
    static QString *s_setUpError;
};

Installation *InstalledPrograms::s_installation = nullptr;
QString *InstalledPrograms::s_setUpError = nullptr;

std::string describe(const ProgramRun &run)
{
    return ("transcript:\n" + run.transcript.join(u'\n') + "\noutput:\n" + run.output.left(2000)).toStdString();
}

// No system error text reached the user.
void expectNoRawError(const ProgramRun &run)
{
    // Window programs report in the transcript and console programs in the output, so both are
    // searched. The match is plain text with case: a phrase added to the list must not occur in
    // any message a program prints in normal use.
    const QString all = run.transcript.join(u'\n') + run.output;
    for (const char *raw : {"execv", "No such file or directory", "Error Code 2", "Segmentation", "Aborted"})
        EXPECT_FALSE(all.contains(QLatin1String(raw))) << raw << "\n" << describe(run);
    // A program that run had to stop does not count as crashed; the flag is set when one ended by
    // itself abnormally.
    EXPECT_FALSE(run.crashed) << describe(run);
}

TEST_F(InstalledPrograms, TheLayoutPutsEveryProgramWhereItsStarterLooks)
{
    // Paths are relative to the server folder. KvStatusGen appears twice, in Status and among the
    // scheduler's programs, as each copy has to be there.
    const char *const serverFiles[] = {
        "KvClient", "KvClient.version", "KvRemote", "KvReports", "KvDbUtil", "KvReportExport", "KvReportImport", "KvDbPatch",
        "masterdatabase.xml", "KvMigrate", "KvNewDatabase", "Configuration/KvConfig", "EmailTemplates/KvTemplates",
        "Status/KvStatusConfig", "Status/KvStatusGen", "Status/qnkvstatflds.xml", "Status/statustemplates/Standard.xml",
        "TipPublisher/KvTipPublisher", "TipPublisher/templates/pagetemplate.htm", "KvScheduler/KvScheduler",
        "KvScheduler/bin/KvPop3", "KvScheduler/bin/KvMailImport", "KvScheduler/bin/KvMailSplit", "KvScheduler/bin/KvSendLimit",
        "KvScheduler/bin/KvSmtp", "KvScheduler/bin/KvCheckSent", "KvScheduler/bin/KvEscalate", "KvScheduler/bin/KvJobError",
        "KvScheduler/bin/KvJobDone", "KvScheduler/bin/KvStatusGen", "Installers/KvQuickUpdate", "Installers/KvInstall",
        "Documentation/KVADMINGUIDE50.PDF",
        // What the demo adds: the data link, the report catalogue and its layouts.
        "Configuration/KvConfig.udl", "KVREPORTS.XML", "Reports/inquirysheet.xml", "Reports/openinquiries.xml"};
    // EXPECT rather than ASSERT, so one run names every missing file.
    for (const char *file : serverFiles)
        EXPECT_TRUE(QFileInfo(server(QLatin1String(file))).isFile()) << file;
    for (const char *file : {"KvStart", "KvScreenCapture", "KvScreenView", "KvMailViewer", "KvServerTools", "KvRemote", "KvLinkHost",
                             "KvGmxLink", "KvGmLink", "KvActLink.so"})
        EXPECT_TRUE(QFileInfo(workstation(QLatin1String(file))).isFile()) << file;
    // The status root the publisher runs from is the installed status folder.
    QFile registry(inst().root() + QStringLiteral("/config/Orvanel/Kelvaro 5.ini"));
    // The per-user registry, below the folder that environment passes as XDG_CONFIG_HOME.
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(registry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("IspRootDir=") + server(QStringLiteral("Status")))) << text.toStdString();
}

// The window programs: the first window (or box) each shows when started by hand.
TEST_F(InstalledPrograms, WindowProgramsShowTheirFirstWindow)
{
    const struct {
        const char *program; // below the server folder, or "ws:" below the workstation
        QStringList arguments;
        // Where the text ends with a tab, as for KvMigrate, the window's class is checked and its
        // title is left open.
        const char *firstLine; // the transcript's first line starts with this
    } cases[] = {
        {"Configuration/KvConfig", {}, "window\tkv::config::TfrmMainForm\tQuenlix Kelvaro 5.0 Configuration"},
        {"KvReports", {}, "window\tkv::reports::TMainForm\tKelvaro Reports Configuration"},
        {"KvDbUtil", {}, "window\tkv::dbutil::TMainForm\tQuenlix Kelvaro Administrative Tools - Version: 5.0.0.0"},
        {"KvReportExport", {}, "window\tkv::reportarchive::TfrmReportExport\tKelvaro Reports Export Utility"},
        {"KvReportImport", {}, "window\tkv::reportarchive::TfrmReportImport\tQuenlix Kelvaro Report Import Utility"},
        {"KvDbPatch", {}, "window\tkv::dbpatch::TForm1\tDatabase Update"},
        {"KvMigrate", {}, "window\tkv::migrate::TForm1\t"},
        {"Status/KvStatusConfig", {}, "window\tkv::status::TMain\t"},
        {"TipPublisher/KvTipPublisher", {}, "window\tkv::tippublisher::TfrmQNKVLogin\tHot Tips Publisher Login"},
        {"Installers/KvQuickUpdate", {}, "window\tkv::quickupdate::TForm1\tQuenlix Kelvaro 5.0 - Quick Update"},
        {"Installers/KvInstall", {}, "window\tkv::install::TForm1\tQuenlix Kelvaro 5.0 Installation"},
        {"ws:KvServerTools", {}, "window\tkv::servertools::TForm1\tQuenlix Kelvaro Tools Menu"},
        {"ws:KvScreenCapture", {}, "window\tkv::screencapture::TfrmAbout\tAbout Kelvaro Screen Capture"},
        // Started by hand, the designer tells how it is started.
        {"EmailTemplates/KvTemplates", {}, "information\tTemplate Designer\tThe Template Designer is started from the client"},
        // Started by hand, the viewer asks for a capture file.
        {"ws:KvScreenView", {}, "open\tQuenlix Kelvaro Screen Capture Viewer"},
    };
    for (const auto &c : cases) {
        const QString name = QLatin1String(c.program);
        SCOPED_TRACE(name.toStdString());
        // The prefix is cut off by mid(3): ws:KvServerTools becomes KvServerTools below the
        // workstation.
        const QString path = name.startsWith(QLatin1String("ws:")) ? workstation(name.mid(3)) : server(name);
        // Transcript lines hold tabs, so a single tab as the awaited text matches the first line
        // of whatever kind, and run gives the program a moment longer before stopping it. That
        // moment is what lets an error box right after the window be noticed below.
        const ProgramRun run = inst().run(path, c.arguments, QStringLiteral("\t"));
        // Asserted because first() on an empty list is not allowed.
        ASSERT_FALSE(run.transcript.isEmpty()) << describe(run);
        EXPECT_TRUE(run.transcript.first().startsWith(QLatin1String(c.firstLine))) << describe(run);
        // Nothing went wrong right after the first window.
        for (const QString &line : run.transcript)
            EXPECT_FALSE(line.startsWith(QLatin1String("error\t"))) << describe(run);
        expectNoRawError(run);
    }
}

// The status publisher started by hand over a root nobody has configured yet
// says so in its own words.
TEST_F(InstalledPrograms, TheStatusPublisherAsksForTheConfigurationFirst)
{
    // No awaited text is given, so the program has to end by itself within the default 30 seconds.
    // The answer depends on the suite's status folder still being unconfigured, which a test that
    // saves a configuration would change.
    const ProgramRun run = inst().run(server(QStringLiteral("Status/KvStatusGen")), {}, QString());
    ASSERT_TRUE(run.finished) << describe(run);
    EXPECT_TRUE(run.transcript.join(u'\n').contains(QStringLiteral("Please launch the configuration program"))) << describe(run);
    expectNoRawError(run);
}

// The loader copies the client and its data link from the server folder and
// starts it: the client's login dialog comes up.
TEST_F(InstalledPrograms, TheLoaderStartsTheClientFromTheServerFolder)
{
    // Both copies are deleted first, so that finding them afterwards proves the loader fetched
    // them. A missing file makes remove return false, which is of no concern here.
    QFile::remove(workstation(QStringLiteral("KvClient")));
    QFile::remove(workstation(QStringLiteral("KvClient.udl")));
    // KvStart may end before the client's dialog is up. run keeps reading the transcript after
    // that, and the client writes to the same one, so the wait is for TLoginFrm with up to 60
    // seconds.
    const ProgramRun run = inst().run(workstation(QStringLiteral("KvStart")), {QStringLiteral("ADMIN")}, QStringLiteral("TLoginFrm"), 60);
    ASSERT_FALSE(run.transcript.isEmpty()) << describe(run);
    // Order matters here: the launcher's own window has to be the first line, while the login may
    // come anywhere after it.
    EXPECT_TRUE(run.transcript.first().startsWith(QStringLiteral("window\tkv::start::TMainForm\tQuenlix Kelvaro 5.0 Launcher")))
        << describe(run);
    EXPECT_TRUE(run.transcript.join(u'\n').contains(QStringLiteral("window\tkv::client::TLoginFrm\t"))) << describe(run);
    EXPECT_TRUE(QFileInfo(workstation(QStringLiteral("KvClient"))).isExecutable());
    EXPECT_TRUE(QFileInfo(workstation(QStringLiteral("KvClient.udl"))).isFile());
    for (const QString &line : run.transcript)
        EXPECT_FALSE(line.startsWith(QLatin1String("error\t"))) << describe(run);
    expectNoRawError(run);
}

// The e-mail viewer shows a stored message in its own window.
TEST_F(InstalledPrograms, TheMailViewerShowsAStoredMessage)
{
    const QString message = inst().root() + QStringLiteral("/message.eml");
    QFile f(message);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The blank line ends the headers and starts the body, and lines end in CR LF as in stored
    // mail.
    f.write("From: Anna <anna@customer.example>\r\nTo: support@helpdesk.example\r\nSubject: Printer\r\n"
            "Date: Fri, 18 Dec 2026 09:00:00 +0000\r\nContent-Type: text/plain\r\n\r\nThe printer stopped.\r\n");
    // Closed before the viewer starts, so that no part of the message is still in the buffer.
    f.close();
    const ProgramRun run = inst().run(workstation(QStringLiteral("KvMailViewer")), {message}, QStringLiteral("TfrmEmailView"));
    EXPECT_TRUE(run.transcript.join(u'\n').contains(QStringLiteral("window\tkv::mailview::TfrmEmailView\tQuenlix Kelvaro E-mail Message")))
        << describe(run);
    expectNoRawError(run);
}

// Console programs and link servers: their usage or their own message, and
// the scheduler's unattended pass over the installed server folder.
TEST_F(InstalledPrograms, ConsoleProgramsAnswerWithTheirOwnWords)
{
    const struct {
        const char *program;
        QStringList arguments;
        const char *output; // standard output holds this
    } cases[] = {
        {"KvNewDatabase", {QStringLiteral("--help")}, "Creates a new Kelvaro 5 database"},
        {"KvRemote", {}, "Usage: KvRemote"},
        {"ws:KvRemote", {}, "Usage: KvRemote"},
        {"ws:KvLinkHost", {}, "Usage: KvLinkHost"},
        {"ws:KvScreenView", {QStringLiteral("--help")}, "Usage: KvScreenView <capture file>"},
        {"EmailTemplates/KvTemplates", {QStringLiteral("--help")}, "Usage: KvTemplates TEMPLATES|SIGNATURES"},
        {"KvScheduler/bin/KvPop3", {}, "Missing required job parameter."},
        {"KvScheduler/bin/KvMailImport", {}, "Missing required job parameter."},
        {"KvScheduler/bin/KvMailSplit", {}, "KVMAILSPLIT - Version 5.0.0.0"},
        {"KvScheduler/bin/KvSendLimit", {}, "Missing Job file"},
        {"KvScheduler/bin/KvSmtp", {}, "Missing required job parameter."},
        {"KvScheduler/bin/KvCheckSent", {}, "Missing required job parameter."},
        {"KvScheduler/bin/KvEscalate", {}, "Escalation Processing Program"},
        {"KvScheduler/bin/KvJobDone", {}, "complete"},
    };
    for (const auto &c : cases) {
        const QString name = QLatin1String(c.program);
        SCOPED_TRACE(name.toStdString());
        const QString path = name.startsWith(QLatin1String("ws:")) ? workstation(name.mid(3)) : server(name);
        // The programs must end on their own; their exit codes are not checked, so a usage message
        // may come with a failing one.
        const ProgramRun run = inst().run(path, c.arguments, QString());
        ASSERT_TRUE(run.finished) << describe(run);
        EXPECT_TRUE(run.output.contains(QLatin1String(c.output))) << describe(run);
        expectNoRawError(run);
    }

    // The link servers wait for their callers.
    for (const char *server : {"KvGmxLink", "KvGmLink"}) {
        // Within the loop the variable server hides the fixture's helper of that name, so paths
        // here are built with workstation.
        SCOPED_TRACE(server);
        // Two seconds is the whole test: a server that is still waiting then is stopped by run and
        // reported as not finished, which is what is expected.
        const ProgramRun run = inst().run(workstation(QLatin1String(server)), {}, QString(), 2);
        EXPECT_FALSE(run.finished) << describe(run);
        expectNoRawError(run);
    }

    // One pass of the scheduler writes its jobs and its log beside it.
    const ProgramRun run = inst().run(server(QStringLiteral("KvScheduler/KvScheduler")), {QStringLiteral("-once")}, QString(), 120);
    ASSERT_TRUE(run.finished) << describe(run);
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    // The log's name varies after KVSLOG_, hence the pattern; the check is that at least one is
    // there.
    EXPECT_FALSE(QDir(server(QStringLiteral("KvScheduler"))).entryList({QStringLiteral("KVSLOG_*")}).isEmpty());
    EXPECT_TRUE(QFileInfo(server(QStringLiteral("KvScheduler/jobs"))).isDir());
    expectNoRawError(run);
}

// The demo's mail account points at the demo's mail server: with the server
// of scripts/mail-peer.py running, one scheduler pass fetches its waiting
// message into the post office's In folder.
TEST_F(InstalledPrograms, TheDemoMailAccountFetchesFromTheDemoMailServer)
{
    const QString peerFolder = server(QStringLiteral("MailPeer"));
    // The demo setup must have left a password file and at least one waiting message; without them
    // the fetch further down would prove nothing.
    ASSERT_TRUE(QFileInfo(peerFolder + QStringLiteral("/password")).isFile());
    // In Qt's permission flags the last two hex digits are group and others, so 0x0077 covers
    // their read, write and execute bits. A file with owner rights alone gives 0 here.
    ASSERT_EQ(QFileInfo(peerFolder + QStringLiteral("/password")).permissions() & 0x0077, 0);
    ASSERT_FALSE(QDir(peerFolder + QStringLiteral("/mailbox")).entryList({QStringLiteral("*.eml")}).isEmpty());
    // Ports of its own for this run, written where the demo named the fixed ones.
    quint16 ports[2];
    for (quint16 &port : ports) {
        // listen without a port lets the system pick a free one. The probe goes out of scope at
        // the end of each turn, which frees the port for the mail server started below.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    {
        // The inner block lets go of the connection before the scheduler opens the same database.
        auto c = kv::db::Connection::openUdl(server(QStringLiteral("Configuration/KvConfig.udl")));
        ASSERT_TRUE(c) << c.error().toStdString();
        auto data = (*c)->scalar(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = 'POSTOFFICE'"));
        ASSERT_TRUE(data);
        QString text = data->toString();
        // Checked before replacing, because replace leaves the text as it is when it finds
        // nothing, and the scheduler would then go to the fixed port.
        EXPECT_TRUE(text.contains(QStringLiteral("MAILSERVER=127.0.0.1:1110"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("MAILPASSWORD={KVSB1}"))) << "the password is kept sealed";
        text.replace(QStringLiteral("127.0.0.1:1110"), QStringLiteral("127.0.0.1:%1").arg(ports[0]));
        text.replace(QStringLiteral("127.0.0.1:1025"), QStringLiteral("127.0.0.1:%1").arg(ports[1]));
        // The text is bound as a parameter, so its line breaks and quotes need no escaping. The
        // sealed password goes back unchanged with it.
        ASSERT_TRUE((*c)->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'POSTOFFICE'"),
                                  {{QStringLiteral(":d"), text}}));
    }
    QProcess peer;
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(QStringLiteral("python3"), {kvtest::sourceDir() + QStringLiteral("/scripts/mail-peer.py"), peerFolder,
                                           QStringLiteral("--pop3-port"), QString::number(ports[0]),
                                           QStringLiteral("--smtp-port"), QString::number(ports[1])});
    // The first output of the script is taken as its sign of being ready; starting the scheduler
    // earlier could meet a closed port.
    ASSERT_TRUE(peer.waitForReadyRead(10000)) << peer.readAll().toStdString();
    const ProgramRun run = inst().run(server(QStringLiteral("KvScheduler/KvScheduler")), {QStringLiteral("-once")}, QString(), 120);
    ASSERT_TRUE(run.finished) << describe(run);
    const QDir in(server(QStringLiteral("PostOfficeBoxes/In")));
    // The message can arrive after the scheduler's pass has ended, so the folder is polled up to
    // 100 times with 100 ms between, about ten seconds. The loop stops at the first .kve file.
    for (int i = 0; i < 100 && in.entryList({QStringLiteral("*.kve")}).isEmpty(); ++i)
        QThread::msleep(100);
    // The mail server has to stay up until the polling is over, as a fetch may still be running.
    peer.kill();
    peer.waitForFinished();
    EXPECT_EQ(in.entryList({QStringLiteral("*.kve")}).size(), 1) << describe(run);
    // The mailbox is emptied by this, so the test passes once per installation: a second pass over
    // the same folder would stop at the mailbox check above.
    EXPECT_TRUE(QDir(peerFolder + QStringLiteral("/mailbox")).entryList({QStringLiteral("*.eml")}).isEmpty())
        << "fetched and deleted from the server";
}

// The server folder carries the workstation's programs and the script the
// server tools start as "Install ... Client": it installs them into a
// workstation folder and names that folder in the machine-wide registry.
TEST_F(InstalledPrograms, TheClientInstallationOfTheServerFolderMakesAWorkstation)
{
    const QString installer = server(QStringLiteral("Installers/QNKV5Client_Install"));
    // The script is started directly, so its execute bit has to have survived the installation.
    ASSERT_TRUE(QFileInfo(installer).isExecutable());
    const QString target = inst().root() + QStringLiteral("/second-workstation");
    const ProgramRun run = inst().run(installer, {target}, QString(), 60);
    ASSERT_TRUE(run.finished) << describe(run);
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    for (const char *file : {"KvStart", "KvScreenCapture", "KvScreenView", "KvMailViewer", "KvServerTools"})
        EXPECT_TRUE(QFileInfo(target + QLatin1Char('/') + QLatin1String(file)).isExecutable()) << file;
    // The same file that make had written with the first workstation folder. ClientDir must now
    // name the second one while ServerDir stays, and programs started by later tests are given the
    // changed file.
    QFile machine(inst().root() + QStringLiteral("/machine/Orvanel/Kelvaro 5.ini"));
    ASSERT_TRUE(machine.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(machine.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("ClientDir=") + target)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ServerDir=") + inst().serverFolder())) << text.toStdString();
    // The new workstation's server tools offer to run the client there.
    const ProgramRun tools = inst().run(target + QStringLiteral("/KvServerTools"), {}, QStringLiteral("\t"));
    ASSERT_FALSE(tools.transcript.isEmpty()) << describe(tools);
    EXPECT_TRUE(tools.transcript.first().startsWith(QStringLiteral("window\tkv::servertools::TForm1\tQuenlix Kelvaro Tools Menu")))
        << describe(tools);
}

// True when the file opened and took every byte; a short write counts as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    // An empty result can mean an empty or an unreadable file. The callers compare with text that
    // is not empty, so either one fails.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// KvInstall's server installation copies the installed layout (here the
// staged server folder, which the demo has filled with a database and
// settings) into another folder: every file of the server component, with
// its bytes and its execute bit, and nothing of the demo's state; the
// programs run from there, and the machine-wide registry names the folder.
TEST_F(InstalledPrograms, TheServerInstallationCopiesTheLayoutIntoAnotherFolder)
{
    const QString target = inst().root() + QStringLiteral("/second-server");
    // A registry file of its own, so the installer leaves the one shared by the suite alone.
    const QString machine = inst().root() + QStringLiteral("/second-machine/Orvanel/Kelvaro 5.ini");
    kv::prompt::ScriptedPrompter prompter;
    // Answers are queued before the installer asks. The first prompt is checked below to be the
    // question for a folder, which this text answers.
    prompter.answerText(target);
    kv::install::ServerInstaller installer({inst().serverFolder(), machine, QString()}, prompter);
    ASSERT_TRUE(installer.run()) << prompter.texts().join(u'\n').toStdString();
    ASSERT_FALSE(prompter.prompts().isEmpty());
    EXPECT_EQ(prompter.prompts().first().type, kv::prompt::Prompt::Type::Text);
    EXPECT_EQ(prompter.prompts().first().text, QStringLiteral("Install the server in this folder:"));
    EXPECT_TRUE(prompter.texts().last().contains(QStringLiteral("--attach"))) << prompter.texts().join(u'\n').toStdString();
    EXPECT_TRUE(prompter.texts().last().contains(QStringLiteral("--demo-server"))) << prompter.texts().join(u'\n').toStdString();
    EXPECT_TRUE(installer.kept().isEmpty());

    // The expected files come from the list in the server folder itself, read one per line.
    // Nothing in the loop would notice a program missing from it, which is why a second list by
    // name follows.
    QFile list(server(kv::install::serverFileListName()));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList files = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile from(server(file));
        QFile to(target + QLatin1Char('/') + file);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        ASSERT_TRUE(to.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE, as EXPECT_EQ would print the bytes of whole programs on a
        // mismatch.
        EXPECT_TRUE(from.readAll() == to.readAll());
        // fileName returns the full path the file was made with, so both execute bits are read
        // from the right folders.
        EXPECT_EQ(QFileInfo(from.fileName()).isExecutable(), QFileInfo(to.fileName()).isExecutable());
    }
    // Every program of the server component is in the list, and so installed.
    for (const char *program :
         {"KvClient", "KvClient.version", "KvRemote", "KvReports", "KvDbUtil", "KvReportExport", "KvReportImport", "KvDbPatch",
          "masterdatabase.xml", "KvMigrate", "KvNewDatabase", "Configuration/KvConfig", "EmailTemplates/KvTemplates",
          "Status/KvStatusConfig", "Status/KvStatusGen", "TipPublisher/KvTipPublisher", "KvScheduler/KvScheduler",
          "KvScheduler/bin/KvPop3", "KvScheduler/bin/KvMailImport", "KvScheduler/bin/KvMailSplit", "KvScheduler/bin/KvSendLimit",
          "KvScheduler/bin/KvSmtp", "KvScheduler/bin/KvCheckSent", "KvScheduler/bin/KvEscalate", "KvScheduler/bin/KvJobError",
          "KvScheduler/bin/KvJobDone", "KvScheduler/bin/KvStatusGen", "Installers/KvQuickUpdate", "Installers/KvInstall",
          "Installers/QNKV5Client_Install", "Installers/KvInstall.files", "Installers/Workstation/KvStart",
          "Installers/Workstation/KvServerTools", "Documentation/KVADMINGUIDE50.PDF"}) {
        EXPECT_TRUE(files.contains(QLatin1String(program))) << program;
        EXPECT_TRUE(QFileInfo(target + QLatin1Char('/') + QLatin1String(program)).isFile()) << program;
    }
    // The demo's database, data link, catalogue and mail account stay behind.
    for (const char *state : {"Configuration/KvConfig.udl", "KVREPORTS.XML", "Reports", "Database", "MailPeer", "Configuration/secret.key"})
        EXPECT_FALSE(QFileInfo::exists(target + QLatin1Char('/') + QLatin1String(state))) << state;

    QFile registry(machine);
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(registry.readAll()).contains(QStringLiteral("ServerDir=") + target));

    // The installed programs run from the new folder.
    const struct {
        const char *program;
        QStringList arguments;
        const char *output;
    } consoles[] = {
        {"KvNewDatabase", {QStringLiteral("--help")}, "Creates a new Kelvaro 5 database"},
        {"KvRemote", {}, "Usage: KvRemote"},
        {"EmailTemplates/KvTemplates", {QStringLiteral("--help")}, "Usage: KvTemplates TEMPLATES|SIGNATURES"},
        {"KvScheduler/bin/KvMailSplit", {}, "KVMAILSPLIT - Version 5.0.0.0"},
        {"KvScheduler/bin/KvEscalate", {}, "Escalation Processing Program"},
        {"KvScheduler/bin/KvSendLimit", {}, "Missing Job file"},
    };
    for (const auto &c : consoles) {
        SCOPED_TRACE(c.program);
        // run still passes the first installation's environment, so the program files are those of
        // the new folder while the registries the programs see are the suite's.
        const ProgramRun run = inst().run(target + QLatin1Char('/') + QLatin1String(c.program), c.arguments, QString());
        EXPECT_TRUE(run.finished) << describe(run);
        // The text may come as a box or on standard output, so both are joined for the search.
        EXPECT_TRUE((run.output + run.transcript.join(u'\n')).contains(QLatin1String(c.output))) << describe(run);
        expectNoRawError(run);
    }
    for (const auto &[program, firstLine] :
         {std::pair{"Installers/KvInstall", "window\tkv::install::TForm1\tQuenlix Kelvaro 5.0 Installation"},
          std::pair{"Installers/KvQuickUpdate", "window\tkv::quickupdate::TForm1\tQuenlix Kelvaro 5.0 - Quick Update"},
          std::pair{"KvDbPatch", "window\tkv::dbpatch::TForm1\tDatabase Update"}}) {
        SCOPED_TRACE(program);
        const ProgramRun run = inst().run(target + QLatin1Char('/') + QLatin1String(program), {}, QStringLiteral("\t"));
        ASSERT_FALSE(run.transcript.isEmpty()) << describe(run);
        EXPECT_TRUE(run.transcript.first().startsWith(QLatin1String(firstLine))) << describe(run);
        expectNoRawError(run);
    }
}

// A file already in the server folder is replaced only when the user agrees;
// a link planted in the server folder is refused and nothing is written
// through it.
TEST_F(InstalledPrograms, TheServerInstallationKeepsFilesAndRefusesLinks)
{
    const QString machine = inst().root() + QStringLiteral("/refusal-machine/Orvanel/Kelvaro 5.ini");
    {
        SCOPED_TRACE("an existing file, kept");
        const QString target = inst().root() + QStringLiteral("/kept-server");
        ASSERT_TRUE(QDir().mkpath(target));
        // The content is one no installation would write, so reading it back shows whether the
        // file was replaced.
        ASSERT_TRUE(writeBytes(target + QStringLiteral("/KvClient.version"), "mine\n"));
        kv::prompt::ScriptedPrompter prompter;
        // Answers are used in order: the folder first, then No to replacing the one file that is
        // there.
        prompter.answerText(target).answer(kv::prompt::Answer::No);
        kv::install::ServerInstaller installer({inst().serverFolder(), machine, QString()}, prompter);
        // Keeping a file is not a failure: run returns true, the file is named in kept() by its
        // path below the folder, and the rest is installed.
        ASSERT_TRUE(installer.run()) << prompter.texts().join(u'\n').toStdString();
        EXPECT_EQ(installer.kept(), QStringList{QStringLiteral("KvClient.version")});
        EXPECT_EQ(readBytes(target + QStringLiteral("/KvClient.version")), QByteArray("mine\n"));
        EXPECT_TRUE(prompter.texts().join(u'\n').contains(QStringLiteral("KvClient.version already exists")));
        EXPECT_TRUE(QFileInfo(target + QStringLiteral("/KvNewDatabase")).isExecutable());
        // One question: the file planted before.
        int questions = 0;
        // Just confirmations are counted, so the folder question and plain messages do not add to
        // the one expected.
        for (const auto &prompt : prompter.prompts())
            questions += prompt.kind == kv::prompt::Kind::Confirmation ? 1 : 0;
        EXPECT_EQ(questions, 1);
    }
    // A refused installation records no server folder.
    const QString refusedMachine = inst().root() + QStringLiteral("/refused-machine/Orvanel/Kelvaro 5.ini");
    const QString outside = inst().root() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(writeBytes(outside + QStringLiteral("/file"), "outside\n"));
    const struct {
        const char *name;
        const char *link;    // planted in the server folder
        QString pointsTo;
    } links[] = {
        {"a linked folder", "KvScheduler", outside},
        {"a linked file", "KvNewDatabase", outside + QStringLiteral("/file")},
    };
    for (const auto &c : links) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, such as linked-server-KvScheduler, so the first refusal
        // cannot affect the second.
        const QString target = inst().root() + QStringLiteral("/linked-server-") + QLatin1String(c.link);
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_TRUE(QFile::link(c.pointsTo, target + QLatin1Char('/') + QLatin1String(c.link)));
        kv::prompt::ScriptedPrompter prompter;
        // Yes is queued on purpose: even with consent to replace, a link has to make the installer
        // stop.
        prompter.answerText(target).answer(kv::prompt::Answer::Yes);
        kv::install::ServerInstaller installer({inst().serverFolder(), refusedMachine, QString()}, prompter);
        EXPECT_FALSE(installer.run());
        const QString said = prompter.texts().join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("does not follow links")) || said.contains(QStringLiteral("does not replace it")))
            << said.toStdString();
        // QDir::System brings in entries the plain filter leaves out, such as broken links, so the
        // single name shows that nothing at all was added outside.
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{QStringLiteral("file")});
        EXPECT_EQ(readBytes(outside + QStringLiteral("/file")), QByteArray("outside\n"));
        // The link itself must still be there, neither replaced nor removed.
        EXPECT_TRUE(QFileInfo(target + QLatin1Char('/') + QLatin1String(c.link)).isSymLink());
    }
    // Both refused cases share this path. The run in the first block succeeded and used another
    // one, so its entry cannot be taken for one of theirs.
    EXPECT_FALSE(QFileInfo::exists(refusedMachine));
}

} // namespace
