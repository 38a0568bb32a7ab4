/*
 * Draws laid-out pages onto a QPainter and builds on that to make page images and PDF files. Every
 * output runs through paintPage, which sets the scale once and hands the items to paintItem in
 * list order, so later items cover earlier ones. Item geometry arrives in millimetres and is
 * turned into layout units before drawing. For a PDF, the pages are first written to memory, then
 * the document information is appended to the finished bytes, and only then can the result go to
 * disk.
 */
#include "reportpainter.h"

#include "layoutunits.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>

namespace kv::report {

namespace {

QRectF units(const QRectF &mm)
{
    return QRectF(mm.left() * kUnitsPerMm, mm.top() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

void paintItem(QPainter &p, const PageItem &item)
{
    const QRectF r = units(item.rect);
    switch (item.kind) {
    case ObjectKind::Text: {
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        p.setFont(item.font);
        p.setPen(item.color);
        int flags = int(item.align);
        if (item.wordWrap)
            flags |= Qt::TextWordWrap;
        p.save();
        // The clip holds only until restore(), so the frame below is drawn without it: its pen is
        // centred on the edge and half its width falls outside the rectangle.
        p.setClipRect(r.adjusted(0, 0, 1, 1), Qt::IntersectClip);
        p.drawText(r, flags, item.text);
        p.restore();
        if (item.frame) {
            p.setPen(QPen(item.color, item.lineWidth * kUnitsPerMm));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
        break;
    }
    case ObjectKind::Picture: {
        if (item.image.isNull())
            break;
        // The picture keeps its proportions and sits at the top left: 200 x 100 pixels in a 50 x
        // 50 rectangle are drawn 50 x 25, leaving the lower half empty.
        const QSizeF scaled = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(r.topLeft(), scaled), item.image);
        break;
    }
    case ObjectKind::RichText: {
        if (!item.rich)
            break;
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        // Moves the document up so that the slice starting at richOffset lands on the item's top
        // edge. With an offset of 40 mm and a height of 100 mm, the item shows 40 to 140 mm of the
        // text. context.clip names the same slice in the document's own coordinates.
        p.translate(r.left(), r.top() - item.richOffset * kUnitsPerMm);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, item.richOffset * kUnitsPerMm, r.width(), r.height());
        context.palette.setColor(QPalette::Text, item.color);
        item.rich->documentLayout()->draw(&p, context);
        p.restore();
        break;
    }
    case ObjectKind::Line:
        p.setPen(QPen(item.color, item.lineWidth * kUnitsPerMm));
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case ObjectKind::Box:
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        if (item.frame) {
            p.setPen(QPen(item.color, item.lineWidth * kUnitsPerMm));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
        break;
    }
}

// PDF text strings as UTF-16BE with a byte order mark, in hexadecimal.
QByteArray pdfString(const QString &text)
{
    QByteArray out = "<FEFF";
    // Works on UTF-16 units, so a character beyond the 16-bit range gives two groups of four
    // digits. "A" becomes <FEFF0041>; hexadecimal leaves no brackets or backslashes to escape.
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    out += '>';
    return out;
}

// QPdfWriter writes only a title and a creator. The other entries of the
// document information are added as an incremental update: a new
// information object, a cross-reference section for it and a trailer that
// points back to the old one, as the PDF format allows.
Result<void> addDocumentInfo(QByteArray &pdf, const PdfInfo &info)
{
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startAt < 0)
        return makeError(ErrorKind::Failed, QStringLiteral("The PDF writer wrote no trailer"));
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    const auto infoRef = QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+\\d+\\s+R")).match(trailer);
    const auto prev = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)"))
                          .match(QString::fromLatin1(pdf.mid(startAt)));
    if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
        return makeError(ErrorKind::Failed, QStringLiteral("The PDF writer's trailer could not be read"));
    // /Size is one above the highest object number, so it is the first free number. Without an
    // /Info entry, /Size 12 gives object 12 and a new size of 13; with "/Info 3 0 R", object 3 is
    // written again and the size stays 12.
    int object = size.captured(1).toInt();
    int newSize = object + 1;
    if (infoRef.hasMatch()) {
        object = infoRef.captured(1).toInt();
        newSize = object >= size.captured(1).toInt() ? object + 1 : size.captured(1).toInt();
    }
    if (!pdf.endsWith('\n'))
        pdf += '\n';
    // Byte position of the new object for the cross-reference entry, so it must be taken after the
    // line break is added and before the object is appended.
    const qsizetype offset = pdf.size();
    QByteArray dict = QByteArray::number(object) + " 0 obj\n<<\n";
    // The new dictionary replaces the old one as a whole, so creator and producer are written
    // again here. Empty title, subject and author are left out.
    if (!info.title.isEmpty())
        dict += "/Title " + pdfString(info.title) + "\n";
    if (!info.subject.isEmpty())
        dict += "/Subject " + pdfString(info.subject) + "\n";
    if (!info.author.isEmpty())
        dict += "/Author " + pdfString(info.author) + "\n";
    dict += "/Creator " + pdfString(info.creator) + "\n";
    dict += "/Producer " + pdfString(QStringLiteral("Kelvaro 5 reports")) + "\n";
    dict += "/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1()
            + "Z)\n>>\nendobj\n";
    pdf += dict;
    const qsizetype xref = pdf.size();
    // A cross-reference entry must be exactly 20 bytes: ten digits of offset, then ten more
    // characters including the space before the line feed.
    pdf += "xref\n" + QByteArray::number(object) + " 1\n"
           + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(newSize) + " /Root " + root.captured(1).toLatin1() + " /Info "
           + QByteArray::number(object) + " 0 R /Prev " + prev.captured(1).toLatin1() + " >>\n";
    pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return {};
}

} // namespace

void paintPage(QPainter &painter, const Page &page, double pixelsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Maps layout units to device pixels on top of the caller's transform; kUnitsPerMm cancels
    // out, so 10 mm at 600 dpi comes to about 236 pixels.
    painter.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    for (const PageItem &item : page.items)
        paintItem(painter, item);
    painter.restore();
}

QImage renderPage(const Page &page, double dpi)
{
    const double ppm = dpi / 25.4;
    // At least one pixel each way, since a QImage without area is null and cannot be painted on.
    // A4 at 96 dpi gives 794 x 1123.
    QImage image(qMax(1, qRound(page.size.width() * ppm)), qMax(1, qRound(page.size.height() * ppm)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    paintPage(p, page, ppm);
    return image;
}

Result<QByteArray> pdfDocument(const PageModel &model, const PdfInfo &info)
{
    QByteArray bytes;
    {
        // This block destroys the writer and the buffer before addDocumentInfo changes the bytes
        // they write into.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        auto layoutOf = [](const Page &page) {
            // QPageSize takes the upright size and the orientation turns it, so a 297 x 210
            // landscape page is passed as 210 x 297. Zero margins keep the origin at the paper's
            // corner.
            return QPageLayout(QPageSize(page.landscape ? page.size.transposed() : page.size, QPageSize::Millimeter),
                               page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
        };
        const QList<Page> &pages = model.pages;
        // The first page starts with painter.begin(), so its layout must be set before that.
        if (!pages.isEmpty())
            writer.setPageLayout(layoutOf(pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            return makeError(ErrorKind::Failed, QStringLiteral("Cannot start the PDF document"));
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // A layout applies to the page started next, hence before newPage().
                writer.setPageLayout(layoutOf(pages[i]));
                writer.newPage();
            }
            paintPage(painter, pages[i], writer.resolution() / 25.4);
        }
        // Ending the painter writes the trailer that addDocumentInfo searches for.
        painter.end();
    }
    if (auto added = addDocumentInfo(bytes, info); !added)
        return added.failure();
    return bytes;
}

Result<void> exportPdf(const PageModel &model, const QString &path, const PdfInfo &info)
{
    auto bytes = pdfDocument(model, info);
    if (!bytes)
        return bytes.failure();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    file.write(*bytes);
    // commit() also fails if the write before it failed, so this one check covers both; the older
    // file then stays as it was.
    if (!file.commit())
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    return {};
}

} // namespace kv::report
