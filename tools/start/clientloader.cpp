/*
 * Prepares a workstation's local client from the server folder and then starts it. run() goes
 * through the steps in order: locate the server folder, make sure a local client exists, compare
 * versions, refresh the connection file, launch. Problems in the later steps are thrown as Raised
 * and turned into one message and a false result at the end of run(). Declining an update is not
 * an error, and the client already installed is started. The server folder found first is kept in
 * m_server, which checkConnectivity() relies on.
 */
#include "clientloader.h"

#include <tools/common/programfiles.h>
#include <launcher/launcher.h>
#include <prompter/prompter.h>
#include <tools/common/trustedpath.h>
#include <fs/fileresolver.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>

#include <QDir>
#include <QFileInfo>

namespace kv::start {

namespace {

const QString kClient = QStringLiteral("KvClient");
const QString kConnectivityInstaller = QStringLiteral("KvClientConnectivity_Install");

// Carries the text for the user from a helper or a step to the single handler in run(). Code that
// can throw it, versionOf() included, must be called inside that try block.
struct Raised {
    QString message;
};

// The file's version as numbers; a file without a version file is 0.0.0.0.
QList<qint64> versionOf(const QString &program, QString *text)
{
    const auto version = tools::readFileVersion(program);
    *text = version.value_or(QStringLiteral("0.0.0.0"));
    const auto numbers = tools::parseVersion(*text);
    if (!numbers)
        throw Raised{QStringLiteral("'%1' is not a valid version number (%2).").arg(*text, tools::versionFilePath(program))};
    return *numbers;
}

// Copies a program with its version file.
Result<void> copyProgram(const QString &from, const QString &to)
{
    // The program goes first and its version file second. If the second copy fails, the old
    // version file still describes the local client, so the update is offered again on a later
    // run. A source without a version file counts as copied once the program is.
    if (auto copied = tools::replaceFile(from, to, 0755); !copied)
        return copied;
    if (QFileInfo::exists(tools::versionFilePath(from)))
        return tools::replaceFile(tools::versionFilePath(from), tools::versionFilePath(to));
    return {};
}

} // namespace

ClientLoader::ClientLoader(ClientLoaderSetup setup, prompt::Prompter &prompter, launch::Launcher &launcher)
    : m_setup(std::move(setup)), m_prompter(prompter), m_launcher(launcher)
{
    // An empty std::function throws when called, so a do-nothing one stands in and run() can pause
    // without a test.
    if (!m_setup.pause)
        m_setup.pause = [](int) {};
    // File names are appended directly to this folder: "/opt/kv" becomes "/opt/kv/", without which
    // the client's name would run into "kv".
    if (!m_setup.localFolder.endsWith(QLatin1Char('/')))
        m_setup.localFolder += QLatin1Char('/');
}

// Always returns false, so that run() can report and leave in one statement. Used before the try
// block; later errors are thrown instead.
bool ClientLoader::fatal(const QString &detail)
{
    m_prompter.error(loaderCaption(),
                     QStringLiteral("Quenlix Kelvaro has encountered an error and will close.\r\n\r\n") + detail);
    return false;
}

bool ClientLoader::run(const std::function<void(const QString &)> &setCaption)
{
    // 1. The server folder, from the machine-wide registry only.
    m_server = m_setup.machine ? ServerFolder::fromRegistry(*m_setup.machine).valueOr(ServerFolder()).path() : QString();
    // Reached with an empty path both when there is no machine registry and when the registry
    // yields no folder. Nothing after this point runs without a server folder.
    if (m_server.isEmpty()) {
        m_prompter.error(loaderCaption(),
                         QStringLiteral("Unable to locate the server directory registry entry.\r\n\r\n"
                                        "Please make sure that the client install is run on this \r\n"
                                        "machine before  attempting to run Kelvaro."));
        return false;
    }
    const auto &resolver = fs::defaultFileResolver();
    const QString clientName = tools::programFileName(kClient);
    const QString local = m_setup.localFolder + clientName;

    // 3., 4. The client in the server folder, and a local copy of it.
    const auto serverClient = resolver.find(m_server, clientName);
    if (!serverClient || !QFileInfo(*serverClient).isFile())
        return fatal(QStringLiteral("Unable to locate the %1 file in the %2 directory").arg(clientName, m_server));
    // Copies just when no local client exists, without asking, as there is nothing to start
    // otherwise. A refused check and a failed copy give the same message. An existing local client
    // is left for the version comparison below.
    if (!QFileInfo::exists(local) &&
        (!tools::checkNotReplaceable(*serverClient, tools::Owners::Any) || !copyProgram(*serverClient, local)))
        return fatal(QStringLiteral("Unable to locate the %1 file in the %2 directory").arg(clientName, m_setup.localFolder));

    // Both version reads and the connectivity check can throw, so they belong inside this block.
    // The result of checkConnectivity() isn't used: whatever the user answers there, the client is
    // still started.
    try {
        // 5. Connectivity.
        checkConnectivity();

        // 6. The local version in the caption, the splash kept up a moment.
        QString localText;
        // Read after the first copy above, so a client just copied with its version file compares
        // equal to the server's and brings up no update question.
        const QList<qint64> localVersion = versionOf(local, &localText);
        if (setCaption)
            setCaption(QStringLiteral("Quenlix Kelvaro ") + localText);
        m_setup.pause(2000);

        // 7. A newer client in the server folder.
        QString serverText;
        const QList<qint64> serverVersion = versionOf(*serverClient, &serverText);
        if (tools::compareVersions(serverVersion, localVersion) > 0 &&
            m_prompter.confirm(loaderCaption(),
                               QStringLiteral("Version %1 of Quenlix Kelvaro is available (Your version is %2).  \r\n"
                                              "Would you like to update this workstation to the newest version of "
                                              "Quenlix Kelvaro?")
                                   .arg(serverText, localText))) {
            // A program that other users could have swapped in the server folder is not taken.
            if (auto trusted = tools::checkNotReplaceable(*serverClient, tools::Owners::Any); !trusted)
                throw Raised{QStringLiteral("Unable to copy Quenlix Kelvaro from the %1 directory\r\nError Code: %2\r\n"
                                            "Error Message: %3")
                                 .arg(m_server)
                                 .arg(1)
                                 .arg(trusted.error())};
            if (auto copied = copyProgram(*serverClient, local); !copied)
                throw Raised{QStringLiteral("Unable to copy Quenlix Kelvaro from the %1 directory\r\nError Code: %2\r\n"
                                            "Error Message: %3")
                                 .arg(m_server)
                                 .arg(1)
                                 .arg(copied.error())};
        }

        // 8. The connection file.
        const QString localUdl = m_setup.localFolder + QStringLiteral("KvClient.udl");
        const auto serverUdl = resolver.find(m_server, QStringLiteral("CONFIGURATION/KvConfig.udl"));
        // Without a local connection file the server's is copied if there is one, and its absence
        // is tolerated. With a local file, the server's must exist and is taken just when its
        // modification time is later, so equal times leave the local one alone.
        bool copyUdl = !QFileInfo::exists(localUdl);
        if (!copyUdl) {
            if (!serverUdl)
                throw Raised{QStringLiteral("The file %1 could not be found.").arg(m_server + QStringLiteral("CONFIGURATION/KvConfig.udl"))};
            copyUdl = QFileInfo(*serverUdl).lastModified() > QFileInfo(localUdl).lastModified();
        }
        if (copyUdl && serverUdl)
            (void)tools::replaceFile(*serverUdl, localUdl, 0600); // a failed copy is not reported here

        // 9. Start the local client, unless another user could have replaced it.
        if (auto trusted = tools::checkNotReplaceable(local); !trusted)
            throw Raised{QStringLiteral("Unable to run Quenlix Kelvaro\r\nError Code: %1\r\nError Message: %2").arg(1).arg(trusted.error())};
        // The client's own arguments are passed on as the setup holds them. Error code 2 marks a
        // start that failed; code 1 above marks a client that was refused before starting.
        if (auto started = m_launcher.startProgram(local, m_setup.clientArguments, QString()); !started)
            throw Raised{QStringLiteral("Unable to run Quenlix Kelvaro\r\nError Code: %1\r\nError Message: %2").arg(2).arg(started.error())};
    } catch (const Raised &raised) {
        m_prompter.error(loaderCaption(), QStringLiteral("Quenlix Kelvaro has encountered an error and will close.\r\n") +
                                              raised.message);
        return false;
    }
    return true;
}

// Offers help with updating the connectivity but installs nothing itself. Returns true when the
// user accepted and the folder was requested, false when there is no installer, nothing newer, or
// the answer was No. Throws Raised for an unreadable version.
bool ClientLoader::checkConnectivity()
{
    const auto installer = fs::defaultFileResolver().find(m_server, tools::programFileName(kConnectivityInstaller));
    if (!installer)
        return false;
    QString offered;
    const QList<qint64> offeredVersion = versionOf(*installer, &offered);
    const QString installed = m_setup.machine->readString(QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro Connectivity"),
                                                          QStringLiteral("Version"))
                                  .value_or(QStringLiteral("0.0.0.0"));
    const auto installedVersion = tools::parseVersion(installed);
    if (!installedVersion)
        throw Raised{QStringLiteral("'%1' is not a valid version number.").arg(installed)};
    if (tools::compareVersions(offeredVersion, *installedVersion) <= 0)
        return false;
    if (!m_prompter.confirm(loaderCaption(),
                            QStringLiteral("Version %1 of the Quenlix Kelvaro connectivity is available (Your version is %2).  \r\n"
                                           "Would you like to update this workstation to the newest version?")
                                .arg(offered, installed)))
        return false;
    m_prompter.information(loaderCaption(),
                           QStringLiteral("The easiest way to update this workstation is to re-run the \r\n"
                                          "Quenlix Kelvaro client installation program.  This install\r\n"
                                          "has been designed to upgrade your current machine to use the\r\n"
                                          "latest version of the connectivity and should be run with full\r\n"
                                          "administrative privledges.\r\n\r\n"
                                          "Upon pressing OK, locate the client install program in the server \r\n"
                                          "installation directory and run it."));
    // The installation folder is opened for the user, who starts the installation program from there.
    const auto folder = fs::defaultFileResolver().find(m_server, QStringLiteral("INSTALL"));
    (void)m_launcher.openDocument(folder.value_or(m_server));
    return true;
}

} // namespace kv::start
