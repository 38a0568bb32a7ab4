/*
 * Decides whether an installation may run, starts it, and writes carried documents out for
 * viewing. The registry checks come first; then either the carried program is extracted and
 * started or the installServer callback does the work. Guides take the same extraction path and
 * are opened by the launcher. Programs and guides go through extract(), which asks for a new
 * folder each time and remembers the last path written.
 */
#include "installwrapper.h"

#include <tools/common/programfiles.h>
#include <tools/common/updaterecord.h>
#include <launcher/launcher.h>
#include <prompter/prompter.h>
#include <registry/registry.h>

namespace kv::install {

namespace {

// Whether one of these two keys holds anything is the whole test for an installed version; no
// files are looked at.
const QString kPreviousKey = QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4");
const QString kThisKey = QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 5");

// A key counts as present when it holds something: the registry stand-in keeps
// the product key's own values at its top, where a key always "exists".
bool keyPresent(const registry::Registry *machine, const QString &key)
{
    // Without a registry nothing counts as installed: New is then let through, while Upgrade and
    // upgradeNext() are refused.
    return machine && machine->keyExists(key) && (!machine->valueNames(key).isEmpty() || !machine->subKeys(key).isEmpty());
}

} // namespace

InstallWrapper::InstallWrapper(InstallWrapperSetup setup, prompt::Prompter &prompter, launch::Launcher &launcher)
    : m_setup(std::move(setup)), m_prompter(prompter), m_launcher(launcher)
{
}

bool InstallWrapper::previousVersionInstalled() const { return keyPresent(m_setup.machine, kPreviousKey); }
bool InstallWrapper::thisVersionInstalled() const { return keyPresent(m_setup.machine, kThisKey); }

// Writes one carried resource as `fileName` into a new folder and gives its full path. `mode`
// holds the file's permission bits. Failures come back as a Result for the caller to show; nothing
// is prompted here.
Result<QString> InstallWrapper::extract(const QString &resource, const QString &fileName, int mode)
{
    // An unset resource source is treated like one that lacks the name. makeFolder below is called
    // without such a test, so the setup must supply it.
    const auto content = m_setup.resources ? m_setup.resources(resource) : std::nullopt;
    if (!content)
        return makeError(QStringLiteral("The installation does not carry %1.").arg(resource));
    auto folder = m_setup.makeFolder();
    if (!folder)
        return folder;
    const QString path = *folder + QLatin1Char('/') + fileName;
    if (auto written = tools::replaceFileWith(*content, path, mode); !written)
        return written.failure();
    // Set only after the write succeeded, so a failed extraction leaves the earlier path standing.
    m_lastExtracted = path;
    return path;
}

// The refusals come before anything is written or recorded. Unconditional matches neither of them;
// its caller must have checked the machine already.
bool InstallWrapper::runInstallation(InstallMode mode)
{
    if (mode == InstallMode::New && previousVersionInstalled()) {
        m_prompter.error(installCaption(),
                         QStringLiteral(
                             "You have selected the option, 'Install as a new installation', however we have detected a \r\n"
                             "version 4 Kelvaro registered on this computer and unable to continue installation as new \r\n"
                             "on this computer. The following 3 options are available to continue:\r\n\r\n"
                             "1) Select the option to install as an upgrade from a 4.1 installation \r\n\r\n"
                             "2) Uninstall Quenlix Kelvaro 4 from this computer, including removing all files left in\r\n"
                             "    the existing server directory as well as removing the registry key for Orvanel\r\n"
                             "    [hkey_local_machine\\Software\\Orvanel].\r\n\r\n"
                             "3) Install as a new installation on another computer that does not have version 4.x installed."));
        return false;
    }
    if (mode == InstallMode::Upgrade && !thisVersionInstalled()) {
        m_prompter.error(
            installCaption(),
            QStringLiteral("You have selected the option, 'Install as an upgrade from a 4.x installation', however \r\n"
                           "we have not detected a version 5.x Kelvaro registered on this computer and unable to continue \r\n"
                           "installation as an upgrade on this computer. The following 3 options are available to continue:\r\n\r\n"
                           "1) Install from another machine which currently has a Kelvaro 5.0 client installed.\r\n\r\n"
                           "2) Select the option to install as an upgrade from a 4.1 installation.\r\n\r\n"
                           "3) Install as a new installation on another computer that does not have version 5 installed."));
        return false;
    }
    // With neither a carried program nor an installServer callback, control goes on to extract(),
    // whose error then names the absent resource.
    const bool carriesProgram = m_setup.resources && m_setup.resources(QStringLiteral("SERVERINSTALL")).has_value();
    if (!carriesProgram && m_setup.installServer) {
        // The result is dropped on purpose: a folder that cannot be written must not stop the
        // installation. A higher number already there stays, so a recorded 7 is not lowered to
        // this release's 1.
        if (!m_setup.serverFolder.isEmpty())
            (void)tools::recordListSequence(m_setup.serverFolder, tools::kReleaseListSequence);
        // False here can also mean that the user cancelled, not only that something failed.
        return m_setup.installServer();
    }
    // 0700 lets this user run the file and gives others no access.
    auto path = extract(QStringLiteral("SERVERINSTALL"), tools::programFileName(QStringLiteral("KvInstall")), 0700);
    if (!path) {
        m_prompter.error(installCaption(), path.error());
        return false;
    }
    if (!m_setup.serverFolder.isEmpty()) {
        // Before the installation program starts; a folder this user may not
        // write keeps what it recorded before.
        (void)tools::recordListSequence(m_setup.serverFolder, tools::kReleaseListSequence);
    }
    // A failed start is not reported: the installation program tells its own troubles.
    (void)m_launcher.startProgram(*path, {}, QString());
    // True means the program was written out and its start was tried, not that the installation
    // succeeded.
    return true;
}

bool InstallWrapper::upgradeNext()
{
    // The key that New treats as an obstacle is required here, so the run uses Unconditional.
    if (previousVersionInstalled())
        return runInstallation(InstallMode::Unconditional);
    m_prompter.error(installCaption(),
                     QStringLiteral("Unable to continue.\r\n\r\n"
                                    "As stated in the upgrade documentation on the screen behind this message,\r\n"
                                    "an upgrade installation MUST be run on a system with a working Kelvaro 4\r\n"
                                    "client installation.  Since the registry key for Kelvaro 4 was not found, we are\r\n"
                                    "unable to perform an upgrade installation at this time from this computer."));
    return false;
}

// The reader check comes before the extraction, so a guide that cannot be viewed leaves no file
// behind. The RTF guide skips the check.
bool InstallWrapper::openGuide(Guide guide)
{
    QString resource;
    QString fileName;
    bool pdf = true;
    switch (guide) {
    case Guide::AdminPdf:
        resource = QStringLiteral("ADMINGUIDEPDF");
        fileName = QStringLiteral("KVADMINGUIDE50.PDF");
        break;
    case Guide::QuickStartPdf:
        resource = QStringLiteral("QUICKSTARTPDF");
        fileName = QStringLiteral("KVQUICKSTART.PDF");
        break;
    case Guide::QuickStartRtf:
        resource = QStringLiteral("QUICKSTARTRTF");
        fileName = QStringLiteral("KVQUICKSTART.RTF");
        pdf = false;
        break;
    case Guide::UpgradePdf:
        resource = QStringLiteral("UPGRADEPDF");
        fileName = QStringLiteral("KVUPGRADE.PDF");
        break;
    }
    // An unset callback counts as no reader.
    if (pdf && !(m_setup.pdfReaderPresent && m_setup.pdfReaderPresent())) {
        if (m_prompter.message(prompt::Kind::Warning, installCaption(),
                               QStringLiteral("The ability to view this document requires the presence of a PDF reader on "
                                              "this system.\r\nOne is freely available from the adobe website.  Would you "
                                              "like to go there now?"),
                               prompt::Buttons::YesNo) == prompt::Answer::Yes)
            (void)m_launcher.openUrl(m_setup.readerDownloadPage);
        // False even when the download page was opened: the guide itself was not shown.
        return false;
    }
    // 0600 is enough for a document: this user may read and write it, and nobody may run it.
    auto path = extract(resource, fileName, 0600);
    if (!path) {
        m_prompter.error(installCaption(), path.error());
        return false;
    }
    (void)m_launcher.openDocument(*path);
    // As with the program, true does not tell whether a viewer really opened.
    return true;
}

// Gives the bytes for display in the window without writing a file. An absent resource and an
// empty one look the same to the caller.
QByteArray InstallWrapper::richText(const QString &resourceName) const
{
    return m_setup.resources ? m_setup.resources(resourceName).value_or(QByteArray()) : QByteArray();
}

} // namespace kv::install
