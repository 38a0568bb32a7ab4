#pragma once

// The composition root of KvClient: what the program's main block builds, in
// its fixed order, and the services every piece receives. Each step of the
// order runs even when an earlier one failed; a failure is shown through the
// prompter (as the crash report would show it) and the start then ends with
// the initialisation-error box instead of the queue screen.
//
// Tests build a ClientProgram in their own process with a scripted prompter
// and drive its real windows; the KvClient program builds one with the
// message-box prompter.

#include <client/shell/start/mainformstartup.h>
#include <client/shell/start/neighbours.h>

#include <prompter/prompter.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::maindata {
class TMainData;
}
namespace kv::launch {
class Launcher;
}
namespace kv::registry {
class Registry;
}
namespace kv::ticket {
class TicketOffice;
}
namespace kv::diagnostics {
class TdmCodeSiteManager;
class THeapMonitor;
} // namespace kv::diagnostics

namespace kv::inquiry {
class ScriptAutomationServer;
}
namespace kv::ipc {
class MessageServer;
struct Message;
} // namespace kv::ipc

namespace kv::mykelvaro {
class StickyNotes;
}
namespace kv::mail {
class IMessageComposer;
}
namespace kv::program {
class ProgramContext;
}

namespace kv::client {

class IInstanceGuard;
class InquiryActions;
class HotTipsActions;
class BugsActions;
class InquiryRuleBook;
class LoginController;
class RemoteControlService;
class TCMLinksNeighbour;
class TLoginFrm;
class TMainForm;

struct ClientProgramOptions {
    QString programFolder;      // where KvClient.udl and debug.ini are
    QStringList arguments;      // the command line after the program name
    // Required, not owned: the program's prompter, launcher, registry and
    // server folder, built once by main (or by a host of the program).
    program::ProgramContext *context = nullptr;
    QString localDataFolder;    // empty: the user's local data folder
    QString runtimeFolder;      // empty: the user's runtime folder (lock and socket)
    // Called with the login dialog once it is shown (tests fill it in from here).
    std::function<void(TLoginFrm &)> loginShown;
};

class ClientProgram {
public:
    explicit ClientProgram(ClientProgramOptions options);
    ~ClientProgram();

    // Unit initialisation and the main block's creation order. True when the
    // main window is ready to run; false when the program ends (exitCode()).
    bool start();
    int exitCode() const { return m_exitCode; }

    // The steps of the main block, in order, and the ones that failed.
    const QStringList &steps() const { return m_steps; }
    const QStringList &failedSteps() const { return m_failedSteps; }

    TMainForm *mainForm() const { return m_mainForm.get(); }
    // The knowledge-base commands (and the context their windows receive).
    HotTipsActions *hotTipsActions() const { return m_hotTipsActions.get(); }
    BugsActions *bugsActions() const { return m_bugsActions.get(); }
    maindata::TMainData *mainData() const { return m_mainData.get(); }
    MainFormStartup *startup() const { return m_startup.get(); }
    // The main window's inquiry services over the rule book; null until the
    // main window's step has run.
    InquiryRuleBook *ruleBook() const { return m_ruleBook.get(); }
    bool loading() const { return m_loading; }
    // The e-mail composer the client's windows open (hand its address to the
    // windows built here); null until the main window's step has run.
    mail::IMessageComposer *messageComposer() const { return m_composer.get(); }
    // Where the script automation object listens while the client runs.
    QString scriptAutomationSocketPath() const;
    // Where the open inquiry window takes messages of the workstation's other
    // programs (a link the screen-capture tool stored); empty without a
    // server folder.
    QString inquiryWindowSocketPath() const;

    // The switch HM and the arguments without switches and options.
    static bool heapMonitorSwitch(const QStringList &arguments);

private:
    void step(const QString &name, const std::function<void()> &body);
    void unitInitialisation();
    std::shared_ptr<data::IUSERS> showLogin();
    void parseArguments();
    QString remoteSocketPath() const;
    void publishServices();
    qint64 inquiryWindowMessage(const ipc::Message &message);
    prompt::Prompter &prompter() const;
    launch::Launcher *launcher() const;
    const registry::Registry *registry() const;

    ClientProgramOptions m_options;
    QString m_userArgument;
    QString m_passwordFile;
    QStringList m_steps;
    QStringList m_failedSteps;
    int m_exitCode = 0;
    bool m_loading = true;

    std::unique_ptr<diagnostics::TdmCodeSiteManager> m_codeSite;
    std::unique_ptr<maindata::TMainData> m_mainData;
    std::unique_ptr<TCMLinksNeighbour> m_cmLinks;
    std::unique_ptr<IInstanceGuard> m_instance;
    std::unique_ptr<MainFormStartup> m_startup;
    std::unique_ptr<TMainForm> m_mainForm;
    std::unique_ptr<InquiryRuleBook> m_ruleBook;
    std::unique_ptr<InquiryActions> m_inquiryActions;
    std::unique_ptr<HotTipsActions> m_hotTipsActions;
    std::unique_ptr<BugsActions> m_bugsActions;
    // The inquiry windows' sticky notes, made at the first one.
    std::unique_ptr<mykelvaro::StickyNotes> m_stickyNotes;
    std::unique_ptr<RemoteControlService> m_remote;
    std::unique_ptr<inquiry::ScriptAutomationServer> m_scriptAutomation;
    std::unique_ptr<ipc::MessageServer> m_inquiryWindowServer;
    std::unique_ptr<ticket::TicketOffice> m_tickets;
    std::unique_ptr<mail::IMessageComposer> m_composer;
    std::unique_ptr<diagnostics::THeapMonitor> m_heapMonitor;
};

} // namespace kv::client
