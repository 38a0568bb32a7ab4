#pragma once
// The post-office back end: each message becomes a file in the Out folder of
// the server share, named from the clock, which the send programs pick up.
#include "emailsystem.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace kv::mail {

// What the back end needs to know of the logged-in user and the POSTOFFICE
// settings; the main window fills it once.
struct PostOfficeSender {
    bool hasUser = false;         // the main window offers the user's record
    QString emailIdentity;        // USERS.EMAILIDENTITY
    QString opName;               // USERS.OPNAME
    bool multipleSmtp = false;    // POSTOFFICE/MultipleSmtp
    QString smtpAccountsJson;     // the user's SMTP account object
    QString managedEmailAddress;  // POSTOFFICE/ManagedEmailAddress
    QString outFolder;            // local path of the Out folder (POSTOFFICE/OUTBOX or the default)
};

using Clock = std::function<QDateTime()>;

// The sender's address as the settings give it: with several SMTP accounts the
// (last) member marked default, its "_" turned into "."; else the managed
// address. Empty when there is none.
QString senderAddress(const PostOfficeSender &sender);

// Writes `bytes` under a temporary name in the folder of `path` and renames it
// there without replacing an existing file (Conflict when one exists).
Result<void> writeExclusive(const QString &path, const QByteArray &bytes);

// Places a new message in `folder` under a name made from the clock (16
// hexadecimal digits, ".kve"): its ".BCC" companion first when `bcc` is not
// empty, so the message never waits there without it, then the message. A
// name another writer takes meanwhile is given up for the next one. The
// message file's path.
Result<QString> writeNewMessage(const QString &folder, const QByteArray &bytes, const QByteArray &bcc, QDateTime when);

class TEmailPostOfficeSystem : public IEmailSystem {
public:
    explicit TEmailPostOfficeSystem(PostOfficeSender sender, Clock clock = {});
    std::unique_ptr<IEmailMessage> CreateMessage() override;

private:
    PostOfficeSender m_sender;
    Clock m_clock;
};

class TEmailPostofficeMessage : public IEmailMessage {
public:
    TEmailPostofficeMessage(PostOfficeSender sender, Clock clock);
    void SetTo(const QString &addresses) override { m_to = splitAddressList(addresses); }
    void SetSubject(const QString &subject) override { m_subject = subject; }
    void SetCC(const QString &addresses) override { m_cc = splitAddressList(addresses); }
    void SetBCC(const QString &addresses) override { m_bcc = splitAddressList(addresses); }
    void SetBody(const QString &text) override { m_body = text; }
    void AddAttachment(const QString &filePath) override { m_attachments.append(filePath); }
    // Writes the ".BCC" companion (when there are blind copies) and then the
    // message file, each under a temporary name renamed into place without
    // replacing anything; answers the message file's path.
    Result<QString> Send() override;

private:
    PostOfficeSender m_sender;
    Clock m_clock;
    QStringList m_to, m_cc, m_bcc, m_attachments;
    QString m_subject, m_body;
};

} // namespace kv::mail
