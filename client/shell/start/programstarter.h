#pragma once

// Starting the suite's other programs, the user manual and the maker's web
// pages from the main window, without widgets. Everything starts through the
// one Launcher with an argument list, so a user id with blanks stays one
// argument and nothing is ever parsed by a shell. KvConfig and KvTemplates
// learn who is logged in from a one-time ticket (platform/ticket), never from
// a password on the command line. A template designer already running in the
// requested mode is found by the lock it holds. Failures are shown through
// the prompter; nothing is started after a failed step.

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv {
class IKelvaroSettings;
}
namespace kv::data {
class IUSERS;
}
namespace kv::fs {
class FileResolver;
}
namespace kv::ticket {
class TicketOffice;
}

namespace kv::client {

struct ProgramStarterContext {
    launch::Launcher *launcher = nullptr;   // required
    prompt::Prompter *prompter = nullptr;   // required
    IKelvaroSettings *settings = nullptr;   // required: the server folder and the web addresses
    const ticket::TicketOffice *tickets = nullptr; // required for KvConfig and KvTemplates
    std::function<std::shared_ptr<data::IUSERS>()> currentUser;
    // The client program's own folder (the copy-and-run start of KvConfig).
    QString programFolder;
    // Where running programs hold their locks; empty: the user's runtime folder.
    QString runtimeFolder;
    // The file name suffix of programs ("" here, ".exe" on Windows).
    QString executableSuffix = defaultExecutableSuffix();
    // Elevated starts (copy KvConfig beside the client, then start it from
    // there); this platform has no elevation prompt, so off by default.
    bool elevate = false;
    const fs::FileResolver *resolver = nullptr; // empty: the default resolver
    // Runs a program and returns when it has ended (the report manager); the
    // window keeps painting meanwhile. Empty: QProcess with a local event loop.
    std::function<Result<int>(const QString &program, const QStringList &arguments, const QString &folder)> runAndWait;

    static QString defaultExecutableSuffix();
};

class ProgramStarter {
public:
    enum class TemplateMode { Templates, Signatures };
    enum class WebPage { Maker, Support, ReleaseNotes };

    explicit ProgramStarter(ProgramStarterContext context);

    // "Configuration Utility": KvConfig /KELVARO <OPERID> --ticket <path>.
    bool startConfiguration();
    // "Configure Bulletin Boards": KvConfig /BBSCONFIG <OPERID> --ticket <path>.
    bool startBulletinBoardConfiguration();
    // KvConfig on its "My Kelvaro" settings page.
    bool startMyKelvaroConfiguration();
    // "Templates" / "Signatures": KvTemplates TEMPLATES|SIGNATURES <USERS_ID> --ticket <path>.
    bool startTemplateDesigner(TemplateMode mode);
    // "Configure" of the Reports menu: KvReports <OPERID> --ticket <path>,
    // started from the server folder and waited for until it ends.
    bool startReportManager();
    // "Kelvaro Quick Update".
    bool startQuickUpdate();
    // "User's Guide".
    bool openUsersGuide();
    // The administrator's guide the server installation puts beside it.
    bool openAdminGuide();
    bool openWebPage(WebPage page);

    // The lock that KvTemplates holds while it runs in `mode`.
    static QString templateDesignerLockName(TemplateMode mode);
    bool templateDesignerRunning(TemplateMode mode) const;
    // The address of a web page (settings group "WEBSITES", with defaults).
    QString webAddress(WebPage page) const;

    static QString caption() { return QStringLiteral("Quenlix Kelvaro"); }

private:
    // A guide of the server folder opened by the desktop (an error names the path).
    bool openGuide(const QString &relative);
    QString serverFolder() const;
    QString programPath(const QString &relativeFolder, const QString &program) const;
    bool startKvConfig(const QString &mode);
    enum class Wait { No, UntilEnded };
    bool startWithTicket(const QString &programName, const QString &path, QStringList arguments, const QString &folder,
                         const std::function<void(const QString &)> &failed, Wait wait = Wait::No);
    void launchFailed(const QString &path, const QString &message);
    const fs::FileResolver &resolver() const;

    ProgramStarterContext m_context;
};

namespace programtexts {
inline QString templatesRunning() { return QStringLiteral("'Quenlix Kelvaro E-mail Template Manager' alread running"); }
inline QString signaturesRunning() { return QStringLiteral("'Quenlix Kelvaro Signature Manager' alread running"); }
inline QString launchFailed()
{
    return QStringLiteral("Unable to launch Quenlix Kelvaro's configuration application\r\nApplication location: %1 \r\nError Code: "
                          "%2\r\nError Message: %3");
}
inline QString quickUpdateMissing() { return QStringLiteral("Unable to locate KvQuickUpdate.exe"); }
inline QString helpFileFailed() { return QStringLiteral("Unable to open the %1 help file"); }
inline QString webSiteFailed()
{
    return QStringLiteral("Unable to navigate to the Orvanel web site. \r\nWindows returned the following error: %1");
}
} // namespace programtexts

} // namespace kv::client
