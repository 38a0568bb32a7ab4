/*
 * Runs the actions offered on a message open in the viewer dialog: reply and forward through the
 * composer, deletion, and handing the message to the inquiry rules as a link record.
 * ViewInboxMessage reads the EMAILINBOX row into m_inbox and calls ViewMessage, which loads the
 * file and blocks in exec(). The button handlers run inside that call, use m_inbox, m_inquiry and
 * m_linkNotify, and close the dialog with accept() when the message is dealt with. Handlers that
 * may move the file clear the viewer first and load the same path again when the action is given
 * up. LinkMessagesToInquiry works from inbox keys and leaves the viewer alone.
 */
#include "emailviewproxy.h"

#include <proxy/messagequote.h>

#include <db/connection.h>
#include <framework/framework.h>
#include <mailview/frmemailview.h>
#include <prompter/prompter.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace kv::mail {

TEmailViewProxy::TEmailViewProxy(ViewProxyServices services, QWidget *owner)
    : m_services(std::move(services))
{
    // Checked before the viewer is built, because the launcher and prompter are dereferenced on
    // the next line and the methods below use the connection without testing it.
    if (!m_services.connection || !m_services.prompter || !m_services.launcher)
        throw kv::Exception(QStringLiteral("The message viewer needs a database connection, a prompter and a launcher."));
    m_viewer = new mailview::TfrmEmailView(*m_services.launcher, *m_services.prompter, owner);
    // The viewer carries its action buttons hidden; the proxy shows and wires them.
    auto button = [this](const QString &caption) {
        // The comparison includes the ampersand, so a viewer button captioned "Reply" would not
        // match "&Reply" and a second button would be made.
        for (QPushButton *b : m_viewer->findChildren<QPushButton *>())
            if (b->text() == caption)
                return b;
        // The viewer is the parent and deletes the button. It is placed in the layout only when
        // the viewer's top layout is a box layout.
        auto *b = new QPushButton(caption, m_viewer.data());
        if (auto *box = qobject_cast<QBoxLayout *>(m_viewer->layout()))
            box->addWidget(b);
        return b;
    };
    btnLink = button(QStringLiteral("&Link to Inquiry"));
    btnFindContact = button(QStringLiteral("&Find Contact"));
    btnReply = button(QStringLiteral("&Reply"));
    btnReplyAll = button(QStringLiteral("Reply &All"));
    btnForward = button(QStringLiteral("F&orward"));
    btnDelete = button(QStringLiteral("&Delete"));
    // This must come before the rights are applied, since showing the forward button later would
    // undo its setVisible(false).
    for (QPushButton *b : {btnLink, btnFindContact, btnReply, btnReplyAll, btnForward, btnDelete})
        b->show();
    const bool composer = m_services.composer != nullptr;
    // A missing right and a missing composer both grey the reply buttons but leave them visible.
    // Forward differs: without the right it disappears, and without a composer it is visible but
    // grey.
    btnReply->setEnabled(m_services.mayReply && composer);
    btnReplyAll->setEnabled(m_services.mayReply && composer);
    btnForward->setVisible(m_services.mayForward);
    btnForward->setEnabled(composer);
    btnDelete->setEnabled(m_services.mayDelete);
    connect(btnLink, &QPushButton::clicked, this, [this] { LinkToInquiry(); });
    connect(btnFindContact, &QPushButton::clicked, this, [this] { NewInquiryFromMessage(); });
    connect(btnReply, &QPushButton::clicked, this, [this] { ReplyTo(ReplyKind::Reply); });
    connect(btnReplyAll, &QPushButton::clicked, this, [this] { ReplyTo(ReplyKind::ReplyAll); });
    connect(btnForward, &QPushButton::clicked, this, [this] { ReplyTo(ReplyKind::Forward); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteMessage(); });
}

// The QPointer reads null once the owner has deleted the viewer, and deleting null does nothing,
// so the dialog is not deleted twice.
TEmailViewProxy::~TEmailViewProxy() { delete m_viewer.data(); }

// Each call builds a new command object from the connection, prompter and folders. The other
// services keep their default values.
EmailQueueCommands TEmailViewProxy::commands() const
{
    QueueCommandServices s;
    s.connection = m_services.connection;
    s.prompter = m_services.prompter;
    s.folders = m_services.folders;
    return EmailQueueCommands(s);
}

