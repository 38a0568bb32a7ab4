/*
 * Holds the state of one message being written and turns it into files or a MAPI send. prepare
 * fills the document from a given body or from a template and signature; the pick methods change
 * it later, and InsertSignature marks blocks so that an old signature can be found and replaced.
 * Send reaches sendOne once or, for a notification, for each suitable recipient record, with the
 * inquiry and contact switched between rounds. sendOne checks, builds and hands over the message,
 * then completes a link record. Temporary files are kept until the destructor removes them.
 */
#include "emailcomposer.h"

#include "addresslist.h"
#include "returnaddress.h"

#include <backend/emailpostoffice.h>
#include <backend/emailsystem.h>
#include <client/hottips/taggedmail.h>
#include <client/reports/reportsinternal.h>
#include <data/hottips/hottip.h>
#include <db/connection.h>
#include <framework/framework.h>
#include <mime/mimebuilder.h>
#include <prompter/prompter.h>
#include <settings/globalsettingstable.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace kv::mail {

namespace {

// Both marks are stored in block formats and not as positions, so they move with their text as the
// user edits. They lie above QTextFormat::UserProperty, the range Qt leaves to applications.
constexpr int kSignatureBlock = QTextFormat::UserProperty + 551;
constexpr int kReplyBlock = QTextFormat::UserProperty + 552;

bool jsonTrue(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1") || s == QLatin1String("-1");
}

// Answers an empty text for a null record, one without IMetaData or one without the field, so
// callers need no test of their own.
QString fieldText(const std::shared_ptr<data::IInterface> &record, const QString &name)
{
    auto meta = std::dynamic_pointer_cast<data::IMetaData>(record);
    if (!meta || meta->IndexOfField(name) < 0)
        return {};
    return meta->FieldByName(name).AsString();
}

// Decides in AddAttachmentItem between a shortcut file and a plain file. The test is on the start
// of the text and ignores case.
bool isUrl(const QString &pathOrUrl)
{
    const QString u = pathOrUrl.toUpper();
    for (const char *p : {"HTTP://", "HTTPS://", "FTP://", "FTPS://", "NEWS://", "MAIL:"})
        if (u.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// A name from outside (a hot tip's title) as a file name in a folder of ours.
QString safeFileName(QString name)
{
    // Backslashes become slashes first so that folder parts of either style are dropped:
    // "a\b\c?.txt" is cut to "c?.txt" and leaves as "c_.txt".
    name = QFileInfo(name.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    QString out;
    for (const QChar c : name)
        out += (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QLatin1Char('_') : c;
    out = out.trimmed();
    // An empty name would point at the folder itself, and the dot names at it or its parent, so
    // all three get a fixed name.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("Attachment");
    return out;
}

Result<void> writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile puts the content in place at commit, so a failed write leaves an earlier file of
    // that name as it was. Unlike writeExclusive, a successful one replaces it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Error{QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), ErrorKind::Io};
    return {};
}

} // namespace

// Rows become groups by comparing each one with the last group only, which works because the query
// sorts by group; unsorted rows A, B, A would give three groups. Sorted rows A, A, B give two,
// with two and one documents. The values are read by position, so the column order of both queries
// must stay the same.
Result<QList<PickerGroup>> readPickerTree(db::Connection &connection, PickerKind kind)
{
    const QString sql = kind == PickerKind::Templates
                            ? QStringLiteral("select templatedata, id, templategroup, templatename FROM emailtemplates ORDER BY TemplateGroup")
                            : QStringLiteral("select templatedata, id, templategroup, templatename FROM emailSignatures ORDER BY TemplateGroup");
    auto rs = connection.query(sql);
    if (!rs)
        return rs.failure();
    QList<PickerGroup> groups;
    for (auto &r = **rs; !r.eof(); r.next()) {
        const QString group = r.value(2).toString();
        if (groups.isEmpty() || groups.last().group != group)
            groups.append({group, {}});
        groups.last().documents.append({r.value(1).toInt(), r.value(3).toString(), r.value(0).toString()});
    }
    return groups;
}

EmailComposer::EmailComposer(ComposerServices services) : m_services(std::move(services)), m_document(std::make_unique<QTextDocument>())
{
    // Other methods use the connection and the prompter without testing them, so construction ends
    // here when either is absent.
    if (!m_services.connection || !m_services.prompter)
        throw kv::Exception(QStringLiteral("The e-mail composer needs a database connection and a prompter."));
    m_keywords = readMergeKeywords(*m_services.connection);
    FillSendAsAccounts();
}

// The files stay until now because attachments refer to them by path and a message can be sent
// again after a failure.
EmailComposer::~EmailComposer()
{
    for (const QString &path : m_tempDocuments)
        QFile::remove(path);
}

QString EmailComposer::setting(const QString &group, const QString &key) const
{
    // Without a settings hook a key reads as empty, the same as a setting that was left blank.
    return m_services.setting ? m_services.setting(group, key) : QString();
}

QDateTime EmailComposer::now() const { return m_services.clock ? m_services.clock() : QDateTime::currentDateTime(); }

// Creates the folder when needed and ends it with a slash, so callers can append a bare file name.
QString EmailComposer::tempFolder() const
{
    QString folder = m_services.tempFolder.trimmed().isEmpty() ? QDir::tempPath() : m_services.tempFolder.trimmed();
    QDir().mkpath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The global setting lists the accounts and the user's own object decides which of them are
// offered. An account needs a truthy "allow" in the user's object; one that is not mentioned there
// is left out.
void EmailComposer::FillSendAsAccounts()
{
    const QString global = setting(QStringLiteral("POSTOFFICE"), QStringLiteral("SmtpAccounts"));
    if (global.trimmed().isEmpty())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(global.toUtf8());
    QJsonArray accounts;
    // The setting may be an array of accounts or an object keyed by address. For an object, the
    // key "a_b" supplies the address "a.b" when the account does not name one itself.
    if (doc.isArray()) {
        accounts = doc.array();
    } else {
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            QJsonObject account = it.value().toObject();
            if (!account.contains(QLatin1String("ManagedEmailAddress")))
                account.insert(QStringLiteral("ManagedEmailAddress"), QString(it.key()).replace(QLatin1Char('_'), QLatin1Char('.')));
            accounts.append(account);
        }
    }
    for (const QJsonValue &v : accounts) {
        const QString address = v.toObject().value(QLatin1String("ManagedEmailAddress")).toString().trimmed();
        if (address.isEmpty())
            continue;
        // The user's object is keyed with underscores for dots, so the address "a.b" is looked up
        // as "a_b".
        const QJsonObject flags = m_services.userSmtpAccounts.value(QString(address).replace(QLatin1Char('.'), QLatin1Char('_'))).toObject();
        if (!jsonTrue(flags.value(QLatin1String("allow"))))
            continue;
        m_sendAs << address;
        // The index points at the entry just appended, so it must be set after the append; with
        // several defaults the last one wins.
        if (jsonTrue(flags.value(QLatin1String("default"))))
            m_sendAsIndex = int(m_sendAs.size()) - 1;
    }
}

// A choice makes sense only between at least two allowed accounts. The setting must read "true" in
// some case; "1" does not count here as it does in jsonTrue.
bool EmailComposer::sendAsVisible() const
{
    const bool multiple = setting(QStringLiteral("POSTOFFICE"), QStringLiteral("MultipleSmtp")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return multiple && m_sendAs.size() > 1;
}

void EmailComposer::SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry)
{
    m_inquiry = std::move(inquiry);
    // Once the window has supplied its own values they win over the record's. Otherwise a new
    // inquiry refreshes them and a null one blanks them.
    if (!m_windowValuesSet)
        m_window = m_inquiry ? windowValuesFromRecord(*m_inquiry, m_services.priorityText) : InquiryWindowValues();
}

// Switches Send to one message per record. The first record alone decides about the known-issue
// button: it is off when that record comes from CONTACTS.
void EmailComposer::SetNotifyRecipients(std::vector<std::shared_ptr<data::IInterface>> records)
{
    m_notifyRecipients = std::move(records);
    m_notification = true;
    if (!m_notifyRecipients.empty()) {
        auto meta = std::dynamic_pointer_cast<data::IMetaData>(m_notifyRecipients.front());
        m_knownIssueButton = !(meta && meta->TableName().compare(QLatin1String("CONTACTS"), Qt::CaseInsensitive) == 0);
    }
}

void EmailComposer::SetInitialBody(const QString &text, bool plainText)
{
    m_initialBody = text;
    m_plainTextBody = plainText;
}

QString EmailComposer::bodyHtml() const { return htmlWithImageAttributes(*m_document); }

// The picture is placed from a downloaded copy, which must outlive this call, so it joins the
// files removed by the destructor.
Result<void> EmailComposer::insertImageLink(authoring::PictureFetcher &fetcher, const ImageLink &link, QTextCursor &cursor)
{
    ImageLink complete = link;
    complete.address = completeImageAddress(link.address);
    auto file = downloadImageLink(fetcher, complete.address, tempFolder());
    if (!file)
        return file.failure();
    // The namespace is spelled out because the member of the same name would hide the free
    // function.
    if (auto placed = kv::mail::insertImageLink(cursor, *file, complete); !placed)
        return placed;
    m_tempDocuments << *file;
    return {};
}

Result<report::PageModel> EmailComposer::printReport() const
{
    return outboundMessageReport({m_services.user.opName, to, cc, bcc, subject}, *m_document, now());
}
QString EmailComposer::bodyText() const { return m_document->toPlainText(); }

// The context carries a bare connection pointer, so it must not be kept longer than the composer
// that made it.
MergeContext EmailComposer::mergeContext() const
{
    MergeContext c;
    c.inquiry = m_inquiry;
    c.window = m_window;
    c.connection = m_services.connection.get();
    c.prompter = m_services.prompter;
    c.now = now();
    return c;
}

// Chooses the starting content once the setters have run. A resumed message keeps its document and
// gains just the tagged hot tips. Otherwise a given body wins, then a new message from the
// template, then a merge for an inquiry.
void EmailComposer::prepare()
{
    if (m_resumed) {
        AttachSelectedHotTips();
        return;
    }
    linkedEnabled = m_services.user.mayAddLink;
    if (m_inquiry && !m_notification)
        linkedVisible = true;
    if (!m_contactId.isEmpty()) {
        linkedVisible = true;
        linkedCaption = QStringLiteral("Link to Contact");
    }
    // A given body, such as a quoted message, starts without the default documents. A start
    // template chosen beforehand is kept, while the default signature is still loaded.
    if (m_initialBody.isEmpty()) {
        LoadDefaultSignature();
        if (!m_startTemplate)
            LoadDefaultTemplate();
    }
    if (!m_initialBody.isEmpty()) {
        m_document->clear();
        if (m_plainTextBody)
            m_document->setPlainText(m_initialBody);
        else
            m_document->setHtml(m_initialBody);
        // Marks the first line that has text as the start of the given body, so that a signature
        // picked later can be placed relative to it.
        for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next()) {
            if (!b.text().trimmed().isEmpty()) {
                QTextCursor c(b);
                QTextBlockFormat f = b.blockFormat();
                f.setProperty(kReplyBlock, true);
                c.setBlockFormat(f);
                break;
            }
        }
    } else if (m_newMessage) {
        // The order matters: without an inquiry this first call writes the dates into the
        // template's own HTML, and MergeTemplate then builds the final body from that HTML.
        LoadTemplateAndSignature();
        MergeTemplate();
    } else if (m_inquiry) {
        MergeTemplate();
    }
}

// A failed query and an unknown id look the same to callers: both give no document.
std::optional<DocumentChoice> EmailComposer::readDocument(PickerKind kind, int id) const
{
    const QString sql = kind == PickerKind::Templates
                            ? QStringLiteral("SELECT TemplateName, TemplateGroup, TemplateData FROM EmailTemplates WHERE id = :ID")
                            : QStringLiteral("SELECT TemplateName, TemplateGroup, TemplateData FROM EmailSignatures WHERE id = :ID");
    auto rs = m_services.connection->query(sql, {{QStringLiteral(":ID"), id}});
    if (!rs || (*rs)->isEmpty())
        return std::nullopt;
    return DocumentChoice{id, (*rs)->value(0).toString(), (*rs)->value(2).toString().trimmed()};
}

// A failed read and a missing group both come back as empty text.
QString EmailComposer::globalSettingsData(const QString &key) const
{
    auto data = GlobalSettingsTable(*m_services.connection).groupData(key, GlobalSettingsTable::KeyMatch::IgnoringCase);
    return data && *data ? **data : QString();
}

// The user's own choice comes first. When it is empty or "0", the global default applies, under a
// key that depends on the inquiry: for templates TempDefault with one and GenTDefault without.
// Text that is not a number becomes 0, which the callers treat as none.
int EmailComposer::defaultId(PickerKind kind) const
{
    const bool templates = kind == PickerKind::Templates;
    auto rs = m_services.connection->query(templates ? QStringLiteral("SELECT Default_Template FROM Users WHERE Users_ID = :Users_ID")
                                                     : QStringLiteral("SELECT Default_Signature FROM Users WHERE Users_ID = :Users_ID"),
                                           {{QStringLiteral(":Users_ID"), m_services.user.usersId}});
    QString id;
    if (rs && !(*rs)->isEmpty())
        id = (*rs)->value(0).toString().trimmed();
    if (id.isEmpty() || id == QLatin1String("0")) {
        const QString key = templates ? (m_inquiry ? QStringLiteral("TempDefault") : QStringLiteral("GenTDefault"))
                                      : (m_inquiry ? QStringLiteral("SigDefault") : QStringLiteral("GenSDefault"));
        id = globalSettingsData(key).trimmed();
    }
    return id.toInt();
}

void EmailComposer::LoadDefaultSignature()
{
    const int id = defaultId(PickerKind::Signatures);
    // Zero skips the query, and when nothing is found the current signature stays as it is.
    if (auto doc = id > 0 ? readDocument(PickerKind::Signatures, id) : std::nullopt)
        m_signature = *doc;
}

void EmailComposer::LoadDefaultTemplate()
{
    const int id = defaultId(PickerKind::Templates);
    if (auto doc = id > 0 ? readDocument(PickerKind::Templates, id) : std::nullopt)
        m_template = *doc;
}

QString EmailComposer::templateCaption() const
{
    return m_template.id > 0 ? m_template.name : QStringLiteral("No Default Template");
}

QString EmailComposer::signatureCaption() const
{
    return m_signature.id > 0 ? m_signature.name : QStringLiteral("No Default Signature");
}

void EmailComposer::loadBody(const QString &html)
{
    m_document->clear();
    m_document->setHtml(html);
}

// Works only without an inquiry; otherwise MergeTemplate does the merging. The result is stored
// back into the template, so later merges start from text whose dates are already filled in.
void EmailComposer::MergeDates()
{
    if (m_inquiry)
        return;
    m_template.html = kv::mail::MergeDates(m_template.html, m_keywords, now());
    loadBody(m_template.html);
    InsertSignature(m_signature.html, true);
}

void EmailComposer::LoadTemplateAndSignature()
{
    MergeDates();
    loadBody(m_template.html);
    // MergeDates may have placed a signature and raised the flag, but the load above has just
    // wiped that signature. With the flag still up, the next call would return without placing
    // one.
    m_signaturePending = false;
    InsertSignature(m_signature.html, true);
}

// Rebuilds the whole document from the template's HTML, so text typed before this call is lost.
// The flag is lowered because the reload has removed any signature placed earlier in the same
// chain.
void EmailComposer::MergeTemplate()
{
    loadBody(kv::mail::MergeTemplate(m_template.html, mergeContext()));
    m_signaturePending = false;
    InsertSignature(m_signature.html, true);
}

void EmailComposer::postSignatureDone()
{
    // The flag lasts for the chain of calls that placed the signature; the
    // event loop's next turn ends it.
    if (!QCoreApplication::instance())
        return;
    // The timer belongs to the application and can fire after the composer is gone. The weak
    // pointer tells whether the members may still be touched.
    std::weak_ptr<int> alive = m_alive;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (alive.lock())
            m_signaturePending = false;
    });
}

