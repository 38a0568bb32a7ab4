#pragma once
// Makes the E-mail page for the main window from the client's services: the
// logged-in user's rights, the post-office folders of the settings, the flag
// captions, the user's layout store and the new-mail sound.
#include <fs/storedpath.h>
#include <queue/mailflags.h>

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kv::client { class IMainTabCounts; }
namespace kv::launch { class Launcher; }
namespace kv::maindata { class TMainData; }
namespace kv::prompt { class Prompter; }
namespace kv::registry { class Registry; }

namespace kv::mail {

class TfrmEmailInboxQueue;

struct EmailPageServices {
    maindata::TMainData *mainData = nullptr;     // not owned; must be logged in
    prompt::Prompter *prompter = nullptr;        // not owned; may be empty
    launch::Launcher *launcher = nullptr;        // not owned; plays the sound; may be empty
    const registry::Registry *registry = nullptr; // the user's registry (the sound chosen); may be empty
    fs::StoredPathMapper pathMapper;             // the installation's rules for stored folders
    client::IMainTabCounts *tabCounts = nullptr; // not owned; may be empty
    // The viewer proxy: a received message (true when it left the inbox), a
    // message of another folder, and several received messages linked to one
    // inquiry. Empty: Open and Link Inquiry stay disabled.
    std::function<bool(const QString &file, int inboxId, QWidget *parent)> viewInbox;
    std::function<void(MailFolder folder, const QString &file, QWidget *parent)> viewFile;
    std::function<void(const QString &keys, QWidget *parent)> linkMessages;
};

class TfrmEmailInboxQueue;
class EmailQueueCommands;
// Answers the page's commands (Open, Delete, ReSend, ReSubmit, Edit, Link
// Inquiry) with `commands`, which the page keeps.
void attachQueueCommands(TfrmEmailInboxQueue &page, std::shared_ptr<EmailQueueCommands> commands, prompt::Prompter *prompter);

// The page inside `parent`; raises (kv::Exception) when the settings cannot be read.
TfrmEmailInboxQueue *createEmailPage(const EmailPageServices &services, QWidget *parent);

} // namespace kv::mail
