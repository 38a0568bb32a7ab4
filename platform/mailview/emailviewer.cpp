/*
 * Loads one mail file and prepares it for display: address lines, a single body as HTML or text,
 * and a list of attachments from the message and its companion store. load clears the state and
 * fills it again, body first and attachments after, and the getters give empty values until then.
 * Attachments are addressed by row index, which saving and opening turn into a file name and data.
 * The free functions build quoted lists, merged HTML and the print header and footer.
 */
#include "emailviewer.h"

#include <fs/cleanfilename.h>
#include <launcher/launcher.h>
#include <mime/attachmentname.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <core/atomicfile.h>
#include <QTemporaryDir>

namespace kv::mailview {

namespace {

QString emptyText() { return QStringLiteral("(message text is empty)"); }

QStringList addressTexts(const QList<mime::MailAddress> &list)
{
    QStringList out;
    for (const auto &a : list)
        out << a.toString();
    return out;
}

// The companion file of `path` with another extension, found in any case.
QString companion(const QString &path, const QString &extension)
{
    // completeBaseName drops only the last extension: for a.b.eml and .bcc the wanted name is
    // a.b.bcc. The first match in the folder listing wins, and an empty result means there is
    // none.
    const QFileInfo info(path);
    const QString wanted = info.completeBaseName() + extension;
    for (const QString &entry : info.dir().entryList(QDir::Files))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.dir().filePath(entry);
    return {};
}

Result<void> writeWhole(const QString &path, const QByteArray &data)
{
    return kv::writeFileAtomically(path, data);
}

} // namespace

// Quotes an entry that holds a space, comma or quote and doubles its inner quotes, so that a comma
// within an entry cannot be taken for a separator. The entries red and dark "sky" blue give
// red,"dark ""sky"" blue".
QString commaText(const QStringList &entries)
{
    QStringList out;
    for (const QString &e : entries) {
        if (e.contains(QLatin1Char(' ')) || e.contains(QLatin1Char(',')) || e.contains(QLatin1Char('"'))) {
            QString q = e;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << e;
        }
    }
    return out.join(QLatin1Char(','));
}

// Joins several body sections into one, keeping what stands before the first and after the last
// and dropping what lies between them. A body holding A, then X, then a body holding B, then Y
// becomes one body holding AB, followed by Y.
QString mergeBodies(const QString &source)
{
    QString html = source;
    static const QRegularExpression open(QStringLiteral("<body>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(QStringLiteral("</body>"), QRegularExpression::CaseInsensitiveOption);
    // One spelling for both tags lets the case-sensitive split and section calls below find them.
    // A body tag with attributes does not match and stays as it is.
    html.replace(open, QStringLiteral("<BODY>"));
    html.replace(close, QStringLiteral("</BODY>"));
    const QStringList pieces = html.split(QStringLiteral("<BODY>"));
    // One piece means no body tag was matched and two mean a single body, so there is nothing to
    // merge.
    if (pieces.size() <= 2)
        return html;
    QString result = pieces.first() + QStringLiteral("<BODY>");
    for (int i = 1; i < pieces.size(); ++i)
        result += pieces[i].section(QStringLiteral("</BODY>"), 0, 0);
    result += QStringLiteral("</BODY>");
    const QString last = pieces.last();
    const qsizetype end = last.indexOf(QStringLiteral("</BODY>"));
    if (end >= 0) {
        // 7 is the length of the closing body tag, so the tail starts right behind it. A last
        // piece without that tag adds no tail.
        const QString tail = last.mid(end + 7);
        result += tail.section(QStringLiteral("</BODY>"), 0, 0);
    }
    return result;
}

QString printHeaderHtml(const QList<QPair<QString, QString>> &rows)
{
    QString html = QStringLiteral(
        "<body style=\"font-family: Verdana, Geneva, Arial, Helvetica, sans-serif; font-size: 10pt;\">"
        "<div style=\"font-size:14pt;\"><strong>Quenlix Kelvaro E-Mail Message</strong></div>"
        "<table style=\"font-size:10pt;\">");
    // The text is escaped since it may hold markup characters, but the caption goes in as given
    // and must be valid HTML already. Passing both to one arg call keeps a %2 inside a caption
    // from being replaced.
    for (const auto &[caption, text] : rows)
        html += QStringLiteral("   <tr><td><strong>%1</strong></td><td>%2</td></tr>").arg(caption, text.toHtmlEscaped());
    html += QStringLiteral("</table><hr></body>");
    return html;
}

QString printFooterHtml(int page)
{
    return QStringLiteral("<body style=\"font-family: Verdana, Geneva, Arial, Helvetica, sans-serif; font-size: 8pt;\">"
                          "<hr><div align=right>Page %1</div></body>")
        .arg(page);
}

EmailViewer::EmailViewer() = default;
EmailViewer::~EmailViewer() = default;

void EmailViewer::clear()
{
    m_path.clear();
    m_message.reset();
    m_bcc.clear();
    m_html.clear();
    m_text.clear();
    m_rows.clear();
    m_store.reset();
    m_storeError.clear();
    // Leave to fetch remote images ends with the message: allowRemoteImages must be called again
    // after each load.
    m_fetcher = nullptr;
    m_bodyKind = BodyKind::Text;
}

// The old message is cleared before parsing, so after a failure the viewer is empty. The path and
// the message must be set before the two build steps, which read them.
Result<void> EmailViewer::load(const QString &path)
{
    clear();
    auto parsed = mime::MimeMessage::parseFile(path);
    if (!parsed)
        return parsed.failure();
    m_path = path;
    m_message.emplace(std::move(*parsed));
    // Each line of the .bcc companion gives one entry; trimming removes the carriage return of
    // CRLF files, and blank lines are skipped. A companion that cannot be opened leaves the list
    // empty without failing the load.
    if (const QString bcc = companion(path, QStringLiteral(".bcc")); !bcc.isEmpty()) {
        QFile file(bcc);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (const QString l = QString::fromUtf8(line).trimmed(); !l.isEmpty())
                    m_bcc << l;
    }
    buildBody();
    buildAttachments();
    return {};
}

QString EmailViewer::fromText() const { return m_message ? addressTexts(m_message->from()).join(QStringLiteral(", ")) : QString(); }
QStringList EmailViewer::toList() const { return m_message ? addressTexts(m_message->to()) : QStringList(); }
QStringList EmailViewer::ccList() const { return m_message ? addressTexts(m_message->cc()) : QStringList(); }
QString EmailViewer::toText() const { return commaText(toList()); }
QString EmailViewer::ccText() const { return commaText(ccList()); }
QString EmailViewer::bccText() const { return commaText(m_bcc); }
QString EmailViewer::subject() const { return m_message ? m_message->subject() : QString(); }
QDateTime EmailViewer::sent() const { return m_message ? m_message->date() : QDateTime(); }

QString EmailViewer::sentText() const
{
    const QDateTime d = sent().toLocalTime();
    // An invalid date, as before a load, gives an empty text.
    if (!d.isValid())
        return {};
    const QLocale locale;
    return locale.toString(d.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(d.time(), QLocale::LongFormat);
}

// Picks one body in order of preference: an HTML part, then the top part if it is text, then a
// plain text part elsewhere. With none of these the notice text stands in, while a part that is
// found but cannot be read gives an empty body.
void EmailViewer::buildBody()
{
    const mime::MimePart top = m_message->structure();
    std::optional<mime::PartPath> html = m_message->findFirst(QStringLiteral("text/html"));
    if (html) {
        m_bodyKind = BodyKind::Html;
        m_html = mergeBodies(m_message->text(*html).valueOr(QString()));
        return;
    }
    m_bodyKind = BodyKind::Text;
    std::optional<mime::PartPath> plain;
    if (top.contentType == QLatin1String("text/plain") || top.isText())
        plain = top.path;
    else
        plain = m_message->findFirst(QStringLiteral("text/plain"));
    m_text = plain ? m_message->text(*plain).valueOr(QString()) : emptyText();
    if (!plain)
        m_text = emptyText();
}

// Fills the rows in two steps, first the message's own parts in tree order and then those of the
// .ATT companion. Later calls use the row index as their handle, so this order must not change
// while a message is shown.
void EmailViewer::buildAttachments()
{
    int counter = 1;
    const QMimeDatabase types;
    std::function<void(const mime::MimePart &)> walk = [&](const mime::MimePart &part) {
        const bool attachment = part.disposition == QLatin1String("attachment");
        // An image marked as attachment is left out here, so it counts only as an attachment and
        // gets no invented name below.
        const bool image = (part.disposition.isEmpty() || part.disposition == QLatin1String("inline"))
            && part.contentType.contains(QLatin1String("image"));
        if (!part.isMultipart() && (attachment || image)) {
            AttachmentRow row;
            row.path = part.path;
            row.type = part.contentType;
            // The content is read in full to measure it; a part that cannot be read still gets its
            // row, with size 0.
            row.size = m_message->content(part.path).valueOr(QByteArray()).size();
            row.name = part.fileName;
            // A nameless image/png as the first such part becomes Embeded_1.png, and the next
            // nameless image gets number 2. A nameless attachment keeps its empty name here, and
            // attachmentFileName supplies the fallback.
            if (row.name.isEmpty() && !attachment) {
                const QString suffix = types.mimeTypeForName(part.contentType).preferredSuffix();
                row.name = QStringLiteral("Embeded_%1").arg(counter++)
                    + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
            }
            m_rows.append(row);
        }
        for (const auto &child : part.children)
            walk(child);
    };
    walk(m_message->structure());

    const QString storePath = companion(m_path, QStringLiteral(".ATT"));
    if (storePath.isEmpty())
        return;
    auto store = AttachmentStore::open(storePath);
    // A store that cannot be opened does not fail the load: the message's own rows stay, and the
    // reason is kept in m_storeError.
    if (!store) {
        m_storeError = store.error();
        return;
    }
    m_store = std::move(*store);
    m_rows.append(m_store->rows());
}

std::optional<QByteArray> EmailViewer::resource(const QUrl &url)
{
    if (!m_message)
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("cid")) {
        // mid(4) drops the scheme and its colon, so cid:part1 looks up part1. The URL is fully
        // decoded first, as percent escapes would not match the plain id.
        const auto path = m_message->findByContentId(url.toString(QUrl::FullyDecoded).mid(4));
        if (!path)
            return std::nullopt;
        auto data = m_message->content(*path);
        return data ? std::optional<QByteArray>(*data) : std::nullopt;
    }
    // Without a fetcher a web address yields nothing, so remote content stays unloaded until it is
    // allowed.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && m_fetcher)
        return m_fetcher(url);
    return std::nullopt;
}

bool EmailViewer::hasRemoteImages() const
{
    // The address may stand in either kind of quotes or none. The answer only reports what the
    // HTML holds; whether an image is fetched is decided in resource.
    static const QRegularExpression remote(QStringLiteral("<img[^>]+src\\s*=\\s*[\"']?https?:"),
                                           QRegularExpression::CaseInsensitiveOption);
    return m_bodyKind == BodyKind::Html && remote.match(m_html).hasMatch();
}

void EmailViewer::allowRemoteImages(RemoteFetcher fetcher) { m_fetcher = std::move(fetcher); }

// The row's source decides where the data comes from: the companion store by its index, or the
// message by part path. The range check also covers calls before a load, when there are no rows.
Result<QByteArray> EmailViewer::attachmentData(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return Error{QStringLiteral("No attachment %1").arg(row), ErrorKind::NotFound};
    const AttachmentRow &r = m_rows[row];
    if (r.source == AttachmentRow::Source::Store) {
        if (!m_store)
            return Error{QStringLiteral("The attachment store is closed"), ErrorKind::NotFound};
        return m_store->data(r.storeIndex);
    }
    // clear empties the rows along with the message, so a row that passed the range check has a
    // message behind it.
    return m_message->content(r.path);
}

QString EmailViewer::attachmentFileName(int row) const
{
    // value gives a default row for an index out of range, so a bad index ends in the fallback
    // name rather than a failed access.
    const QString name = m_rows.value(row).name;
    return name.isEmpty() ? QStringLiteral("Attachment.txt") : mime::cleanAttachmentName(name, QStringLiteral("Attachment.txt"));
}

Result<void> EmailViewer::saveAttachment(int row, const QString &path) const
{
    // The data is fetched before anything is written, so a failed read leaves an existing target
    // untouched.
    auto data = attachmentData(row);
    if (!data)
        return data.failure();
    return writeWhole(path, *data);
}

// Stops at the first failure: files saved until then stay in the folder, but the caller gets the
// error instead of their list.
Result<QStringList> EmailViewer::saveAll(const QString &folder) const
{
    QStringList written;
    const QString base = QFileInfo(folder).absoluteFilePath();
    for (int i = 0; i < m_rows.size(); ++i) {
        // Another attachment of this message may clean to the same name; an
        // older file of that name in the folder is replaced, as the user asked.
        QString name = attachmentFileName(i);
        // Compared without case, since A.txt and a.txt are the same file on some file systems. The
        // list holds full paths, so the name is joined to the folder for the search.
        if (written.contains(QDir(base).filePath(name), Qt::CaseInsensitive))
            name = mime::uniqueFileName(base, name);
        const QString target = QDir(base).filePath(name);
        // A name with a separator in it could lead to another folder; comparing the target's
        // parent with the base catches this before the file is written.
        if (QFileInfo(target).absolutePath() != base)
            return Error{QStringLiteral("Attachment name leaves the folder: %1").arg(m_rows[i].name), ErrorKind::InvalidInput};
        auto saved = saveAttachment(i, target);
        if (!saved)
            return saved.failure();
        written << target;
    }
    return written;
}

Result<QString> EmailViewer::openAttachment(int row, launch::Launcher &launcher) const
{
    // A new folder for each call lets the file keep its own name without a clash, even when one
    // attachment is opened twice.
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("kvmail-XXXXXX")));
    if (!dir.isValid())
        return Error{QStringLiteral("Cannot make a temporary folder: %1").arg(dir.errorString()), ErrorKind::Io};
    // The desktop's handler may read the file after this function has returned, so the folder must
    // outlive this object.
    dir.setAutoRemove(false);
    const QString target = dir.filePath(attachmentFileName(row));
    auto saved = saveAttachment(row, target);
    if (!saved)
        return saved.failure();
    auto opened = launcher.openDocument(target);
    if (!opened)
        return opened.failure();
    return target;
}

} // namespace kv::mailview
