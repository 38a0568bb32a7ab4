/*
 * Holds one template or signature as a rich-text document beside its HTML source text and moves
 * the content between them as the user changes page. The page colour and background live outside
 * the rich text: they are read from the body tag when HTML comes in and written back into it when
 * HTML goes out. load() fills the model, setPage() keeps editor and source in step, and save()
 * takes the text from the side the current page rests on. Merged previews also need the keyword
 * tree from loadMergeTree(), and pictures are obtained through a PictureFetcher.
 */
#include "designermodel.h"

#include "picturefetcher.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace kv::authoring {

namespace {

// The text between "<body" and the next ">" (case-insensitive), with the
// positions of that tag; -1 when there is no body tag.
qsizetype bodyTag(const QString &html, qsizetype *end)
{
    const qsizetype start = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (start < 0)
        return -1;
    *end = html.indexOf(QLatin1Char('>'), start);
    if (*end < 0)
        return -1;
    return start;
}

} // namespace

BodyAttributes readBodyAttributes(const QString &html)
{
    BodyAttributes attributes;
    qsizetype end = 0;
    const qsizetype start = bodyTag(html, &end);
    if (start < 0)
        return attributes;
    // The offset 5 skips the opening bracket and the word body. From bgcolor="#ffffff" the split
    // at '=' and the removal of both kinds of quote leave the name bgcolor and the value #ffffff.
    const QString inner = html.mid(start + 5, end - start - 5);
    for (const QString &piece : inner.split(QLatin1Char(' '))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = piece.left(eq);
        const qsizetype next = piece.indexOf(QLatin1Char('='), eq + 1);
        QString value = piece.mid(eq + 1, next < 0 ? -1 : next - eq - 1);
        value.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
        if (name.compare(QLatin1String("background"), Qt::CaseInsensitive) == 0)
            attributes.background = value;
        else if (name.compare(QLatin1String("bgcolor"), Qt::CaseInsensitive) == 0)
            attributes.bgcolor = value;
    }
    return attributes;
}

void DesignerDocument::addPicture(const QString &address, const QImage &image)
{
    addResource(QTextDocument::ImageResource, QUrl(address), image);
}

QVariant DesignerDocument::loadResource(int type, const QUrl &name)
{
    // Only what was added on request; QTextDocument would otherwise read
    // local files named by a stored document.
    Q_UNUSED(type);
    Q_UNUSED(name);
    return {};
}

DesignerModel::DesignerModel(Tdm &store, DocumentKind kind, Clock clock)
    : m_store(store), m_kind(kind), m_clock(std::move(clock))
{
}

Result<void> DesignerModel::load(std::optional<qint64> id)
{
    m_document.clear();
    m_source.clear();
    m_id = id;
    const QString designer =
        signatureMode() ? QStringLiteral("Signature Designer - %1") : QStringLiteral("Email Template Designer - %1");
    if (!id) {
        m_caption = QStringLiteral("Email Template Designer - %1").arg(QStringLiteral("Untitled"));
        return {};
    }
    auto data = m_store.documentData(m_kind, *id);
    if (!data)
        return data.failure();
    if (!data->has_value())
        return {};
    auto props = m_store.documentProperties(m_kind, *id);
    if (props && props->has_value())
        m_caption = designer.arg((*props)->row.name);
    loadHtml(**data);
    m_page = DesignerPage::Edit;
    m_previewOrigin = DesignerPage::Edit;
    return {};
}

Result<QList<MergeGroup>> DesignerModel::loadMergeTree()
{
    auto groups = m_store.keywordGroups();
    if (!groups)
        return groups.failure();
    QList<MergeGroup> tree;
    // Each group returned (descending) goes in front, so the tree ends ascending.
    for (const QString &group : *groups) {
        auto keywords = m_store.keywords(group);
        if (!keywords)
            return keywords.failure();
        tree.prepend(MergeGroup{group, *keywords});
    }
    // Stored only after every keyword query has succeeded, so a failure leaves buildPreview() with
    // the tree it had.
    m_tree = tree;
    return tree;
}

void DesignerModel::applyBodyAttributes(const QString &html)
{
    const BodyAttributes attributes = readBodyAttributes(html);
    if (attributes.background)
        m_background = *attributes.background;
    if (attributes.bgcolor) {
        ColorValue color = 0;
        if (colorFromWeb(*attributes.bgcolor, &color))
            m_pageColor = color;
        else
            m_pageColor.reset();
    }
}

void DesignerModel::loadHtml(const QString &html)
{
    applyBodyAttributes(html);
    m_document.setHtml(html);
    m_document.setModified(false);
}