// Removes the old signature, then places the new one and marks its blocks. While the pending flag
// is up the call does nothing, so one chain of calls places one signature; a caller that must
// place another lowers the flag first. With atEnd the signature goes last, otherwise it takes the
// old one's place or a place near the reply mark.
void EmailComposer::InsertSignature(const QString &html, bool atEnd)
{
    if (m_signaturePending)
        return;
    QTextDocument &doc = *m_document;
    // Drop the previous signature and (at the end) the reply mark.
    int replyIndex = -1;
    int signatureAt = -1;
    // Walking from the end means that a removal does not shift the blocks still to be visited. The
    // previous block is fetched first because the current one may be deleted below.
    for (QTextBlock b = doc.lastBlock(); b.isValid();) {
        QTextBlock prev = b.previous();
        if (b.blockFormat().property(kReplyBlock).toBool()) {
            if (atEnd) {
                QTextCursor c(b);
                QTextBlockFormat f = b.blockFormat();
                f.clearProperty(kReplyBlock);
                c.setBlockFormat(f);
            } else {
                replyIndex = b.blockNumber();
            }
        }
        if (b.blockFormat().property(kSignatureBlock).toBool()) {
            // Overwritten on the way up, so it ends as the position of the topmost signature
            // block.
            signatureAt = b.position();
            QTextCursor c(b);
            c.select(QTextCursor::BlockUnderCursor);
            // In later blocks the selection takes in the separator before the block. The first
            // block has none, so the separator after it is selected instead; otherwise an empty
            // line would stay at the top.
            if (b.blockNumber() == 0) {
                c.movePosition(QTextCursor::StartOfBlock);
                c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                if (b.next().isValid())
                    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            }
            c.removeSelectedText();
            // The block now at this position may still carry the mark, for instance when the first
            // block was merged with the next. Without clearing it, a later replacement would
            // delete the user's text. The qMin keeps the position inside the shortened document.
            QTextCursor clean(doc.findBlock(qMin(signatureAt, doc.characterCount() - 1)));
            QTextBlockFormat f = clean.blockFormat();
            f.clearProperty(kSignatureBlock);
            clean.setBlockFormat(f);
        }
        b = prev;
    }
    // An empty signature means removal only, and the old one is already gone. The flag is raised
    // all the same, as after an insertion.
    if (html.trimmed().isEmpty()) {
        m_signaturePending = true;
        postSignatureDone();
        return;
    }
    QTextCursor c(&doc);
    // Three cases: the end of the document for a merge or when there is neither an old signature
    // nor a given body, the old signature's place for a replacement, and otherwise a place found
    // from the reply mark.
    if (atEnd || (signatureAt < 0 && m_initialBody.isEmpty())) {
        c.movePosition(QTextCursor::End);
        c.insertBlock();
    } else if (signatureAt >= 0) {
        c.setPosition(qMin(signatureAt, doc.characterCount() - 1));
        c.insertBlock();
    } else {
        // Four blocks above the mark: a mark in block 6 gives block 2, and the signature follows
        // it, while a mark in block 3 gives -1 and sends it to the top. Without a mark it follows
        // the last block. The index is still valid because this branch is reached only when no
        // signature was removed.
        const int index = replyIndex >= 0 ? replyIndex - 4 : doc.blockCount() - 1;
        if (index < 0) {
            // Near the top, above the quoted text.
            c.movePosition(QTextCursor::Start);
            c.insertBlock();
            // The new block pushes the old text down; going back to the start puts the signature
            // into the empty line above it.
            c.movePosition(QTextCursor::Start);
        } else {
            c = QTextCursor(doc.findBlockByNumber(index));
            c.movePosition(QTextCursor::EndOfBlock);
            c.insertBlock();
        }
    }
    // The block numbers before and after the insertion enclose the signature. Each block in
    // between gets the mark, so a signature of several lines is later removed whole.
    const int first = c.blockNumber();
    c.insertHtml(html);
    const int last = c.blockNumber();
    for (int n = first; n <= last; ++n) {
        QTextCursor m(doc.findBlockByNumber(n));
        QTextBlockFormat f = m.blockFormat();
        f.setProperty(kSignatureBlock, true);
        m.setBlockFormat(f);
    }
    m_signaturePending = true;
    postSignatureDone();
}

