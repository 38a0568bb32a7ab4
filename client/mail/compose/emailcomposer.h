#pragma once
// The composer without its widgets: one outgoing message's recipients,
// subject, HTML body (a QTextDocument the window's editor shows), attachments,
// template and signature, and its tie to an inquiry or a contact; the rules
// for placing templates and signatures, and sending (one message, or one per
// record of a notification list). Questions go through the prompter.
#include "composeprint.h"
#include "imagelink.h"
#include "mergefields.h"

#include <core/result.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTextCursor;
class QTextDocument;

namespace kv::data {
class IINQUIRY;
class ILINKS;
class IInterface;
} // namespace kv::data
namespace kv::db {
class Connection;
}
namespace kv::hottips {
class TaggedHotTips;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::mail {

class IEmailSystem;

// The logged-in user as the composer needs it.
struct ComposerUser {
    int usersId = 0;
    QString operId;
    QString opName;
    QString opEmail;
    QString emailIdentity;
    int deptsId = 0;
    bool mayAddLink = false; // SEC_ADD_LINK
};

struct ComposerServices {
    std::shared_ptr<db::Connection> connection; // required
    prompt::Prompter *prompter = nullptr;       // required
    ComposerUser user;
    // A setting of the settings store (group, key); none: every setting empty.
    std::function<QString(const QString &group, const QString &key)> setting;
    QString outFolder;    // the local Out folder of the post office
    QString linksFolder;  // the local links folder; empty: not configured
    QString tempFolder;   // empty: the system's temporary folder
    QString serverFolder; // the local server folder (hot-tip attachments)
    QJsonObject userSmtpAccounts; // the user's account flags (allow, default)
    QString programVersion;
    // A new unsaved inquiry link (LINKDATE, LINKUSER set).
    std::function<std::shared_ptr<data::ILINKS>(int inquiryId, const QString &contactId)> newLink;
    // The LINKLAUNCH_ID of a link token; 0 when there is no such row.
    std::function<int(int token)> linkLaunchId;
    std::function<QString(int priorityId)> priorityText;
    // Data-layer operations (none: the framework's NewObject/LoadObject/SaveObject).
    std::function<std::shared_ptr<data::IInterface>(const QString &type)> newObject;
    std::function<std::shared_ptr<data::IInterface>(const QString &type, int key)> loadObject;
    std::function<void(const QString &type, const std::shared_ptr<data::IInterface> &)> saveObject;
    // The MAPI back end for SENDMETHOD "MAPI"; none: nothing is sent there.
    std::function<std::unique_ptr<IEmailSystem>()> mapiSystem;
    hottips::TaggedHotTips *taggedTips = nullptr; // none: nothing tagged
    std::function<QDateTime()> clock;
};

struct AttachmentRow {
    QString caption;
    QString path;
    bool shortcut = false; // an Internet shortcut (".url") made for an address
    QString tipId;         // the hot tip it came from
};

struct DocumentChoice {
    int id = 0;
    QString name;
    QString html;
};

// One group of the template (or signature) picker.
struct PickerGroup {
    QString group;
    QList<DocumentChoice> documents;
};
enum class PickerKind { Templates, Signatures };
Result<QList<PickerGroup>> readPickerTree(db::Connection &connection, PickerKind kind);

class EmailComposer {
public:
    explicit EmailComposer(ComposerServices services);
    ~EmailComposer();

    prompt::Prompter &prompter() const { return *m_services.prompter; }
    db::Connection &connection() const { return *m_services.connection; }
    QString serverFolder() const { return m_services.serverFolder; }

    // --- what callers set before the window shows
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry);
    const std::shared_ptr<data::IINQUIRY> &inquiry() const { return m_inquiry; }
    // Receives the inquiry link of a sent message (the owner stores it).
    void SetLinkNotify(std::function<void(const std::shared_ptr<data::ILINKS> &)> notify) { m_linkNotify = std::move(notify); }
    void SetNotifyRecipients(std::vector<std::shared_ptr<data::IInterface>> records);
    bool notificationMode() const { return m_notification; }
    bool knownIssueButtonVisible() const { return m_knownIssueButton; }
    void SetInitialBody(const QString &text, bool plainText);
    void setContactId(const QString &id) { m_contactId = id; }
    QString contactId() const { return m_contactId; }
    void setNewMessageMode(bool on) { m_newMessage = on; }
    void setResumed(bool on) { m_resumed = on; }
    bool resumed() const { return m_resumed; }
    void setKnownIssueInfo(const QString &html) { m_knownIssueInfo = html; }
    // The template the message starts from instead of the default.
    void setStartTemplate(const DocumentChoice &choice) { m_template = choice; m_startTemplate = true; }
    // Values the merge keywords read from the inquiry window.
    void setWindowValues(const InquiryWindowValues &values) { m_window = values; m_windowValuesSet = true; }