void DesignerModel::setSourceText(const QString &text)
{
    // Setting the same text again is no edit. setPage() writes m_source directly, so source
    // generated from the editor doesn't count as one either.
    if (text != m_source)
        m_sourceModified = true;
    m_source = text;
}

// Converts only where the page being opened may lack what was changed on the other side.
// m_previewOrigin remembers where the preview was opened from: going Source, Preview, Source
// leaves the typed source as it was, while Edit, Preview, Source writes it anew from the editor.
// Asking for the current page does nothing.
void DesignerModel::setPage(DesignerPage page)
{
    if (page == m_page)
        return;
    const DesignerPage from = m_page;
    const auto sourceToEditor = [this] {
        // Read before setHtml() and put back afterwards, so the conversion itself neither hides
        // nor invents a change. As modified() also covers the source, an edit typed there passes
        // on to the document's flag.
        const bool wasModified = modified();
        applyBodyAttributes(m_source);
        m_document.setHtml(m_source);
        m_document.setModified(wasModified);
    };
    const auto editorToSource = [this] { m_source = writeHtml(); };
    if (from == DesignerPage::Edit && page == DesignerPage::Source) {
        editorToSource();
    } else if (from == DesignerPage::Edit && page == DesignerPage::Preview) {
        m_previewOrigin = DesignerPage::Edit;
    } else if (from == DesignerPage::Source && page == DesignerPage::Edit) {
        sourceToEditor();
    } else if (from == DesignerPage::Source && page == DesignerPage::Preview) {
        sourceToEditor();
        m_previewOrigin = DesignerPage::Source;
    } else if (from == DesignerPage::Preview && page == DesignerPage::Edit) {
        if (m_previewOrigin == DesignerPage::Source)
            sourceToEditor();
    } else if (from == DesignerPage::Preview && page == DesignerPage::Source) {
        if (m_previewOrigin == DesignerPage::Edit)
            editorToSource();
    }
    m_page = page;
}

QString DesignerModel::bodyAttributeText() const
{
    QStringList parts;
    if (!m_background.isEmpty())
        parts << QStringLiteral("background=\"%1\"").arg(m_background);
    if (m_pageColor)
        parts << QStringLiteral("bgcolor=#") + webColor(*m_pageColor);
    return parts.join(QLatin1Char(' ')).trimmed();
}

QString DesignerModel::writeDocument() const
{
    QString html = m_document.toHtml();
    qsizetype end = 0;
    qsizetype start = bodyTag(html, &end);
    if (start >= 0) {
        // The page colour and background are written from the designer's own
        // state below; the rich-text writer's copies of them would contradict it.
        static const QRegularExpression own(QStringLiteral("\\s(bgcolor|background)=\"[^\"]*\""),
                                            QRegularExpression::CaseInsensitiveOption);
        // The slice stops before the closing bracket, so the pattern can only strip attributes of
        // the body tag, not of tables further down that have a bgcolor of their own.
        QString tag = html.mid(start, end - start);
        tag.remove(own);
        html.replace(start, end - start, tag);
        start = bodyTag(html, &end);
    }
    const QString attributes = bodyAttributeText();
    if (start >= 0 && !attributes.isEmpty())
        html.insert(start + 5, QLatin1Char(' ') + attributes);
    return html;
}

// A template is written as a whole HTML document, a signature only as what lies inside the body.
QString DesignerModel::writeHtml() const
{
    const QString html = writeDocument();
    if (!signatureMode())
        return html;
    qsizetype end = 0;
    const qsizetype start = bodyTag(html, &end);
    if (start < 0)
        return html;
    const qsizetype close = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    // With the body tag at 0 to 5, the text Hi at 6 and 7 and the closing tag at 8, this takes 8 -
    // 5 - 1 = 2 characters from 6. Without a closing tag it runs to the end.
    return html.mid(end + 1, (close < 0 ? html.size() : close) - end - 1);
}

bool DesignerModel::modified() const { return m_document.isModified() || m_sourceModified; }

// For signatures it first switches to the Edit page, which loads typed source into the document,
// so the text comes from the editor whatever page was open. A template shown as source, or
// previewed from it, is returned exactly as typed, without passing through the rich-text writer.
QString DesignerModel::textToSave()
{
    if (signatureMode()) {
        setPage(DesignerPage::Edit);
        return writeHtml();
    }
    const bool fromEditor = m_page == DesignerPage::Edit
                            || (m_page == DesignerPage::Preview && m_previewOrigin == DesignerPage::Edit);
    return fromEditor ? writeHtml() : m_source;
}

Result<bool> DesignerModel::save()
{
    if (!m_id)
        return false;
    const QString text = textToSave();
    auto updated = m_store.updateDocument(m_kind, *m_id, text, m_operatorId, now());
    if (!updated)
        return updated.failure().withContext(QStringLiteral("Error saving template to database!\r\n"));
    // When no row was updated the flags stay as they are, so unsaved edits still count as
    // modified.
    if (*updated > 0) {
        m_document.setModified(false);
        m_sourceModified = false;
    }
    return true;
}

