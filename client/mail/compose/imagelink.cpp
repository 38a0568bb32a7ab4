/*
 * Links a web picture into a message in steps that hand results on: complete the typed address,
 * download it to a local file, load that file into the text document at the cursor, and export the
 * document as HTML. The address ties the later steps together, since it names both the document's
 * image resource and the image format that refers to it. Border width and alternative text travel
 * as properties of that format until the export writes them into the tags.
 */
#include "imagelink.h"

#include <mime/attachmentname.h>
#include <templates/picturefetcher.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace kv::mail {

namespace {
// The border width of a linked picture, kept on its image format.
constexpr int BorderProperty = QTextFormat::UserProperty + 0x4b1;
} // namespace

QString completeImageAddress(const QString &typed)
{
    const QString address = typed.trimmed();
    if (address.toUpper().startsWith(QLatin1String("HTTP://")) || address.toUpper().startsWith(QLatin1String("HTTPS://")))
        return address;
    return QStringLiteral("HTTP://") + address;
}

Result<QString> imageLocalName(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" is not a web address (http or https).").arg(address));
    // The piece is cut before decoding, so an encoded "/" inside it is refused below.
    const QString name = QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1).toUtf8());
    // The path leaves out query and fragment, so "/pics/my%20cat.png?s=1" gives "my cat.png"; a
    // path ending in "/" gives an empty name and is refused.
    bool bad = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('\\'))
               || name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('/'));
    // Besides the control codes below 32, invisible format characters such as direction overrides
    // are refused, since they can make a name display differently from what it is.
    for (const QChar c : name)
        bad = bad || c.unicode() < 32 || c.category() == QChar::Other_Format;
    if (bad)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" does not end in the name of a picture.").arg(address));
    return name;
}

Result<QString> downloadImageLink(authoring::PictureFetcher &fetcher, const QString &address, const QString &folder)
{
    // Checked first, so a refused address neither creates the folder nor starts a download.
    auto name = imageLocalName(address);
    if (!name)
        return name.failure();
    if (!QDir().mkpath(folder))
        return makeError(ErrorKind::Io, QStringLiteral("Unable to create the folder %1").arg(folder));
    auto bytes = fetcher.fetch(address);
    if (!bytes)
        return bytes.failure();
    const QString path = QDir(folder).filePath(mime::uniqueFileName(folder, *name));
    // QSaveFile writes to a temporary file and gives it the final name only in commit(), so a
    // short write leaves no partial picture under path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit())
        return makeError(ErrorKind::Io, QStringLiteral("Unable to write %1: %2").arg(path, file.errorString()));
    return path;
}

Result<void> insertImageLink(QTextCursor &cursor, const QString &file, const ImageLink &link)
{
    QTextDocument *document = cursor.document();
    if (!document)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No document"));
    // The picture's kind comes from the name's extension, else from its bytes.
    QImageReader reader(file, QFileInfo(file).suffix().toLatin1());
    // With this set the bytes decide the image format, so a JPEG saved as "a.png" still loads.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        QFile::remove(file);
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Unable to load from stream image ") + link.address);
    }
    // The resource and the format's name must be the same address: the document finds the picture
    // to draw by that name.
    document->addResource(QTextDocument::ImageResource, QUrl(link.address), image);
    QTextImageFormat format;
    format.setName(link.address);
    // Out-of-range widths are clamped: 12 becomes 9 and -3 becomes 0.
    format.setProperty(BorderProperty, qBound(0, link.border, 9));
    format.setProperty(QTextFormat::ImageAltText, link.altText);
    cursor.insertImage(format);
    return {};
}

QString htmlWithImageAttributes(const QTextDocument &document)
{
    QString html = document.toHtml();
    // Each picture character of the document, in order, is one <img> tag of the HTML.
    QList<QTextImageFormat> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Neighbouring pictures with equal formats share one fragment, so its length gives the
            // number of tags it stands for.
            if (fragment.charFormat().isImageFormat())
                for (int i = 0; i < fragment.length(); ++i)
                    images << fragment.charFormat().toImageFormat();
        }
    // Pictures inside tables and frames are met the same way: blocks run through them in order.
    int from = 0;
    for (const QTextImageFormat &image : images) {
        const int tag = html.indexOf(QLatin1String("<img "), from);
        if (tag < 0)
            break;
        const int end = html.indexOf(QLatin1Char('>'), tag);
        if (end < 0)
            break;
        // The position moves on even for a picture without the border property; otherwise the next
        // picture's attributes would land in this one's tag.
        from = end;
        if (!image.hasProperty(BorderProperty))
            continue;
        QString tagText = html.mid(tag, end - tag);
        const bool closed = tagText.endsWith(QLatin1Char('/'));
        if (closed)
            tagText.chop(1);
        QString extra = QStringLiteral(" border=\"%1\"").arg(image.intProperty(BorderProperty));
        if (!tagText.contains(QLatin1String(" alt=\"")))
            extra += QStringLiteral(" alt=\"%1\"").arg(image.stringProperty(QTextFormat::ImageAltText).toHtmlEscaped());
        tagText = tagText.trimmed() + extra + (closed ? QStringLiteral(" /") : QString());
        html.replace(tag, end - tag, tagText);
        // The tag has grown, so the old end no longer holds: its start plus the new length is the
        // closing bracket, and 1 more steps past it.
        from = tag + int(tagText.size()) + 1;
    }
    return html;
}

} // namespace kv::mail