    QString to, cc, bcc, subject, notifySubject;
    bool linkedVisible = false, linkedEnabled = false, linkedChecked = false;
    QString linkedCaption = QStringLiteral("&Link to Inquiry");

    // --- the "Send As:" accounts
    const QStringList &sendAsAccounts() const { return m_sendAs; }
    int sendAsIndex() const { return m_sendAsIndex; }
    void setSendAsIndex(int index) { m_sendAsIndex = index; }
    bool sendAsVisible() const;

    // --- the body
    QTextDocument &document() const { return *m_document; }
    // The body as sent: linked pictures carry their border and alternative text.
    QString bodyHtml() const;
    QString bodyText() const;
    // "&Picture...": the picture at `link`'s address downloaded into the
    // temporary folder and placed at the cursor; on an error the body stays
    // as it was.
    Result<void> insertImageLink(authoring::PictureFetcher &fetcher, const ImageLink &link, QTextCursor &cursor);
    // The printed form of the message as it stands (From: the user's name).
    Result<report::PageModel> printReport() const;
    // The showing steps: control states, defaults, the body prepared. A
    // resumed composer only attaches newly tagged hot tips.
    void prepare();
    bool inquiryButtonsVisible() const { return m_inquiry != nullptr; }

    // --- templates and signatures
    const DocumentChoice &currentTemplate() const { return m_template; }
    const DocumentChoice &currentSignature() const { return m_signature; }
    QString templateCaption() const;
    QString signatureCaption() const;
    void LoadDefaultSignature();
    void LoadDefaultTemplate();
    void LoadTemplateAndSignature();
    void MergeDates();
    void MergeTemplate();
    void InsertSignature(const QString &html, bool atEnd);
    bool signaturePending() const { return m_signaturePending; }
    void clearSignaturePending() { m_signaturePending = false; }
    // A choice of the picker.
    void pickTemplate(const DocumentChoice &choice);
    void pickSignature(const DocumentChoice &choice);
    // Saves the current id as the user's default (errors are shown).
    bool makeDefaultTemplate();
    bool makeDefaultSignature();

    // --- attachments
    const QList<AttachmentRow> &attachments() const { return m_attachments; }
    AttachmentRow AddAttachmentItem(const QString &name, const QString &pathOrUrl);
    void removeAttachments(QList<int> rows);
    void AttachSelectedHotTips();

    // --- addressing and the append commands
    // The address of the user `operId` appended to `edit` (after ";" when not
    // empty); a user without an address is told so and `edit` stays.
    void appendRecipient(QString &edit, const QString &operId);
    QString inquiryInfoHtml() const;
    QString inquiryNotesHtml() const;
    QString knownIssueInfo() const { return m_knownIssueInfo; }

    // --- sending
    // The Send button: true when the window closes (something was sent).
    bool Send();
    bool SendComposedMessage(const QString &toText, const QString &ccText, const QString &bccText);
    bool SendToNotifyRecipients();
    // Merges the template and sends it, unlinked; the outbox file written
    // (empty: no template of that id, or nothing went out).
    QString SendTemplate(int templateId, const QString &toText, const QString &subjectText);
    // Files written by the last SendComposedMessage (outbox message, link copy).
    const QStringList &writtenFiles() const { return m_written; }

private:
    MergeContext mergeContext() const;
    void FillSendAsAccounts();
    QString setting(const QString &group, const QString &key) const;
    QDateTime now() const;
    QString tempFolder() const;
    std::optional<DocumentChoice> readDocument(PickerKind kind, int id) const;
    int defaultId(PickerKind kind) const;
    void loadBody(const QString &html);
    QString globalSettingsData(const QString &key) const;
    Result<bool> sendOne(const QString &toText, const QString &ccText, const QString &bccText);
    void postSignatureDone();

    ComposerServices m_services;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    std::function<void(const std::shared_ptr<data::ILINKS> &)> m_linkNotify;
    std::vector<std::shared_ptr<data::IInterface>> m_notifyRecipients;
    bool m_notification = false;
    bool m_knownIssueButton = true;
    QString m_contactId;
    bool m_newMessage = false;
    bool m_resumed = false;
    QString m_initialBody;
    bool m_plainTextBody = false;
    QString m_knownIssueInfo;
    InquiryWindowValues m_window;
    bool m_windowValuesSet = false;
    QStringList m_keywords;
    QStringList m_sendAs;
    int m_sendAsIndex = -1;
    std::unique_ptr<QTextDocument> m_document;
    DocumentChoice m_template, m_signature;
    bool m_signaturePending = false;
    bool m_startTemplate = false;
    QList<AttachmentRow> m_attachments;
    QStringList m_tempDocuments;
    QStringList m_written;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kv::mail
