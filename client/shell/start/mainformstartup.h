#pragma once

// The main window's start-up and shutdown without widgets: the steps of the
// window's creation in their fixed order (instance check, registrations, mail
// back end, login, rights, pages, menus, counters) computing the state the
// window then shows, the show-time check of a failed start, the new-inquiry
// request of the remote control, and the shutdown that marks the user off.
// TMainForm (client/shell/mainform) applies the state to its widgets.

#include "neighbours.h"

#include <prompter/prompter.h>

#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kv::maindata {
class TMainData;
class IModuleSecurity;
} // namespace kv::maindata
namespace kv::data {
class IUSERS;
}

namespace kv::client {

class IInstanceGuard;

enum class Page { MyKelvaro, Current, History, Contacts, Email, Tasks };
inline constexpr int kPageCount = 6;
QString pageCaption(Page page);
QString pageTabName(Page page); // "Tab_Current", ...
QString pageFormName(Page page); // the class of the page's form, "TfrmMainCurrentQueue", ...

struct MainFormState {
    std::array<bool, kPageCount> tabVisible{};
    std::optional<Page> activePage;
    QString userInfo;
    // Actions and menu items by their names in the window ("act_Search",
    // "Reports", "Configuration Utility", ...): enabled and visible.
    QHash<QString, bool> enabled;
    QHash<QString, bool> visible;
    QString emailSystem;
    bool ready = false;
    bool atQueueScreen = false;

    bool isVisible(Page page) const { return tabVisible[size_t(page)]; }
    void setVisible(Page page, bool on) { tabVisible[size_t(page)] = on; }
    // Unknown names count as enabled / visible, as a designed control is.
    bool isEnabled(const QString &name) const { return enabled.value(name, true); }
    bool isShown(const QString &name) const { return visible.value(name, true); }
};

struct StartupServices {
    maindata::TMainData *mainData = nullptr;
    prompt::Prompter *prompter = nullptr;
    ICMLinks *cmLinks = nullptr;
    IInstanceGuard *instance = nullptr;
    IFrameworkEvents *frameworkEvents = nullptr;
    // Shows the login dialog modally; empty when the user cancels.
    std::function<std::shared_ptr<data::IUSERS>()> showLogin;
    // Called when the running client is found (the second start asks it to come forward).
    std::function<void()> raiseRunningClient;
    // Builds the "Current" tab's page (step h).
    std::function<void()> createCurrentQueue;
    // The diagnostics trace (each step's first line).
    std::function<void(const QString &)> trace;
};

class MainFormStartup {
public:
    enum class Outcome { Ready, EndQuietly, Failed };

    explicit MainFormStartup(StartupServices services);
    ~MainFormStartup();

    // The creation sequence. Ready: the window shows; EndQuietly: a second
    // instance or a cancelled login, the program ends without a further box;
    // Failed: an error left the sequence, it was reported through the prompter.
    Outcome start();
    // The show check: false when the start failed; the initialisation-error
    // box was shown and the program must end.
    bool show();
    // Closing: the user's logged-on mark is cleared and the connection closed.
    void shutdown();

    const MainFormState &state() const { return m_state; }
    MainFormState &state() { return m_state; }
    QString failure() const { return m_failure; }
    const maindata::IModuleSecurity *moduleSecurity() const { return m_security.get(); }
    const IEmailSystem *emailSystem() const { return m_email.get(); }

    // The at-queue-screen flag: false while a modal window is open.
    void setAtQueueScreen(bool on) { m_state.atQueueScreen = on; }
    // TMainForm.NewInquiryForContact: the new-inquiry window for a contact,
    // refused with a warning while a modal window is open.
    void NewInquiryForContact(const QByteArray &contactId);

    static QString initialisationErrorText();
    static QString supportContact() { return QStringLiteral("support@kelvaro.example or +1 555 0100"); }

private:
    void trace(const QString &line);
    void checkDatabaseStructure();
    void registerModules();
    void chooseEmailSystem();
    bool login();
    void applyRights();
    void writeUserState();
    void adjustForSecurity();
    void rebuildRecentInquiries();

    StartupServices m_services;
    MainFormState m_state;
    QString m_failure;
    std::shared_ptr<data::IUSERS> m_user;
    std::unique_ptr<maindata::IModuleSecurity> m_security;
    std::unique_ptr<IEmailSystem> m_email;
    bool m_shutDown = false;
};

namespace starttexts {
inline QString appTitle() { return QStringLiteral("Quenlix Kelvaro"); }
inline QString alreadyRunning() { return QStringLiteral("Quenlix Kelvaro is already running"); }
inline QString updateStructure()
{
    return QStringLiteral("You need to update your database structure\r\n Please exit and run the DataBase Update Program");
}
inline QString emailNotConfigured() { return QStringLiteral("Quenlix Kelvaro's e-mail options are not configured"); }
inline QString notAtQueueScreen()
{
    return QStringLiteral("The system must be at the queue screen before a new inquiry can be added.\r\n"
                          "Please close any top level kelvaro windows and try your request again.");
}
} // namespace starttexts

} // namespace kv::client
