/*
 * Entry points for loading RTF into a QTextDocument, with the parsing itself left to
 * detail::parseRtf. readRtf checks the signature, prepares the document and turns a failed
 * allocation into an error; the others build on it. readRtfOrPlainText falls back to plain text,
 * and insertRtf reads into a scratch document first, so a failed read leaves the target as it was.
 */
#include "rtfreader.h"

#include "rtfcodepage.h"
#include "rtfparser_p.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <atomic>
#include <new>

namespace kv::richtext {

namespace {

// Skips a UTF-8 byte order mark and then blanks. The offset is written even when the result is
// false; for a mark, one space and "{\rtf1" it is 4.
bool startsWithRtf(QByteArrayView data, qsizetype *offset)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    if (offset)
        *offset = i;
    return data.sliced(i).startsWith("{\\rtf");
}

} // namespace

bool looksLikeRtf(QByteArrayView data) { return startsWithRtf(data, nullptr); }

Result<RtfReadInfo> readRtf(QByteArrayView rtf, QTextDocument &document, const RtfReadOptions &options)
{
    document.clear();
    qsizetype offset = 0;
    if (!startsWithRtf(rtf, &offset))
        return makeError(QStringLiteral("Not an RTF document: the text does not begin with {\\rtf"));
    try {
        const bool undo = document.isUndoRedoEnabled();
        // Keeps the read out of the undo stack; the former setting comes back after the edit block
        // has closed.
        document.setUndoRedoEnabled(false);
        // One edit block for the whole read: the document then updates its
        // frames and layout once instead of after every paragraph.
        struct EditBlock {
            QTextCursor cursor;
            explicit EditBlock(QTextDocument &d) : cursor(&d) { cursor.beginEditBlock(); }
            // Being a destructor, this also closes the block when parseRtf throws, before the
            // catch clears the document.
            ~EditBlock() { cursor.endEditBlock(); }
        };
        RtfReadInfo info;
        {
            EditBlock edit(document);
            info = detail::parseRtf(rtf.sliced(offset), document, options);
        }
        document.setUndoRedoEnabled(undo);
        return info;
    } catch (const std::bad_alloc &) {
        document.clear();
        return makeError(QStringLiteral("Out of memory while reading an RTF document of %1 bytes").arg(rtf.size()));
    }
}

RtfReadInfo readRtfOrPlainText(QByteArrayView data, QTextDocument &document, const RtfReadOptions &options)
{
    if (looksLikeRtf(data)) {
        Result<RtfReadInfo> read = readRtf(data, document, options);
        if (read)
            return read.value();
    }
    // Reached for input that is not RTF and also when readRtf failed; in both cases the raw bytes
    // are shown as text.
    QString text;
    appendDecoded(text, DefaultCodePage, data.data(), data.size());
    // Must come before the lone CR replacement, or CR LF would give two line ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    document.setPlainText(text);
    return RtfReadInfo{};
}

Result<RtfReadInfo> insertRtf(QByteArrayView rtf, QTextCursor &cursor, const RtfReadOptions &options)
{
    QTextDocument scratch;
    Result<RtfReadInfo> read = readRtf(rtf, scratch, options);
    if (!read)
        return read;
    if (QTextDocument *target = cursor.document()) {
        // Pictures are resources of the scratch document; the target needs them
        // under names that do not clash with its own.
        QTextCursor walk(&scratch);
        // Shared by all calls, and atomic so that inserts on different threads still get different
        // numbers.
        static std::atomic<int> insertions{0};
        const QString prefix = QStringLiteral("rtfimage:insert%1-").arg(++insertions);
        struct Image {
            int position;
            int length;
            QTextImageFormat format;
        };
        // The pictures are listed first and renamed afterwards, because setCharFormat changes the
        // fragments that the loop is walking over. It does not change the text length, so the
        // stored positions stay right.
        QList<Image> images;
        for (QTextBlock b = scratch.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (frag.charFormat().isImageFormat())
                    images.append({frag.position(), frag.length(), frag.charFormat().toImageFormat()});
            }
        }
        for (Image &image : images) {
            // The first insert turns "rtfimage:1" into "rtfimage:insert1-rtfimage:1".
            const QString newName = prefix + image.format.name();
            target->addResource(QTextDocument::ImageResource, QUrl(newName),
                                scratch.resource(QTextDocument::ImageResource, QUrl(image.format.name())));
            image.format.setName(newName);
            walk.setPosition(image.position);
            walk.setPosition(image.position + image.length, QTextCursor::KeepAnchor);
            walk.setCharFormat(image.format);
        }
    }
    cursor.insertFragment(QTextDocumentFragment(&scratch));
    return read;
}

QByteArray rtfBytesFromStoredText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        // U+0080..U+009F only come from a layer that read the bytes as
        // Latin-1; they stand for the byte itself.
        const int b = c.unicode() >= 0x80 && c.unicode() < 0xA0 ? int(c.unicode()) : windows1252Byte(c.unicode());
        if (b >= 0)
            out.append(char(b));
        else
            out.append("\\u" + QByteArray::number(qint16(c.unicode())) + '?');
    }
    return out;
}

} // namespace kv::richtext
