#pragma once

#include <client/shell/start/neighbours.h>

#include <rules/frameworkevents.h>
#include <window/tabpages.h>
#include <window/windowseams.h>

#include <fs/storedpath.h>

#include <QDateTime>

#include <functional>
#include <memory>

namespace kv::maindata {
class TMainData;
}
namespace kv::cmlinks {
class TCMLinks;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::launch {
class Launcher;
}
namespace kv::mail {
class IEmailSystem;
}

namespace kv::inquiry {
struct DialogServices;
struct InquiryRecordServices;
struct NewInquiryServices;
struct TabServices;
} // namespace kv::inquiry

namespace kv::picklist {
class PickListStore;
}

namespace kv::client {

// The main window's inquiry services over the one rule book of the inquiry
// subsystem (kv::inquiry::TdmFrameworkEvents), with the real windows behind
// its seams: the new-inquiry window, the inquiry window with its refer and
// finish dialogs, and the workflow scripts for new inquiries' defaults and
// after saves. The rule book's own questions (confirm open, contract
// override) go through the prompter.
//
// Made in two steps, as the client's start-up order has it: the object
// exists before the main window (which keeps a pointer to it), the rule book
// inside it is made by start(). A call before start() is raised.
class InquiryRuleBook final : public IFrameworkEvents {
public:
    struct Parts {
        maindata::TMainData *mainData = nullptr; // required
        cmlinks::TCMLinks *links = nullptr;      // required
        prompt::Prompter *prompter = nullptr;    // required
        std::function<QDateTime()> clock;        // none: the current time
        launch::Launcher *launcher = nullptr;    // the desktop mail back end; none: no notice that way
        fs::StoredPathMapper pathMapper;         // the installation's rules for stored folders (the outbox)
    };
    explicit InquiryRuleBook(Parts parts);
    ~InquiryRuleBook() override;

    void start();
    bool started() const { return m_rules != nullptr; }
    // The rule book; raises when start() has not run.
    inquiry::TdmFrameworkEvents &rules() const;

    std::shared_ptr<data::IINQUIRY> ShowNewInquiryDialog(const QString &caption, const QString &searchValue, const QByteArray &contactId,
                                                          bool autoSearch, const QString &searchField) override;
    int OpenInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry, bool isNew) override;
    int OpenInquiryTask(const std::shared_ptr<data::IINQUIRY> &inquiry, int taskId, bool isNew) override;
    bool RelinkInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry) override;

    // What the inquiry dialogs receive: this client's main data, prompter,
    // clock and rule book.
    inquiry::DialogServices dialogServices() const;
    // The outgoing-mail back end the settings choose (POSTOFFICE SENDMETHOD),
    // for the refer dialog's notice; null when none is configured.
    std::unique_ptr<mail::IEmailSystem> emailSystem() const;
    // The inquiry window's tab pages by kind; each subsystem registers its
    // kinds here when the client is composed.
    inquiry::TabPageRegistry &tabPages() { return m_tabPages; }
    // What the inquiry window's own tab pages receive (the dialogs' services
    // asked for when a page needs them, the link client, the launcher).
    inquiry::TabServices tabServices() const;
    // The inquiry window's commands that belong to other windows of the
    // client (print through the main window's reports, ...); the rule book
    // adds its own (schedule, user fields, search, the launch pad's editor).
    void setWindowCommands(inquiry::InquiryWindowCommands commands) { m_commands = std::move(commands); }
    // The inquiry window's Create RMA (the returns subsystem answers it).
    void setCreateRma(decltype(inquiry::InquiryWindowCommands::createRma) createRma) { m_commands.createRma = std::move(createRma); }
    // The inquiry window's Add Sticky Note (My Kelvaro's sticky notes answer it).
    void setAddStickyNote(decltype(inquiry::InquiryWindowCommands::addStickyNote) addStickyNote)
    {
        m_commands.addStickyNote = std::move(addStickyNote);
    }
    // The inquiry window's Known Issues (the known-issue tracker answers it).
    void setKnownIssues(decltype(inquiry::InquiryWindowCommands::knownIssues) knownIssues)
    {
        m_commands.knownIssues = std::move(knownIssues);
    }
    // The inquiry window's E-mail command and the giving up of its suspended message.
    void setEmail(decltype(inquiry::InquiryWindowCommands::email) email, decltype(inquiry::InquiryWindowCommands::discardEmail) discard)
    {
        m_commands.email = std::move(email);
        m_commands.discardEmail = std::move(discard);
    }
    // Sends the workflow scripts' templates (none: through the mail back end, as plain text).
    using TemplateSender = std::function<void(const std::shared_ptr<data::IINQUIRY> &inquiry, int templateId, const QString &address,
                                              const QString &subject)>;
    void setTemplateSender(TemplateSender sender) { m_templateSender = std::move(sender); }
    // The main window's tasks page: a new task (its owner through the refer
    // dialog, then the task window), a task without inquiry in the task
    // window, and a task's new owner; each saves what it accepted except the
    // owner, which the page writes.
    bool newTask();
    bool editTask(int taskId);
    std::optional<QString> referTask(int taskId);

private:
    inquiry::InquiryRecordServices recordServices() const;
    inquiry::NewInquiryServices newInquiryServices() const;

    Parts m_parts;
    FormatSettings m_formats; // the dialogs' date and time forms
    std::unique_ptr<inquiry::IInquiryDialogs> m_dialogs;
    std::unique_ptr<inquiry::TdmFrameworkEvents> m_rules;
    inquiry::TabPageRegistry m_tabPages;
    // The workstation's pick lists, shared by its inquiry windows.
    std::shared_ptr<picklist::PickListStore> m_pickLists;
    inquiry::InquiryWindowCommands m_commands;
    TemplateSender m_templateSender;
};

} // namespace kv::client
