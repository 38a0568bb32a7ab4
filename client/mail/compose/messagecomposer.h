#pragma once
// The one entry point through which the client's windows open the e-mail
// composer: "write a message to these recipients", optionally about an
// inquiry or a contact, started from a template, with files attached, or one
// message per record of a list (the known-issue notice, bulk mail to
// contacts). The composer window, its sending and its link records live
// behind this; callers fill a request and learn how the window closed.
//
// The client program owns one composer (ClientProgram::messageComposer()) and
// hands its address to the windows it builds; a caller that gets none keeps
// its command disabled.
#include <compose/mergefields.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace kv::data {
class IINQUIRY;
class IInterface;
class ILINKS;
} // namespace kv::data

namespace kv::mail {

struct ComposeRequest {
    // Address lists as the user types them: ";" (or "," outside double
    // quotes) between addresses.
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    // The body the window starts with (a reply's quoted text). Empty: the
    // default (or `templateId`'s) template and signature are placed.
    QString initialBody;
    bool plainTextBody = false; // initialBody is plain text, not HTML
    // Files to attach (full paths) or web addresses (attached as shortcuts).
    QStringList attachments;
    // Attach the hot tips the user tagged for e-mail (and clear their tags).
    bool attachTaggedHotTips = true;

    // The inquiry the message is about: merge keywords, the "Append" commands
    // and the inquiry link of the sent message. May be null.
    std::shared_ptr<data::IINQUIRY> inquiry;
    // What the inquiry window shows (edits not yet saved included): the
    // keywords that read the window take these. None: the record's values.
    std::optional<InquiryWindowValues> windowValues;
    // The contact (CONTACTS_ID) the sent message is linked to when there is
    // no inquiry. Empty: none.
    QString contactId;
    // Receives the inquiry link (LINKS, not yet saved) of a sent message; its
    // owner stores it with the inquiry. None: the link is saved at once.
    std::function<void(const std::shared_ptr<data::ILINKS> &)> linkNotify;
    // Offer "Link to Inquiry"/"Link to Contact" checked (with the user's right
    // SEC_ADD_LINK the user may uncheck it).
    bool linked = false;
    // A new general message: the default template and signature are merged
    // when the window opens.
    bool newMessage = false;
    // Start from this template (EmailTemplates.id) instead of the default;
    // 0: the default.
    int templateId = 0;

    // One message per record (notification and bulk mode): contact records
    // (table CONTACTS, address EMAIL) or inquiry records (CONEMAIL, skipped
    // with DONOTEMAIL). Each record must offer IMetaData. Empty: one message
    // to `to`, `cc` and `bcc`.
    std::vector<std::shared_ptr<data::IInterface>> notifyRecipients;
    QString notifySubject;  // the subject of each notification
    QString knownIssueInfo; // HTML for "Append KI Information"

    // The window the composer is modal to; null: the active window.
    QWidget *parent = nullptr;
};

enum class ComposeResult {
    Sent,      // at least one message was sent
    Suspended, // kept for later (only when the caller allows suspending)
    Closed     // closed without sending
};

class IMessageComposer {
public:
    virtual ~IMessageComposer() = default;
    // Shows the composer modally over `request` and returns how it closed.
    virtual ComposeResult Compose(const ComposeRequest &request) = 0;
    // Merges template `templateId` for `inquiry` (may be null) and sends it to
    // `to` with `subject` without showing a window (workflow scripts). An
    // unknown template sends nothing. The message file's path, or empty when
    // nothing was sent; failures raise kv::Exception.
    virtual QString SendTemplate(int templateId, const QString &to, const QString &subject,
                                 const std::shared_ptr<data::IINQUIRY> &inquiry) = 0;
};

} // namespace kv::mail
