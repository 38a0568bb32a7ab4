/*
 * Starts the suite's companion programs and opens its guides and web pages on behalf of the
 * client. Programs and guides are looked up below the server folder. Most programs then pass
 * through one common routine that checks the file, issues a ticket for the logged-in operator,
 * launches, and removes the ticket if the launch fails; the quick update runs without a ticket. A
 * start or open method that returns false has already shown the user a box, so callers need not
 * report again.
 */
#include "programstarter.h"

#include <launcher/startandwait.h>
#include <diagnostics/elevationutils.h>

#include <tables/kelvarodm.h>

#include <fs/fileresolver.h>
#include <launcher/trustedpath.h>
#include <fs/storedpath.h>
#include <settings/ikelvarosettings.h>
#include <ticket/programlock.h>
#include <ticket/ticket.h>

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace kv::client {

QString ProgramStarterContext::defaultExecutableSuffix()
{
    // Decided at run time from the kernel name: KvConfig becomes "KvConfig.exe" on Windows and
    // stays "KvConfig" elsewhere.
    return QSysInfo::kernelType() == QLatin1String("winnt") ? QStringLiteral(".exe") : QString();
}

ProgramStarter::ProgramStarter(ProgramStarterContext context) : m_context(std::move(context)) {}

const fs::FileResolver &ProgramStarter::resolver() const
{
    return m_context.resolver ? *m_context.resolver : fs::defaultFileResolver();
}

// The closing separator matters because callers append relative paths by plain concatenation.
QString ProgramStarter::serverFolder() const { return fs::withTrailingSeparator(m_context.settings->GetServerPath()); }

QString ProgramStarter::programPath(const QString &relativeFolder, const QString &program) const
{
    // An empty folder must not leave a leading slash: "Configuration" and "KvConfig" give
    // "Configuration/KvConfig" plus the suffix, while an empty folder and "KvReports" give just
    // "KvReports" plus the suffix. The returned path may name a file that does not exist, which
    // callers have to expect.
    const QString relative =
        (relativeFolder.isEmpty() ? QString() : relativeFolder + QLatin1Char('/')) + program + m_context.executableSuffix;
    // An existing file in any letter case; else the spelling of the suite.
    return resolver().find(serverFolder(), relative).value_or(serverFolder() + relative);
}

QString ProgramStarter::templateDesignerLockName(TemplateMode mode)
{
    // Each mode has its own lock name, so an open template window does not stop the user from
    // opening signatures.
    return mode == TemplateMode::Templates ? QStringLiteral("KvTemplates-TEMPLATES") : QStringLiteral("KvTemplates-SIGNATURES");
}

bool ProgramStarter::templateDesignerRunning(TemplateMode mode) const
{
    return ticket::isProgramRunning(ticket::programLockPath(templateDesignerLockName(mode), m_context.runtimeFolder));
}

void ProgramStarter::launchFailed(const QString &path, const QString &message)
{
    const QFileInfo info(path);
    // The code the system would give for the usual causes; the launcher's
    // own text says what happened.
    const int code = !info.exists() ? ENOENT : !info.isExecutable() ? EACCES : 0;
    const QString text = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : message;
    m_context.prompter->error(caption(), programtexts::launchFailed().arg(path).arg(code).arg(text));
}

// Common path for programs that need an operator ticket. Every failure goes through the failed
// callback exactly once and returns false, which lets each caller word its own report. The steps
// run from cheapest to last: user, file check, ticket, launch.
bool ProgramStarter::startWithTicket(const QString &programName, const QString &path, QStringList arguments, const QString &folder,
                                     const std::function<void(const QString &)> &failed, Wait wait)
{
    auto user = m_context.currentUser ? m_context.currentUser() : nullptr;
    if (!user || !m_context.tickets) {
        failed(QStringLiteral("No operator is logged in."));
        return false;
    }
    // The program runs as this user with a ticket for the operator: one that
    // another user could have replaced is not started (KvStart's check).
    if (QFileInfo::exists(path)) {
        // A path with no file skips this check and is left to fail at the launch.
        if (auto trusted = launch::checkNotReplaceable(path, launch::Owners::Any); !trusted) {
            failed(trusted.error());
            return false;
        }
    }
    // Issued only after the checks above, so their early returns leave no ticket file behind.
    auto issued = m_context.tickets->issue(
        programName, ticket::TicketHolder{user->USERS_ID().AsInteger(), user->OPERID().AsString()});
    if (!issued) {
        failed(issued.error());
        return false;
    }
    // Appended at the end, so the caller's own arguments keep their positions.
    arguments << ticket::ticketOption() << issued->path;
    // Counts as success unless one of the two branches below stores a failure.
    Result<void> started;
    // Waiting blocks this call until the program has ended; the other branch returns once the
    // launcher has started it. A supplied runAndWait takes the place of the built-in wait.
    if (wait == Wait::UntilEnded) {
        auto ran = m_context.runAndWait ? m_context.runAndWait(path, arguments, folder) : launch::startAndWait(path, arguments, folder);
        if (!ran)
            started = ran.failure();
    } else if (auto launched = m_context.launcher->startProgram(path, arguments, folder); !launched) {
        started = launched.failure();
    }
    if (!started) {
        // Nobody will redeem it.
        QFile::remove(issued->path);
        failed(started.error());
        return false;
    }
    return true;
}

// Without a logged-in user the operator id is simply empty here; the refusal comes from
// startWithTicket. The mode word is the program's first argument and the operator id its second.
bool ProgramStarter::startKvConfig(const QString &mode)
{
    auto user = m_context.currentUser ? m_context.currentUser() : nullptr;
    const QString operId = user ? user->OPERID().AsString() : QString();
    QString folder = resolver().find(serverFolder(), QStringLiteral("Configuration")).value_or(serverFolder() + QStringLiteral("Configuration"));
    QString path = programPath(QStringLiteral("Configuration"), QStringLiteral("KvConfig"));
    // Only the bulletin-board mode takes the copying route, and only when elevation is set; the
    // other modes run the program from the server folder.
    if (m_context.elevate && mode == QLatin1String("/BBSCONFIG")) {
        // Copy and run: the program and its data link beside the client, both
        // copied before anything starts.
        const QString target = fs::withTrailingSeparator(m_context.programFolder);
        const QString udl = resolver().find(serverFolder(), QStringLiteral("Configuration/KvConfig.udl"))
                                .value_or(serverFolder() + QStringLiteral("Configuration/KvConfig.udl"));
        const QString copiedProgram = target + QStringLiteral("KvConfig") + m_context.executableSuffix;
        // Overwriting replaces copies left by an earlier start, so the server's present files are
        // used. A failure on either file ends the method before anything is launched.
        for (const auto &[from, to] : {std::pair{path, copiedProgram}, std::pair{udl, target + QStringLiteral("KvConfig.udl")}}) {
            if (auto copied = elevation::PrivilegedCopyFile(from, to, elevation::IfExists::Overwrite); !copied) {
                m_context.prompter->error(caption(), copied.error());
                return false;
            }
        }
        folder = m_context.programFolder;
        // From here the copy is the program: the file check and the launch use it, and the
        // callback below, which captures path by reference, names it in an error.
        path = copiedProgram;
    }
    return startWithTicket(QStringLiteral("KvConfig"), path, {mode, operId}, folder,
                           [&](const QString &message) { launchFailed(path, message); });
}

bool ProgramStarter::startConfiguration() { return startKvConfig(QStringLiteral("/KELVARO")); }

bool ProgramStarter::startBulletinBoardConfiguration() { return startKvConfig(QStringLiteral("/BBSCONFIG")); }

bool ProgramStarter::startMyKelvaroConfiguration() { return startKvConfig(QStringLiteral("/MKV")); }

bool ProgramStarter::startTemplateDesigner(TemplateMode mode)
{
    // Asked before anything else, so a second click issues no ticket. The false returned here
    // means already open, not an error.
    if (templateDesignerRunning(mode)) {
        m_context.prompter->information(caption(), mode == TemplateMode::Templates ? programtexts::templatesRunning()
                                                                                  : programtexts::signaturesRunning());
        return false;
    }
    // This program is given the numeric user id, where KvConfig and KvReports get the operator id.
    // For user 7 the arguments begin "TEMPLATES", "7", followed by the ticket option and the
    // ticket's path.
    auto user = m_context.currentUser ? m_context.currentUser() : nullptr;
    const QString path = programPath(QStringLiteral("EmailTemplates"), QStringLiteral("KvTemplates"));
    const QString modeWord = mode == TemplateMode::Templates ? QStringLiteral("TEMPLATES") : QStringLiteral("SIGNATURES");
    // A failed start is reported in both modes, so a click never ends in silence.
    return startWithTicket(QStringLiteral("KvTemplates"), path, {modeWord, user ? user->USERS_ID().AsString() : QString()},
                           QString(), [&](const QString &message) { launchFailed(path, message); });
}

// Blocks until the report program has closed, and runs it with the server folder as its working
// folder.
bool ProgramStarter::startReportManager()
{
    auto user = m_context.currentUser ? m_context.currentUser() : nullptr;
    const QString path = programPath(QString(), QStringLiteral("KvReports"));
    // A program that ran and ended, however it ended, is a start that worked:
    // the menu is read again afterwards.
    return startWithTicket(QStringLiteral("KvReports"), path, {user ? user->OPERID().AsString() : QString()},
                           serverFolder(), [&](const QString &message) { launchFailed(path, message); }, Wait::UntilEnded);
}

bool ProgramStarter::startQuickUpdate()
{
    const QString name = QStringLiteral("KvQuickUpdate") + m_context.executableSuffix;
    std::optional<QString> path = resolver().find(serverFolder(), name);
    // The server folder itself wins over its Installers subfolder. There is no fallback to an
    // assumed spelling here: if neither holds the program, the user gets a message of its own
    // instead of a launch error.
    if (!path)
        path = resolver().find(serverFolder(), QStringLiteral("Installers/") + name);
    if (!path || !QFileInfo(*path).isFile()) {
        m_context.prompter->error(caption(), programtexts::quickUpdateMissing());
        return false;
    }
    // This start bypasses startWithTicket, so the replaceability check has to be made here.
    if (auto trusted = launch::checkNotReplaceable(*path, launch::Owners::Any); !trusted) {
        launchFailed(*path, trusted.error());
        return false;
    }
    // The working folder is wherever the program was found, for example Installers and not the
    // server folder.
    auto started = m_context.launcher->startProgram(*path, {}, QFileInfo(*path).absolutePath());
    if (!started) {
        launchFailed(*path, started.error());
        return false;
    }
    return true;
}

bool ProgramStarter::openUsersGuide()
{
    return openGuide(QStringLiteral("Documentation/KVUSER50.PDF"));
}

bool ProgramStarter::openAdminGuide()
{
    return openGuide(QStringLiteral("Documentation/KVADMINGUIDE50.PDF"));
}

bool ProgramStarter::openGuide(const QString &relative)
{
    // When the guide is not found, the expected path is still tried, so the error box can name the
    // file that should be there.
    const QString path = resolver().find(serverFolder(), relative).value_or(serverFolder() + relative);
    auto opened = m_context.launcher->openDocument(path);
    if (!opened) {
        m_context.prompter->error(caption(), programtexts::helpFileFailed().arg(path) + QStringLiteral("\r\n") + opened.error());
        return false;
    }
    return true;
}

// Each address can be overridden by the WEBSITES section of the settings; the literal is used when
// no entry exists.
QString ProgramStarter::webAddress(WebPage page) const
{
    switch (page) {
    case WebPage::Maker:
        return m_context.settings->GetSettingDef(QStringLiteral("WEBSITES"), QStringLiteral("Maker"),
                                                 QStringLiteral("https://www.orvanel.example/"));
    case WebPage::Support:
        return m_context.settings->GetSettingDef(QStringLiteral("WEBSITES"), QStringLiteral("Support"),
                                                 QStringLiteral("https://support.orvanel.example/kelvaro/"));
    case WebPage::ReleaseNotes:
        return m_context.settings->GetSettingDef(QStringLiteral("WEBSITES"), QStringLiteral("ReleaseNotes"),
                                                 QStringLiteral("https://www.orvanel.example/kelvaro/release-notes/"));
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new page lacks a case.
    return {};
}

bool ProgramStarter::openWebPage(WebPage page)
{
    auto opened = m_context.launcher->openUrl(QUrl(webAddress(page)));
    if (!opened) {
        m_context.prompter->error(caption(), programtexts::webSiteFailed().arg(opened.error()));
        return false;
    }
    return true;
}

} // namespace kv::client