bool TEmailViewProxy::ViewMessage(const QString &file, const std::shared_ptr<data::IINQUIRY> &inquiry,
                                  std::function<void(const std::shared_ptr<data::ILINKS> &)> linkNotify)
{
    // Stored before the dialog runs, because ReplyTo reads both from inside exec().
    m_inquiry = inquiry;
    m_linkNotify = std::move(linkNotify);
    if (!m_viewer->loadMessageFile(file))
        return false;
    // Cleared before loading as well as after closing, so that the values of an earlier form
    // cannot stay behind a message whose subject is not a form's.
    if (m_services.clearIForm)
        m_services.clearIForm();
    // Case is ignored but the position counts: "iForm order" is loaded, "RE: IFORM order" is not.
    if (m_services.loadIForm && m_viewer->viewer().subject().toUpper().startsWith(QLatin1String("IFORM")))
        m_services.loadIForm(m_viewer->viewer().bodyText());
    if (m_services.shown)
        m_services.shown(*this);
    // Blocks until the dialog closes. The handlers' accept() calls end it with Accepted, which
    // tells the caller that the message was dealt with.
    const bool ok = m_viewer->exec() == QDialog::Accepted;
    if (m_services.clearIForm)
        m_services.clearIForm();
    // Closes the message before returning, so the caller may move or delete the file.
    m_viewer->viewer().clear();
    m_inquiry.reset();
    m_linkNotify = {};
    return ok;
}

bool TEmailViewProxy::ViewInboxMessage(const QString &file, int inboxId)
{
    // A set m_inbox marks the open message as an inbox one: the two inquiry actions do nothing
    // without it, and DeleteMessage chooses its branch by it.
    m_inbox = inboxRow(inboxId);
    if (!m_inbox)
        throw kv::Exception(QStringLiteral("The message %1 is no longer in the inbox.").arg(inboxId));
    // No inquiry is passed, so a reply written from here is neither linked nor given the tagged
    // hot tips.
    const bool ok = ViewMessage(file);
    m_inbox.reset();
    return ok;
}

// A failed query and a missing row both give nullopt, so callers treat the two alike.
std::optional<TEmailViewProxy::InboxRow> TEmailViewProxy::inboxRow(int id) const
{
    auto rs = m_services.connection->query(
        QStringLiteral("SELECT EMAILFROM, SUBJECT, EMAILMESSAGE, ATTACHMENTS FROM EMAILINBOX WHERE EMAILINBOX_ID = :id"),
        {{QStringLiteral(":id"), id}});
    if (!rs || (*rs)->isEmpty())
        return std::nullopt;
    InboxRow row;
    row.id = id;
    row.from = (*rs)->value(0).toString();
    row.subject = (*rs)->value(1).toString();
    row.message = (*rs)->value(2).toString();
    const QVariant a = (*rs)->value(3);
    // The column may arrive as a boolean or as a number. Any number but 0 counts as having
    // attachments, and null converts to 0, which means none.
    row.attachments = a.typeId() == QMetaType::Bool ? a.toBool() : a.toInt() != 0;
    return row;
}

// The search is on unless the setting says otherwise: a missing row gives true, "off" in any case
// gives false, and another text such as "0" still gives true.
bool TEmailViewProxy::autoSearch() const
{
    auto rs = m_services.connection->query(QStringLiteral("select Data from GlobalSettings where DataKey = :k"),
                                           {{QStringLiteral(":k"), QStringLiteral("AUTOSEARCH")}});
    // A failed query is reported but does not stop the caller, which goes on with the search
    // switched on.
    if (!rs) {
        m_services.prompter->error(QStringLiteral("Error"),
                                   QStringLiteral("Error with AutoSearch switch - Table: GLOBALSETTINGS, Field: POSTOFFICE") + rs.error());
        return true;
    }
    return (*rs)->isEmpty() || (*rs)->value(0).toString().toUpper() != QLatin1String("OFF");
}

