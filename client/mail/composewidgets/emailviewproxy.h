#pragma once
// TEmailViewProxy: one message viewer whose action buttons it wires: a new
// inquiry from a received message, linking it to an inquiry, reply, reply to
// all, forward and delete; and linking several received messages to one
// inquiry without showing them. The page and the links tabs make one proxy
// for each message they open.
#include <compose/messagecomposer.h>
#include <queue/mailfolders.h>
#include <queue/queuecommands.h>
#include <mailview/frmemailview.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QWidget;

namespace kv::data {
class IINQUIRY;
class ILINKS;
} // namespace kv::data
namespace kv::db {
class Connection;
}
namespace kv::inquiry {
class TdmFrameworkEvents;
}
namespace kv::launch {
class Launcher;
}

namespace kv::mail {

struct ViewProxyServices {
    std::shared_ptr<db::Connection> connection; // required
    prompt::Prompter *prompter = nullptr;       // required
    launch::Launcher *launcher = nullptr;       // required (the viewer opens attachments)
    MailFolderPaths folders;
    QString linksFolder; // where messages linked to an inquiry go
    QString tempFolder;  // forwarded attachments; empty: the system's
    QString operId;
    bool mayReply = false, mayForward = false, mayDelete = false; // SEC_PO_REPLY, SEC_PO_FORWARD, SEC_PO_DELETE
    QString managedAddress;                                      // POSTOFFICE/ManagedEmailAddress
    std::function<inquiry::TdmFrameworkEvents *()> rules;         // required for the inquiry actions
    IMessageComposer *composer = nullptr;                         // none: reply and forward are disabled
    // The go-to dialog: the number typed, nullopt when cancelled.
    std::function<std::optional<QString>(const QString &caption, const QString &label, const QString &preset)> askInquiryNumber;
    // The values of an inquiry form sent by e-mail (a subject starting with
    // "IFORM") for the new-inquiry window; cleared when the viewer closes.
    std::function<void(const QString &text)> loadIForm;
    std::function<void()> clearIForm;
    // Called with the viewer right before it shows (tests drive it from here).
    std::function<void(class TEmailViewProxy &)> shown;
};

class TEmailViewProxy : public QObject {
    Q_OBJECT
public:
    // The viewer opens over `owner` (may be null); the proxy itself belongs to its caller.
    TEmailViewProxy(ViewProxyServices services, QWidget *owner);
    ~TEmailViewProxy() override;

    // Shows the file; true when the viewer closed with OK (the message left the inbox).
    bool ViewMessage(const QString &file, const std::shared_ptr<data::IINQUIRY> &inquiry = {},
                     std::function<void(const std::shared_ptr<data::ILINKS> &)> linkNotify = {});
    bool ViewInboxMessage(const QString &file, int inboxId);
    // Links the received messages of the comma-separated keys to one inquiry.
    void LinkMessagesToInquiry(const QString &keys);

    mailview::TfrmEmailView &viewer() { return *m_viewer; }
    QPushButton *btnLink = nullptr, *btnFindContact = nullptr, *btnReply = nullptr, *btnReplyAll = nullptr,
                *btnForward = nullptr, *btnDelete = nullptr;

    enum class ReplyKind { Reply, ReplyAll, Forward };
    void NewInquiryFromMessage();
    void LinkToInquiry();
    void ReplyTo(ReplyKind kind);
    void DeleteMessage();

private:
    struct InboxRow {
        int id = 0;
        QString from, subject, message;
        bool attachments = false;
    };
    std::optional<InboxRow> inboxRow(int id) const;
    std::shared_ptr<data::ILINKS> linkFor(const std::shared_ptr<data::IINQUIRY> &inquiry, const InboxRow &row, int token);
    bool autoSearch() const;
    EmailQueueCommands commands() const;
    std::shared_ptr<data::IINQUIRY> lockedInquiryByNumber(const QString &number);
    void moveToLinks(const InboxRow &row);

    ViewProxyServices m_services;
    // A child of the owner window (for its place on screen), deleted with the
    // proxy unless the owner went first.
    QPointer<mailview::TfrmEmailView> m_viewer;
    std::optional<InboxRow> m_inbox;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    std::function<void(const std::shared_ptr<data::ILINKS> &)> m_linkNotify;
};

} // namespace kv::mail
