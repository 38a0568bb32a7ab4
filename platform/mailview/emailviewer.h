#pragma once
// The message viewer without widgets: one stored post-office message file
// read into header texts, a body (HTML, else plain text), inline pictures
// and a list of attachments, with saving and opening of those attachments.
// The window (TfrmEmailView) shows what this class holds.
//
// Mail is hostile input: attachment names are cleaned before they become a
// path, and pictures on remote servers are never fetched unless the user
// asked for them in this message (allowRemoteImages).
#include "viewerattachments.h"

#include <core/result.h>
#include <mime/mimemessage.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kv::launch { class Launcher; }

namespace kv::mailview {

// Entries joined by ","; an entry holding a blank, comma or double quote is
// enclosed in double quotes.
QString commaText(const QStringList &entries);

// The text after the first "<BODY>" of each HTML document when the text holds
// several one after the other, merged into one page (see mergeBodies).
QString mergeBodies(const QString &html);

// The headers of the printed first page and the footer of every page.
QString printHeaderHtml(const QList<QPair<QString, QString>> &rows);
QString printFooterHtml(int page);

// Fetches a remote picture; empty when it fails. Tests give none.
using RemoteFetcher = std::function<QByteArray(const QUrl &)>;

class EmailViewer {
public:
    enum class BodyKind { Html, Text };

    EmailViewer();
    ~EmailViewer();

    // Reads and decodes the file (and its ".bcc" companion and ".ATT" store).
    // A file that cannot be read is an error and leaves the viewer empty.
    Result<void> load(const QString &path);
    // Drops the message and closes the attachment store.
    void clear();

    const QString &path() const { return m_path; }
    QString fromText() const;
    QString toText() const;
    QString ccText() const;
    QString bccText() const;
    QStringList toList() const;
    QStringList ccList() const;
    const QStringList &bccList() const { return m_bcc; }
    QString subject() const;
    QDateTime sent() const;
    QString sentText() const; // short date and long time of the user's locale

    BodyKind bodyKind() const { return m_bodyKind; }
    // The HTML to show (merged bodies) or the plain text.
    const QString &bodyHtml() const { return m_html; }
    const QString &bodyText() const { return m_text; }

    // Picture data for a source the HTML names: "cid:" from the message's
    // parts; "http(s)://" only after allowRemoteImages(); nothing otherwise.
    std::optional<QByteArray> resource(const QUrl &url);
    bool hasRemoteImages() const;
    void allowRemoteImages(RemoteFetcher fetcher);
    bool remoteImagesAllowed() const { return bool(m_fetcher); }

    const QList<AttachmentRow> &attachments() const { return m_rows; }
    bool storeOpen() const { return bool(m_store); }
    QString storeError() const { return m_storeError; }
    Result<QByteArray> attachmentData(int row) const;
    // The name an attachment gets in a folder: cleaned, "Attachment.txt" when empty.
    QString attachmentFileName(int row) const;
    // Writes one attachment to `path` (temporary name, then renamed into place).
    Result<void> saveAttachment(int row, const QString &path) const;
    // Writes every attachment into `folder` under its cleaned name, never
    // outside the folder and never over another attachment written here.
    Result<QStringList> saveAll(const QString &folder) const;
    // Writes the attachment to a fresh temporary folder and opens it with the
    // desktop's program for its type.
    Result<QString> openAttachment(int row, launch::Launcher &launcher) const;

private:
    void buildBody();
    void buildAttachments();

    QString m_path;
    std::optional<mime::MimeMessage> m_message;
    QStringList m_bcc;
    BodyKind m_bodyKind = BodyKind::Text;
    QString m_html, m_text;
    QList<AttachmentRow> m_rows;
    std::unique_ptr<AttachmentStore> m_store;
    QString m_storeError;
    RemoteFetcher m_fetcher;
};

} // namespace kv::mailview