// Fills a new link record from the inbox row without saving it; the caller hands it to
// OpenInquiry. The rules are dereferenced here, so callers must have checked that they exist.
std::shared_ptr<data::ILINKS> TEmailViewProxy::linkFor(const std::shared_ptr<data::IINQUIRY> &inquiry, const InboxRow &row, int token)
{
    inquiry::TdmFrameworkEvents &rules = *m_services.rules();
    auto link = rules.NewLink(inquiry->INQUIRY_ID().AsInteger(), inquiry->ConID().AsString());
    link->LINKLAUNCH_ID().SetAsInteger(rules.GetLinkLaunchId(token));
    link->LINKS_DESCRIPTION().SetAsString(row.subject.isEmpty() ? QStringLiteral("(no subject)") : row.subject);
    link->LINKTYPE().SetAsInteger(2);
    // The link starts as viewed when it belongs to the operator at work, and as unviewed when it
    // belongs to someone else.
    link->LINKVIEWED().SetAsBoolean(link->LINKUSER().AsString() == m_services.operId);
    link->LINKFILENAME().SetAsString(row.message);
    return link;
}

void TEmailViewProxy::moveToLinks(const InboxRow &row)
{
    QString links = m_services.linksFolder;
    // The folder gets exactly one closing slash if it had none: "post/links" becomes
    // "post/links/".
    if (!links.endsWith(QLatin1Char('/')))
        links += QLatin1Char('/');
    QDir().mkpath(links);
    auto moved = commands().moveReceived(row.id, row.message, links, false);
    // The prompter shows a general message here, and the exception carries the details to the
    // caller's catch, which shows them. Throwing also keeps the caller from reaching accept() with
    // the file unmoved.
    if (!moved) {
        m_services.prompter->error(QStringLiteral("Error"), QStringLiteral("Email Problem"));
        throw kv::Exception(moved.error());
    }
}