// The body is rebuilt from the chosen template in both cases: with an inquiry its fields are
// merged in, without one just the dates.
void EmailComposer::pickTemplate(const DocumentChoice &choice)
{
    m_template = choice;
    m_template.html = m_template.html.trimmed();
    if (m_inquiry) {
        MergeTemplate();
    } else {
        m_document->clear();
        MergeDates();
    }
}

void EmailComposer::pickSignature(const DocumentChoice &choice)
{
    m_signature = choice;
    m_signature.html = m_signature.html.trimmed();
    // The pick may come before the event loop has lowered the flag, and the new signature would
    // then be ignored.
    m_signaturePending = false;
    InsertSignature(m_signature.html, false);
}

// Stores the current template's id for defaultId to read later. An id of 0 reads back there as no
// choice of the user's own, which brings in the global default.
bool EmailComposer::makeDefaultTemplate()
{
    auto done = m_services.connection->execute(QStringLiteral("update users set DEFAULT_TEMPLATE = :ID where users_id = :users_id"),
                                               {{QStringLiteral(":ID"), m_template.id}, {QStringLiteral(":users_id"), m_services.user.usersId}});
    if (!done)
        m_services.prompter->error(QStringLiteral("Error"), QStringLiteral("Error trying to set default template in USERS table!\r\n") + done.error());
    return done.ok();
}