QString DesignerModel::dateText() const { return now().toString(QStringLiteral("MM/dd/yyyy")); }

QString DesignerModel::dateTimeText() const { return now().toString(QStringLiteral("MM/dd/yyyy   hh:mm AP")); }

// Works on the whole document, even for a signature, and takes the text from the editor, which
// setPage() brings up to date on the way to the preview. Signatures, a blank number and an inquiry
// without a row give the text with its placeholders unmerged.
Result<QString> DesignerModel::buildPreview(const QString &inquiryNumber) const
{
    QString text = writeDocument();
    const QString number = inquiryNumber.trimmed();
    if (signatureMode() || number.isEmpty())
        return text;
    auto row = m_store.mergeRow(number);
    if (!row)
        return row.failure().withContext(QStringLiteral("Error obtaining field values for merge fields!\r\n"));
    if (!row->has_value())
        return text;
    for (const MergeGroup &group : m_tree) {
        for (const MergeKeyword &keyword : group.keywords) {
            const QString caption = QStringLiteral("[%1]").arg(keyword.keyword);
            QString value;
            // Date and DateTime are filled in from now() and need no field in the row. The
            // brackets in the caption keep [Date] from matching inside [DateTime].
            if (keyword.keyword.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
                value = dateText();
            } else if (keyword.keyword.compare(QLatin1String("DateTime"), Qt::CaseInsensitive) == 0) {
                value = dateTimeText();
            } else {
                const QString field = keyword.field.toUpper();
                // A field absent from the row fails the whole preview, while a present but null
                // field merges as empty text.
                if (!(*row)->contains(field))
                    return makeError(ErrorKind::InvalidInput,
                                     QStringLiteral("Error obtaining field values for merge fields!\r\n")
                                         + QStringLiteral("Field '%1' not found").arg(keyword.field));
                const QVariant v = (*row)->value(field);
                value = v.isNull() ? QString() : v.toString();
            }
            // The value goes into HTML: its markup characters are shown as text.
            text.replace(caption, value.toHtmlEscaped(), Qt::CaseInsensitive);
        }
    }
    return text;
}

Result<void> DesignerModel::insertPicture(PictureFetcher &fetcher, const QString &typedAddress, QTextCursor &cursor)
{
    const QString address = completeHttpAddress(typedAddress);
    auto bytes = fetcher.fetch(address);
    if (!bytes)
        return bytes.failure();
    QImage image;
    if (!image.loadFromData(*bytes))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Unable to load from stream image ") + address);
    // Added before the image is inserted, because loadResource() supplies nothing for a name that
    // was not added. Fetching and decoding come earlier still, so their failure leaves the
    // document untouched.
    m_document.addPicture(address, image);
    QTextImageFormat format;
    format.setName(address);
    cursor.insertImage(format);
    return {};
}

Result<void> DesignerModel::loadBackgroundPicture(PictureFetcher &fetcher)
{
    if (!m_background.contains(QLatin1String("http:"), Qt::CaseInsensitive)
        && !m_background.contains(QLatin1String("https:"), Qt::CaseInsensitive))
        return {}; // kept in the body tag, not fetched
    auto bytes = fetcher.fetch(m_background);
    if (!bytes)
        return bytes.failure();
    QImage image;
    if (!image.loadFromData(*bytes))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Unable to load from stream image ") + m_background);
    m_backgroundPicture = image;
    return {};
}

// Collects the addresses first, then fetches each once, however often the document uses it. A
// failure doesn't stop the rest: addresses that are not http or https, can't be fetched or don't
// decode come back in the list.
QStringList DesignerModel::fetchDocumentPictures(PictureFetcher &fetcher)
{
    QStringList failed;
    QStringList addresses;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                addresses << format.toImageFormat().name();
        }
    }
    addresses.removeDuplicates();
    for (const QString &address : addresses) {
        if (!address.contains(QLatin1String("http:"), Qt::CaseInsensitive)
            && !address.contains(QLatin1String("https:"), Qt::CaseInsensitive)) {
            failed << address;
            continue;
        }
        auto bytes = fetcher.fetch(address);
        QImage image;
        if (!bytes || !image.loadFromData(*bytes)) {
            failed << address;
            continue;
        }
        m_document.addPicture(address, image);
    }
    // Adding a resource doesn't refresh text already laid out; marking the whole range dirty makes
    // the layout pick up the new pictures.
    m_document.markContentsDirty(0, m_document.characterCount());
    return failed;
}

} // namespace kv::authoring