void TEmailViewProxy::NewInquiryFromMessage()
{
    if (!m_inbox || !m_services.rules || !m_services.rules())
        return;
    try {
        inquiry::TdmFrameworkEvents &rules = *m_services.rules();
        const InboxRow row = *m_inbox;
        auto inquiry = rules.ShowNewInquiryDialog(QStringLiteral("Inbound E-Mail Inquiry Search"), senderSearchDomain(row.from), QString(),
                                                  autoSearch(), QString());
        // On cancel the viewer has not been cleared yet, so the message is still on show and needs
        // no reload.
        if (!inquiry)
            return;
        // The store is closed while its files may move.
        const QString path = m_viewer->viewer().path();
        m_viewer->viewer().clear();
        // An id below 1 means that the inquiry is not stored yet. It is saved first, and the id is
        // read again afterwards for the lock.
        if (inquiry->INQUIRY_ID().AsInteger() < 1)
            data::SaveObject(QStringLiteral("INQUIRY"), inquiry);
        auto locked = rules.LockInquiry(inquiry->INQUIRY_ID().AsInteger());
        auto link = linkFor(locked, row, 2);
        // The file is moved only after OpenInquiry returns 1. Any other result falls through to
        // the reload, and the message stays in the inbox.
        if (rules.OpenInquiry(locked, link, false) == 1) {
            moveToLinks(row);
            m_viewer->accept();
            return;
        }
        (void)m_viewer->viewer().load(path);
    } catch (const std::exception &e) {
        m_services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

// Translates the number a user types (InqNo) into the Inquiry_ID that the lock needs. Null means
// that the user has already been told why, so callers just stop; a failed query throws instead.
std::shared_ptr<data::IINQUIRY> TEmailViewProxy::lockedInquiryByNumber(const QString &number)
{
    auto rs = m_services.connection->query(QStringLiteral("SELECT Inquiry_ID FROM Inquiry WHERE InqNo = :InqNo"),
                                           {{QStringLiteral(":InqNo"), number}});
    if (!rs)
        throw kv::Exception(rs.error());
    if ((*rs)->isEmpty()) {
        m_services.prompter->warning(QStringLiteral("Warning"), QStringLiteral("Unable to locate inquiry %1").arg(number));
        return nullptr;
    }
    try {
        return m_services.rules()->LockInquiry((*rs)->value(0).toInt());
    } catch (const std::exception &e) {
        m_services.prompter->error(QStringLiteral("Error"),
                                   QStringLiteral("Unable to open inquiry for linking.\r\n") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void TEmailViewProxy::LinkToInquiry()
{
    if (!m_inbox || !m_services.rules || !m_services.rules() || !m_services.askInquiryNumber)
        return;
    try {
        const InboxRow row = *m_inbox;
        const QString path = m_viewer->viewer().path();
        // Read before clear(), which empties the viewer and its attachment list.
        const bool withAttachments = !m_viewer->viewer().attachments().isEmpty();
        m_viewer->viewer().clear();
        const auto number = m_services.askInquiryNumber(QStringLiteral("Link To Inquiry"), QStringLiteral("Link to inquiry #:"),
                                                        ExtractInquiryNumber(row.subject));
        // A cancelled question, an unknown number and a failed lock all leave the inquiry null and
        // end at the reload below.
        auto inquiry = number ? lockedInquiryByNumber(*number) : nullptr;
        if (inquiry) {
            auto link = linkFor(inquiry, row, withAttachments ? 3 : 2);
            if (m_services.rules()->OpenInquiry(inquiry, link, false) == 1) {
                moveToLinks(row);
                m_viewer->accept();
                return;
            }
        }
        (void)m_viewer->viewer().load(path);
    } catch (const std::exception &e) {
        m_services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

void TEmailViewProxy::LinkMessagesToInquiry(const QString &keys)
{
    if (!m_services.rules || !m_services.rules() || !m_services.askInquiryNumber)
        return;
    QList<int> ids;
    // Empty parts are dropped and blanks trimmed: "12, 15,,18" gives 12, 15 and 18. A part that is
    // not a number gives 0.
    for (const QString &k : keys.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << k.trimmed().toInt();
    if (ids.isEmpty())
        return;
    try {
        // The first message alone supplies the suggested number. If its row is gone, the question
        // opens with an empty field.
        const auto first = inboxRow(ids.first());
        const auto number = m_services.askInquiryNumber(QStringLiteral("Link To Inquiry"), QStringLiteral("Link to inquiry #:"),
                                                        first ? ExtractInquiryNumber(first->subject) : QString());
        if (!number)
            return;
        auto inquiry = lockedInquiryByNumber(*number);
        if (!inquiry)
            return;
        std::vector<std::shared_ptr<data::ILINKS>> links;
        QList<InboxRow> rows;
        bool mixed = false;
        QString domain;
        bool firstRow = true;
        for (int id : ids) {
            const auto row = inboxRow(id);
            // A skipped message takes no part in the domain comparison either, because domain and
            // firstRow stay as they were.
            if (!row) {
                m_services.prompter->warning(QStringLiteral("Warning"),
                                             QStringLiteral("Unable to locate email message to attach to inquiry.  It will be skipped."));
                continue;
            }
            const QString d = senderDomain(row->from);
            // Comparing each row with the one before is enough, since any difference in the list
            // shows up between some pair of neighbours. With a, a, b the third row sets the flag,
            // and nothing resets it.
            if (!firstRow && d.compare(domain, Qt::CaseInsensitive) != 0)
                mixed = true;
            domain = d;
            firstRow = false;
            links.push_back(linkFor(inquiry, *row, row->attachments ? 3 : 2));
            rows << *row;
        }
        if (mixed) {
            const auto answer = m_services.prompter->message(
                prompt::Kind::Warning, QStringLiteral("Warning"),
                QStringLiteral("At least one email message originates from a diffent email domain as another selected message.  Are you "
                               "sure you wish to link all selected messages to the same inquiry?"),
                prompt::Buttons::YesNo);
            // The inquiry was locked before the question, and no inquiry window will open to take
            // it over, so the lock is released here.
            if (answer != prompt::Answer::Yes) {
                m_services.rules()->UnlockInquiry(inquiry);
                return;
            }
        }
        // All links go to the inquiry in one call, and the files move only when it returns 1.
        if (m_services.rules()->OpenInquiry(inquiry, links, false) == 1)
            for (const InboxRow &row : rows)
                moveToLinks(row);
    } catch (const std::exception &e) {
        m_services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

void TEmailViewProxy::ReplyTo(ReplyKind kind)
{
    if (!m_services.composer)
        return;
    try {
        const mailview::EmailViewer &v = m_viewer->viewer();
        ComposeRequest r;
        const QString from = v.fromText();
        // A forward matches neither branch, so its recipients stay empty for the user to fill in.
        if (kind == ReplyKind::Reply) {
            r.to = from;
        } else if (kind == ReplyKind::ReplyAll) {
            const ReplyAddresses a = replyAllAddresses(from, v.toList(), v.ccList(), m_services.managedAddress);
            r.to = a.to;
            r.cc = a.cc;
        }
        r.subject = kind == ReplyKind::Forward ? forwardSubject(v.subject()) : replySubject(v.subject());
        // The quote keeps the kind of the original: HTML is quoted as HTML, anything else as plain
        // text with the request marked accordingly.
        if (v.bodyKind() == mailview::EmailViewer::BodyKind::Html) {
            r.initialBody = quoteHtml(v.bodyHtml(), v.toText(), from, v.subject(), v.sentText());
        } else {
            r.plainTextBody = true;
            r.initialBody = quotePlain(v.bodyText(), v.toText(), from, v.subject(), v.sentText());
        }
        // The request carries file paths, so the attachments inside the message must be written to
        // disk before the composer opens.
        if (kind == ReplyKind::Forward) {
            QString folder = m_services.tempFolder.isEmpty() ? QDir::tempPath() : m_services.tempFolder;
            QDir().mkpath(folder);
            for (int i = 0; i < v.attachments().size(); ++i) {
                const QString path = QDir(folder).filePath(v.attachmentFileName(i));
                // One attachment that cannot be saved stops the whole forward before the composer
                // opens, so no message goes out with a file silently left out.
                if (auto saved = v.saveAttachment(i, path); !saved)
                    throw kv::Exception(saved.error());
                r.attachments << path;
            }
        }
        r.inquiry = m_inquiry;
        r.linkNotify = m_linkNotify;
        // Linking and hot tips depend on an inquiry given to ViewMessage.
        r.attachTaggedHotTips = m_inquiry != nullptr;
        r.linked = m_inquiry != nullptr;
        r.parent = m_viewer.data();
        // A message that was not sent leaves the viewer open on the original.
        if (m_services.composer->Compose(r) == ComposeResult::Sent)
            m_viewer->accept();
    } catch (const std::exception &e) {
        m_services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

void TEmailViewProxy::DeleteMessage()
{
    if (!m_services.prompter->confirm(QStringLiteral("Confirm"), QStringLiteral("Are you sure you wish to delete this message?")))
        return;
    const QString path = m_viewer->viewer().path();
    // Closes the message file so that it can be moved. The path was taken first because it is
    // needed for the move or the reload.
    m_viewer->viewer().clear();
    if (m_inbox) {
        auto moved = commands().moveReceived(m_inbox->id, m_inbox->message, m_services.folders.deleted, true);
        if (!moved) {
            const auto answer = m_services.prompter->message(
                prompt::Kind::Error, QStringLiteral("Error"),
                QStringLiteral("Unable to delete this e-mail file\r\nError Code %1\r\nError Message: %2\r\nWould you like to delete the "
                               "e-mail record from the e-mail queue?")
                    .arg(0)
                    .arg(moved.error()),
                prompt::Buttons::YesNo);
            // Without a Yes the message is shown again and nothing has changed. With Yes the inbox
            // row is deleted although the file could not be moved.
            if (answer != prompt::Answer::Yes) {
                (void)m_viewer->viewer().load(path);
                return;
            }
            (void)m_services.connection->execute(QStringLiteral("DELETE FROM EMAILINBOX WHERE EMAILINBOX_ID = :id"),
                                                 {{QStringLiteral(":id"), m_inbox->id}});
        }
    } else {
        QDir().mkpath(m_services.folders.deleted);
        // QFile::rename does not overwrite, so an earlier file of the same name is removed first.
        // The folder and name are joined as they stand, so the folder path must end with a
        // separator.
        QFile::remove(m_services.folders.deleted + QFileInfo(path).fileName());
        if (!QFile::rename(path, m_services.folders.deleted + QFileInfo(path).fileName())) {
            m_services.prompter->error(QStringLiteral("Error"), QStringLiteral("Unable to delete this e-mail file"));
            (void)m_viewer->viewer().load(path);
            return;
        }
    }
    m_viewer->accept();
}

} // namespace kv::mail