bool EmailComposer::makeDefaultSignature()
{
    auto done = m_services.connection->execute(QStringLiteral("update users set DEFAULT_SIGNATURE = :ID where users_id = :users_id"),
                                               {{QStringLiteral(":ID"), m_signature.id}, {QStringLiteral(":users_id"), m_services.user.usersId}});
    if (!done)
        m_services.prompter->error(QStringLiteral("Error"), QStringLiteral("Error trying to set default Signature in USERS table!\r\n") + done.error());
    return done.ok();
}

// An address becomes a small shortcut file in the temporary folder, since a message can carry only
// files; a plain path is attached as given. Throws when the shortcut cannot be written, before the
// list has changed.
AttachmentRow EmailComposer::AddAttachmentItem(const QString &name, const QString &pathOrUrl)
{
    AttachmentRow row;
    if (isUrl(pathOrUrl)) {
        const QString file = tempFolder() + safeFileName(name.isEmpty() ? QStringLiteral("Link") : name) + QStringLiteral(".url");
        const QByteArray ini = "[InternetShortcut]\r\nUrl=" + pathOrUrl.toUtf8() + "\r\n";
        if (auto written = writeWhole(file, ini); !written)
            throw kv::Exception(written.error());
        m_tempDocuments << file;
        row.caption = QFileInfo(file).fileName();
        row.path = file;
        row.shortcut = true;
    } else {
        // Slashes are unified for the caption only, so "C:\a\b.txt" shows as "b.txt" while the
        // stored path keeps its form.
        row.caption = QFileInfo(QString(pathOrUrl).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        row.path = pathOrUrl;
    }
    m_attachments.append(row);
    return row;
}

void EmailComposer::removeAttachments(QList<int> rows)
{
    // Removing from the highest row down keeps the remaining numbers valid. Duplicates go too, or
    // the rows 1 and 1 would also remove the row that moved up into place 1. std::unique drops
    // neighbours only, so the sort must come first.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows)
        if (r >= 0 && r < m_attachments.size())
            m_attachments.removeAt(r);
}

// Adds the tagged tips' files, texts and links to the attachment list. Does nothing when no tag
// list was supplied.
void EmailComposer::AttachSelectedHotTips()
{
    if (!m_services.taggedTips)
        return;
    const hottips::TaggedMail mail = hottips::collectTaggedMail(*m_services.taggedTips, m_services.serverFolder);
    // A tagged tip's text goes as a PDF (the default), as RTF, or not at all.
    QString kind = setting(QStringLiteral("Options"), QStringLiteral("EmailAttachType")).trimmed();
    if (kind.isEmpty())
        kind = QStringLiteral("PDF");
    for (const hottips::TaggedMailPart &part : mail.parts) {
        // A part without a path has no file yet, only a stored tip, so its text is first written
        // to the temporary folder in the chosen form. Settings other than PDF and RTF leave the
        // text out.
        if (part.path.isEmpty()) {
            const QString base = tempFolder() + QFileInfo(safeFileName(part.fileName)).completeBaseName();
            QString file;
            if (kind.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0) {
                // The built-in Hot Tip printout of the stored tip.
                file = base + QStringLiteral(".pdf");
                client::reports::TdmReportsInternal reports(m_services.connection);
                if (auto written = reports.ExportHotTipPdf(int(part.hotTipsId), file); !written)
                    throw kv::Exception(written.error());
            } else if (kind.compare(QLatin1String("RTF"), Qt::CaseInsensitive) == 0) {
                file = base + QStringLiteral(".rtf");
                if (auto written = writeWhole(file, part.body); !written)
                    throw kv::Exception(written.error());
            } else {
                continue;
            }
            m_tempDocuments << file;
            AddAttachmentItem(QString(), file);
        } else {
            AddAttachmentItem(QString(), part.path);
        }
    }
    for (const QString &link : mail.links) {
        const qsizetype colon = link.indexOf(QLatin1String(": "));
        AddAttachmentItem(colon > 0 ? link.left(colon) : link, colon > 0 ? link.mid(colon + 2) : link);
    }
    // Done last, so an exception above leaves the tags in place.
    m_services.taggedTips->clearTags();
}

// An unknown operator or a failed query leaves the edit unchanged; a known one without an address
// is reported to the user. Otherwise "a" and a new address "b" become "a;b".
void EmailComposer::appendRecipient(QString &edit, const QString &operId)
{
    auto rs = m_services.connection->query(QStringLiteral("SELECT OPNAME, OPEMAIL FROM USERS WHERE OPERID = :OPERID"),
                                           {{QStringLiteral(":OPERID"), operId}});
    if (!rs || (*rs)->isEmpty())
        return;
    const QString address = (*rs)->value(1).toString().trimmed();
    if (address.isEmpty()) {
        m_services.prompter->information(QStringLiteral("Information"),
                                         QStringLiteral("No email address defined for ") + (*rs)->value(0).toString());
        return;
    }
    edit = edit.isEmpty() ? address : edit + QLatin1Char(';') + address;
}

QString EmailComposer::inquiryInfoHtml() const
{
    if (!m_inquiry)
        return {};
    auto meta = std::dynamic_pointer_cast<data::IMetaData>(m_inquiry);
    // Record and window texts are escaped before they go into the HTML, so a "<" in a description
    // shows as typed and is not read as a tag.
    auto col = [&](const char *name) { return meta ? meta->FieldByName(QLatin1String(name)).AsString().toHtmlEscaped() : QString(); };
    QStringList lines;
    lines << QStringLiteral("<br>") << QStringLiteral("<b>Inquiry Information</b><br>")
          << QStringLiteral("Category : ") + m_window.category.toHtmlEscaped() + QStringLiteral("<br>")
          << QStringLiteral("Product : ") + m_window.product.toHtmlEscaped() + QStringLiteral("<br>")
          << QStringLiteral("Status : ") + m_window.status.toHtmlEscaped() + QStringLiteral("<br>")
          << QStringLiteral("Priority : ") + m_window.priority.toHtmlEscaped() + QStringLiteral("<br>")
          << QStringLiteral("Operator : ") + col("NOPER") + QStringLiteral("<br>")
          << QStringLiteral("Started : ") + col("SDATE") + QStringLiteral("<br>") << QStringLiteral("<br>")
          << QStringLiteral("re: ") + m_window.description.toHtmlEscaped() + QStringLiteral("<br>") << QStringLiteral("<br>");
    return lines.join(QLatin1Char('\n'));
}

QString EmailComposer::inquiryNotesHtml() const
{
    QString html = QStringLiteral("<strong>Original Problem Notes</strong>\n");
    for (const QString &line : m_window.originalNotes)
        html += line.toHtmlEscaped() + QStringLiteral("<br>\n");
    html += QStringLiteral("<br>\n<strong>Resolution Notes</strong>\n");
    for (const QString &line : m_window.resolutionNotes)
        html += line.toHtmlEscaped() + QStringLiteral("<br>\n");
    return html + QStringLiteral("<br>");
}

bool EmailComposer::Send()
{
    if (m_notification)
        return SendToNotifyRecipients();
    return SendComposedMessage(to, cc, bcc);
}

// Separates failure from refusal: an error from sendOne is shown here, while a plain false means
// that the user declined or has already been told why.
bool EmailComposer::SendComposedMessage(const QString &toText, const QString &ccText, const QString &bccText)
{
    auto sent = sendOne(toText, ccText, bccText);
    if (!sent) {
        m_services.prompter->error(QStringLiteral("Error"), sent.error());
        return false;
    }
    return *sent;
}

// Runs the checks that can stop a send before it writes any file: attachments, recipients, link
// settings and the MIME build. True means the send ran through, false that it was stopped with the
// user's knowledge, and an error that a step failed.
Result<bool> EmailComposer::sendOne(const QString &toText, const QString &ccText, const QString &bccText)
{
    // Starts a fresh list, so SendTemplate finds only the paths of this send.
    m_written.clear();
    // Send passes these very members as arguments. FixupEmailCommas works on a copy, so the text
    // is still whole when it is assigned back.
    to = FixupEmailCommas(toText);
    cc = FixupEmailCommas(ccText);
    bcc = FixupEmailCommas(bccText);
    // Attachment check.
    bool send = true;
    // After a removal the next row moves into place i, so the index stays. Yes drops the row and
    // goes on; No gives up the send but still checks the other rows; any other answer stops at
    // once.
    for (int i = 0; i < m_attachments.size();) {
        if (QFileInfo::exists(m_attachments.at(i).path)) {
            ++i;
            continue;
        }
        const auto answer = m_services.prompter->message(
            prompt::Kind::Confirmation, QStringLiteral("Confirm"),
            QStringLiteral("File '%1' does not exist, remove from the attachment list?").arg(m_attachments.at(i).path),
            prompt::Buttons::YesNoCancel);
        if (answer == prompt::Answer::Yes) {
            m_attachments.removeAt(i);
            continue;
        }
        send = false;
        if (answer != prompt::Answer::No)
            break;
        ++i;
    }
    if (!send)
        return false;
    const QStringList toList = splitAddressList(to), ccList = splitAddressList(cc), bccList = splitAddressList(bcc);
    // A notification skips this test because SendToNotifyRecipients has already required an
    // address with an "@".
    if (!m_notification && toList.isEmpty() && ccList.isEmpty() && bccList.isEmpty()) {
        m_services.prompter->error(QStringLiteral("Error"), QStringLiteral("There must be at least one name in the To, CC, or BCC box."));
        return false;
    }

    // The sender.
    SenderChoice sender;
    sender.mode = returnAddressMode(globalSettingsData(QStringLiteral("Email")));
    sender.managedAddress = settingItem(globalSettingsData(QStringLiteral("PostOffice")), QStringLiteral("ManagedEmailAddress"));
    sender.multipleSmtp = setting(QStringLiteral("POSTOFFICE"), QStringLiteral("MultipleSmtp")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    // An index outside the list gives an empty address instead of failing.
    sender.sendAs = m_sendAs.value(m_sendAsIndex);
    sender.userEmail = m_services.user.opEmail;
    sender.emailIdentity = m_services.user.emailIdentity;
    // The department's address is looked up only in the mode that needs it; when the query finds
    // nothing it stays empty.
    if (sender.mode == QLatin1String("DEPT")) {
        auto rs = m_services.connection->query(QStringLiteral("SELECT DeptEmail FROM Depts WHERE Depts_id = :id"),
                                               {{QStringLiteral(":id"), m_services.user.deptsId}});
        if (rs && !(*rs)->isEmpty())
            sender.deptEmail = (*rs)->value(0).toString();
    }
    const QString from = composedFrom(sender);

    mime::MessageDraft draft;
    // When the composed sender does not parse, the user's identity becomes the display name and
    // the address stays empty.
    draft.from = mime::parseAddressList(from).value(0, mime::MailAddress{sender.emailIdentity, {}});
    draft.replyTo = {draft.from};
    auto addresses = [](const QStringList &list) {
        QList<mime::MailAddress> out;
        for (const QString &a : list)
            out.append(mime::parseAddressList(a).value(0, mime::MailAddress{{}, a}));
        return out;
    };
    draft.to = addresses(toList);
    draft.cc = addresses(ccList);
    draft.subject = m_notification ? notifySubject : subject;
    draft.date = now();
    // The body goes out twice, as plain text and as HTML, so a mail reader can show whichever form
    // it supports.
    draft.plainText = bodyText();
    draft.htmlText = bodyHtml();
    draft.extraHeaders.append({QStringLiteral("X-Mailer"), (QStringLiteral("Quenlix Kelvaro ") + m_services.programVersion).trimmed()});
    for (const AttachmentRow &row : m_attachments) {
        QFile file(row.path);
        if (!file.open(QIODevice::ReadOnly))
            return Error{QStringLiteral("Cannot read the attachment %1: %2").arg(row.path, file.errorString()), ErrorKind::Io};
        draft.attachments.append(mime::MailAttachment{QFileInfo(row.path).fileName(), {}, file.readAll(), {}});
    }
    if (m_services.taggedTips)
        m_services.taggedTips->clear();

    // The link record, filled now and stored once the files are in place.
    std::shared_ptr<data::ILINKS> inquiryLink;
    std::shared_ptr<data::ICONLINKS> contactLink;
    QString linkCopyName;
    QString linksFolder;
    const QString method = setting(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD")).trimmed();
    const bool postOffice = method.compare(QLatin1String("POSTOFFICE"), Qt::CaseInsensitive) == 0;
    // The record is prepared before anything is sent, so a missing link kind or links folder stops
    // the send and does not leave a sent message without its link. With both an inquiry and a
    // contact id, the inquiry wins.
    if (linkedChecked && (m_inquiry || !m_contactId.isEmpty())) {
        const bool withFiles = !m_attachments.isEmpty();
        const int token = method == QLatin1String("POSTOFFICE") ? (withFiles ? 5 : 4) : (withFiles ? 7 : 6);
        const int launchId = m_services.linkLaunchId ? m_services.linkLaunchId(token) : 0;
        // Without the lookup hook the id is 0, which also ends the send here.
        if (launchId <= 0)
            return Error{QStringLiteral("No link kind with the token %1 is defined.").arg(token), ErrorKind::NotConfigured};
        linksFolder = m_services.linksFolder;
        if (linksFolder.trimmed().isEmpty())
            return Error{QStringLiteral("Unable to determine the links directory.\r\nRun the configuration application and verify that it "
                                        "contains a valid path for links."),
                         ErrorKind::NotConfigured};
        if (!linksFolder.endsWith(QLatin1Char('/')))
            linksFolder += QLatin1Char('/');
        QStringList paths;
        for (const AttachmentRow &row : m_attachments)
            paths << row.path;
        if (m_inquiry) {
            inquiryLink = m_services.newLink(m_inquiry->INQUIRY_ID().AsInteger(), m_inquiry->ConID().AsString());
            inquiryLink->LINKS_DESCRIPTION().SetAsString(m_notification ? QStringLiteral("[KI-NOTIFY] ") + notifySubject : subject);
            inquiryLink->LINKLAUNCH_ID().SetAsInteger(launchId);
            inquiryLink->ATTACHMENT().SetAsString(paths.join(QStringLiteral("\r\n")));
        } else {
            // The hook, when set, replaces the data layer's own factory; the cast below covers
            // both a null result and a record of another type.
            auto record = m_services.newObject ? m_services.newObject(QStringLiteral("CONLINKS")) : data::NewObject(QStringLiteral("CONLINKS"));
            contactLink = std::dynamic_pointer_cast<data::ICONLINKS>(record);
            if (!contactLink)
                return Error{QStringLiteral("Unable to make a contact link record."), ErrorKind::Failed};
            contactLink->CONTACTS_ID().SetAsString(m_contactId);
            contactLink->LINKDATE().SetAsDateTime(data::toTDateTime(now()));
            contactLink->LINKUSER().SetAsString(m_services.user.operId);
            contactLink->LINKS_DESCRIPTION().SetAsString(m_notification ? QStringLiteral("[MASS-EMAIL] ") + notifySubject : subject);
            contactLink->LINKLAUNCH_ID().SetAsInteger(launchId);
        }
    }

    auto built = mime::buildMessage(draft);
    if (!built)
        return built.failure();
    const QByteArray bytes = built->toBytes(mime::LineEnding::CrLf);
    QByteArray bccBytes;
    // The draft was given no blind copies, so the other recipients cannot see them; they travel
    // beside the message as CRLF-ended lines.
    for (const QString &a : bccList)
        bccBytes += a.toUtf8() + "\r\n";

    if (postOffice) {
        QString folder = m_services.outFolder;
        // The outbox must already exist. It is not created here, in contrast to the links folder
        // further down.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return Error{QStringLiteral("Unable to locate the \"%1\" Quenlix Kelvaro Post Office Outbox").arg(folder), ErrorKind::NotConfigured};
        auto written = writeNewMessage(folder, bytes, bccBytes, now());
        if (!written)
            return written.failure();
        m_written << *written;
    } else if (method.compare(QLatin1String("MAPI"), Qt::CaseInsensitive) == 0 && m_services.mapiSystem) {
        auto system = m_services.mapiSystem();
        auto message = system ? system->CreateMessage() : nullptr;
        if (message) {
            // The interface takes each list as one text split at semicolons, so the parts are
            // joined again. The body goes over as plain text, without the HTML form.
            message->SetTo(toList.join(QLatin1Char(';')));
            message->SetCC(ccList.join(QLatin1Char(';')));
            message->SetBCC(bccList.join(QLatin1Char(';')));
            message->SetSubject(draft.subject);
            message->SetBody(draft.plainText);
            for (const AttachmentRow &row : m_attachments)
                message->AddAttachment(row.path);
            auto sent = message->Send();
            if (!sent)
                return sent.failure();
        }
    }

    // Reached only after the steps above returned no error, so a failed hand-over leaves no link
    // record behind.
    if (inquiryLink || contactLink) {
        if (!QFileInfo(linksFolder).isDir() && !QDir().mkpath(linksFolder))
            return Error{QStringLiteral("Unable to create the links folder %1").arg(linksFolder), ErrorKind::Io};
        // The links folder gets its own copy of the same bytes under a fresh name; the record
        // stores just the file name, without the folder.
        auto copy = writeNewMessage(linksFolder, bytes, bccBytes, now());
        if (!copy)
            return copy.failure();
        m_written << *copy;
        linkCopyName = QFileInfo(*copy).fileName();
        if (inquiryLink) {
            inquiryLink->LINKFILENAME().SetAsString(linkCopyName);
            // A notification has no window waiting for the record, so it is saved at once. For a
            // single message the record is not saved here but passed to the listener, if one is
            // set.
            if (m_notification) {
                if (m_services.saveObject)
                    m_services.saveObject(QStringLiteral("LINKS"), inquiryLink);
                else
                    data::SaveObject(QStringLiteral("LINKS"), inquiryLink);
            } else if (m_linkNotify) {
                m_linkNotify(inquiryLink);
            }
        } else {
            contactLink->LINKFILENAME().SetAsString(linkCopyName);
            if (m_services.saveObject)
                m_services.saveObject(QStringLiteral("CONLINKS"), contactLink);
            else
                data::SaveObject(QStringLiteral("CONLINKS"), contactLink);
        }
    }
    return true;
}

// Sends one message per record by pointing m_inquiry and m_contactId at it and calling the normal
// path. The result is true when at least one message went out. An exception ends the loop: earlier
// messages stay sent and later records are not tried.
bool EmailComposer::SendToNotifyRecipients()
{
    const auto remembered = m_inquiry;
    bool any = false;
    try {
        for (const auto &record : m_notifyRecipients) {
            auto meta = std::dynamic_pointer_cast<data::IMetaData>(record);
            if (!meta)
                throw kv::Exception(QStringLiteral("Item does not support IMetaData"));
            if (meta->TableName().compare(QLatin1String("CONTACTS"), Qt::CaseInsensitive) == 0) {
                const QString address = fieldText(record, QStringLiteral("EMAIL"));
                m_contactId = fieldText(record, QStringLiteral("CONTACTS_ID"));
                linkedChecked = true;
                // sendOne prefers an inquiry over a contact, so it must be empty here for the link
                // to go to the contact.
                m_inquiry.reset();
                // The send stands on the left of the "or" on purpose: with the operands swapped,
                // the first success would keep all later messages from being sent.
                if (address.contains(QLatin1Char('@')))
                    any = SendComposedMessage(address, QString(), QString()) || any;
                continue;
            }
            // A record without this field counts as allowed; only a field that is set skips the
            // recipient.
            if (meta->IndexOfField(QStringLiteral("DONOTEMAIL")) >= 0 && meta->FieldByName(QStringLiteral("DONOTEMAIL")).AsBoolean())
                continue;
            const int id = meta->FieldByName(QStringLiteral("INQUIRY_ID")).AsInteger();
            std::shared_ptr<data::IINQUIRY> inquiry;
            // The inquiry already held is used again, which avoids loading a second object for the
            // same record.
            if (remembered && remembered->INQUIRY_ID().AsInteger() == id) {
                inquiry = remembered;
            } else {
                auto loaded = m_services.loadObject ? m_services.loadObject(QStringLiteral("INQUIRY"), id)
                                                    : data::LoadObject(QStringLiteral("INQUIRY"), id);
                inquiry = std::dynamic_pointer_cast<data::IINQUIRY>(loaded);
            }
            if (!inquiry)
                throw kv::Exception(QStringLiteral("Inquiry does not exist or does not support IInquiry"));
            m_inquiry = inquiry;
            linkedChecked = true;
            const QString address = inquiry->CONEMAIL().AsString().trimmed();
            if (!address.isEmpty() && address.contains(QLatin1Char('@')))
                any = SendComposedMessage(address, QString(), QString()) || any;
            m_inquiry.reset();
        }
    } catch (const std::exception &e) {
        // The composer's own inquiry is put back on this path too, or a later send would work with
        // the last recipient's.
        m_inquiry = remembered;
        m_services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return any;
    }
    m_inquiry = remembered;
    return any;
}

// Sends a stored template without the user's editing and returns the path of the file written. An
// unknown template or a stopped send gives an empty text, and an error is thrown. The cc and bcc
// members are used as they stand.
QString EmailComposer::SendTemplate(int templateId, const QString &toText, const QString &subjectText)
{
    to = toText;
    subject = subjectText;
    const auto doc = readDocument(PickerKind::Templates, templateId);
    if (!doc)
        return {};
    m_template = *doc;
    MergeTemplate();
    // With linking off, no second copy is written, so the first path in the list is the outbox
    // file. A send through MAPI writes no file and gives an empty path.
    linkedChecked = false;
    auto sent = sendOne(to, cc, bcc);
    if (!sent)
        throw kv::Exception(sent.error());
    return *sent ? m_written.value(0) : QString();
}

} // namespace kv::mail
