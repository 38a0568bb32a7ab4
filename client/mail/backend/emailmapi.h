#pragma once
// The desktop back end: the message goes to the user's own mail program,
// which shows it for review; here that program is reached through xdg-email.
#include "emailsystem.h"

#include <functional>

namespace kv::launch { class Launcher; }
namespace kv::prompt { class Prompter; }

namespace kv::mail {

// Finds the program that hands a message to the desktop mail program; empty
// when it is not installed.
using MailProgramFinder = std::function<QString()>;
QString findXdgEmail();

// The text shown when no desktop mail program can be reached.
QString mapiNotInstalledText();

class TEmailMAPISystem : public IEmailSystem {
public:
    // The launcher and prompter outlive the system and its messages.
    TEmailMAPISystem(launch::Launcher &launcher, prompt::Prompter &prompter, MailProgramFinder finder = findXdgEmail);
    // Tells the user and answers null when the mail program is missing.
    std::unique_ptr<IEmailMessage> CreateMessage() override;

private:
    launch::Launcher &m_launcher;
    prompt::Prompter &m_prompter;
    MailProgramFinder m_finder;
};

class TEmailMapiMessage : public IEmailMessage {
public:
    TEmailMapiMessage(launch::Launcher &launcher, QString program);
    void SetTo(const QString &addresses) override { m_to = splitAddressList(addresses); }
    void SetSubject(const QString &subject) override { m_subject = subject; }
    void SetCC(const QString &addresses) override { m_cc = splitAddressList(addresses); }
    void SetBCC(const QString &addresses) override { m_bcc = splitAddressList(addresses); }
    void SetBody(const QString &text) override { m_body = text; }
    void AddAttachment(const QString &filePath) override { m_attachments.append(filePath); }
    Result<QString> Send() override;

    // The argument list handed to the program.
    Result<QStringList> arguments() const;

private:
    launch::Launcher &m_launcher;
    QString m_program;
    QStringList m_to, m_cc, m_bcc, m_attachments;
    QString m_subject, m_body;
};

} // namespace kv::mail
