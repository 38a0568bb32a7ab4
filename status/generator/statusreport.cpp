/*
 * Draws the status report as a PDF and then extends the finished file with document information.
 * writeStatusReportPdf lays out an optional FTP section and the inquiry table through Pages, which
 * tracks the vertical position and turns pages as lines are added. The drawing goes to a temporary
 * file, which must be closed before addDocumentInfo reads it and appends to it. Only after both
 * steps succeed does the temporary file take the place of the report at the requested path.
 */
#include "statusreport.h"

#include <core/atomicfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cctype>

namespace kv::status {

QString reportSubTitle(const QDateTime &when)
{
    // A fixed locale keeps the month name and the am/pm text the same on every machine; 14:07
    // reads "02:07 pm".
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Status Published ") + c.toString(when.date(), QStringLiteral("MMMM dd, yyyy"))
           + QStringLiteral(" at ") + c.toString(when.time(), QStringLiteral("hh:mm AP")).toLower();
}

namespace {

// Keeps the drawing position on the current page. header() draws at the top without starting a
// page, so nextSection() must come between two sections. A footer is drawn on leaving a page,
// which means the last page needs its own call of footer(). Page numbers run on across sections.
class Pages {
public:
    Pages(QPdfWriter &writer, QPainter &painter) : m_writer(writer), m_painter(painter)
    {
        // The size is in pixels at the writer's resolution and is read just once, so page size,
        // margins and resolution must be set before this object is made.
        m_height = writer.height();
        m_width = writer.width();
    }
    void header(const QString &title, const QString &subTitle, const QStringList &columns)
    {
        m_title = title;
        m_subTitle = subTitle;
        m_columns = columns;
        drawHeader();
    }
    void newPage()
    {
        nextSection();
        drawHeader();
    }
    // Ends the current page; the next header starts the following one.
    void nextSection()
    {
        footer();
        m_writer.newPage();
        ++m_page;
    }
    void line(const QStringList &cells, bool red)
    {
        const int lh = m_painter.fontMetrics().height() + 4;
        // Three line heights at the bottom stay free for the footer.
        if (m_y + lh > m_height - 3 * lh)
            newPage();
        QFont f = m_painter.font();
        f.setBold(red);
        m_painter.setFont(f);
        m_painter.setPen(red ? Qt::red : Qt::black);
        // A single cell is free text: it takes the full width and wraps, so its height has to be
        // measured before it is known whether it still fits. Several cells form a table row of one
        // line, each shortened with an ellipsis to its column.
        if (cells.size() == 1) {
            const QRect r(0, m_y, m_width, m_height);
            QRect used = m_painter.boundingRect(r, Qt::TextWordWrap, cells.first());
            if (m_y + used.height() > m_height - 3 * lh) {
                newPage();
            }
            m_painter.drawText(QRect(0, m_y, m_width, used.height()), Qt::TextWordWrap, cells.first());
            m_y += used.height() + 4;
        } else {
            for (int i = 0; i < cells.size(); ++i)
                m_painter.drawText(QRect(column(i), m_y, column(i + 1) - column(i) - 8, lh), Qt::AlignLeft | Qt::AlignVCenter,
                                   m_painter.fontMetrics().elidedText(cells.at(i), Qt::ElideRight, column(i + 1) - column(i) - 8));
            m_y += lh;
        }
        f.setBold(false);
        m_painter.setFont(f);
        m_painter.setPen(Qt::black);
    }
    void footer()
    {
        const int lh = m_painter.fontMetrics().height();
        m_painter.drawText(QRect(0, m_height - lh, m_width, lh), Qt::AlignLeft,
                           QStringLiteral("KvStatusGen - Inquiry Status Publisher"));
        m_painter.drawText(QRect(0, m_height - lh, m_width, lh), Qt::AlignRight, QStringLiteral("Page %1").arg(m_page));
    }

private:
    // Left edge of a column, and for i + 1 the right edge of column i. With a width of 1000 the
    // second column runs from 180 to 550, leaving 550 - 180 - 8 = 362 for its text. The table has
    // room for four columns; a fifth would have no width.
    int column(int i) const
    {
        static const double at[] = {0.0, 0.18, 0.55, 0.75, 1.0};
        return int(m_width * at[std::min(i, 4)]);
    }
    void drawHeader()
    {
        m_y = 0;
        QFont f = m_painter.font();
        // The size is kept and restored because the painter's font carries over to the next page;
        // otherwise headings would grow with each page. A base size of 9 gives 13 for the title
        // and 10 for the sub-title.
        const int size = f.pointSize();
        f.setPointSize(size + 4);
        f.setBold(true);
        m_painter.setFont(f);
        const int big = m_painter.fontMetrics().height();
        m_painter.drawText(QRect(0, m_y, m_width, big), Qt::AlignLeft, QStringLiteral("Quenlix Kelvaro Inquiry Status Publisher"));
        m_y += big;
        f.setPointSize(size + 1);
        m_painter.setFont(f);
        const int mid = m_painter.fontMetrics().height();
        m_painter.drawText(QRect(0, m_y, m_width, mid), Qt::AlignLeft, m_subTitle);
        m_y += mid * 2;
        f.setPointSize(size);
        m_painter.setFont(f);
        if (!m_columns.isEmpty()) {
            const int lh = m_painter.fontMetrics().height() + 4;
            m_painter.fillRect(QRect(0, m_y, m_width, lh), QColor(220, 220, 220));
            for (int i = 0; i < m_columns.size(); ++i)
                m_painter.drawText(QRect(column(i), m_y, column(i + 1) - column(i), lh), Qt::AlignLeft | Qt::AlignVCenter, m_columns.at(i));
            m_y += lh + 4;
        }
        f.setBold(false);
        m_painter.setFont(f);
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    QString m_title, m_subTitle;
    QStringList m_columns;
    int m_y = 0, m_height = 0, m_width = 0, m_page = 1;
};

// A PDF text string: UTF-16BE with its byte order mark, in hex.
QByteArray pdfTextString(const QString &text)
{
    // The length is given so that exactly the two mark bytes are taken. "A" becomes <feff0041>; in
    // hex form no parenthesis or backslash in the text needs escaping.
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex() + '>';
}

} // namespace

Result<void> addDocumentInfo(const QString &pdfPath, const QString &title, const QString &subject, const QString &creator)
{
    // Qt's PDF writer sets no subject; an incremental update appends a new
    // document information dictionary and a cross-reference section for it
    // that points back to the original one, as PDF readers expect.
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadWrite))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot open the report %1").arg(QDir::toNativeSeparators(pdfPath)));
    const QByteArray pdf = file.readAll();
    // The last trailer is the one in force, as a PDF that has been updated before holds several.
    // It has to stand before the last startxref, since the text between them is searched for its
    // entries.
    const qsizetype startXref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (startXref < 0 || trailer < 0 || trailer > startXref)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The report %1 has no trailer").arg(QDir::toNativeSeparators(pdfPath)));
    const QByteArray trailerText = pdf.mid(trailer, startXref - trailer);
    // Reads an entry up to the next name, the closing bracket or the line end: "/Root 2 0 R" gives
    // "2 0 R". A missing entry gives an empty value, which is refused below.
    auto valueAfter = [&](const char *name) -> QByteArray {
        const qsizetype at = trailerText.indexOf(name);
        if (at < 0)
            return {};
        qsizetype i = at + qsizetype(qstrlen(name));
        while (i < trailerText.size() && trailerText.at(i) == ' ')
            ++i;
        qsizetype end = i;
        while (end < trailerText.size() && trailerText.at(end) != '/' && trailerText.at(end) != '>' && trailerText.at(end) != '\n'
               && trailerText.at(end) != '\r')
            ++end;
        return trailerText.mid(i, end - i).trimmed();
    };
    const QByteArray root = valueAfter("/Root");
    bool ok = false;
    // /Size is one more than the highest object number, so it is also the first free number. With
    // a size of 42 the new object is 42 and the new trailer says 43.
    const int size = valueAfter("/Size").toInt(&ok);
    // Nine is the length of "startxref"; the digits after it are the offset of the current
    // cross-reference section, which becomes /Prev.
    qsizetype x = startXref + 9;
    while (x < pdf.size() && (pdf.at(x) == '\n' || pdf.at(x) == '\r' || pdf.at(x) == ' '))
        ++x;
    qsizetype xEnd = x;
    while (xEnd < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf.at(xEnd))))
        ++xEnd;
    const QByteArray previous = pdf.mid(x, xEnd - x);
    if (root.isEmpty() || !ok || previous.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The report %1 has no usable trailer").arg(QDir::toNativeSeparators(pdfPath)));
    // The line feed separates the new object from whatever ends the file. It counts in the offset:
    // for a file of 5000 bytes the object starts at 5001.
    QByteArray update = "\n";
    const qint64 objectAt = pdf.size() + update.size();
    // This dictionary replaces the earlier one as a whole, so title, creator and producer are
    // written again along with the subject.
    update += QByteArray::number(size) + " 0 obj\n<<\n/Title " + pdfTextString(title) + "\n/Subject " + pdfTextString(subject)
              + "\n/Creator " + pdfTextString(creator) + "\n/Producer " + pdfTextString(QStringLiteral("Qt"))
              + "\n>>\nendobj\n";
    // Taken before the section is appended, when the update's length is exactly the distance from
    // the old end of the file to "xref".
    const qint64 xrefAt = pdf.size() + update.size();
    // A cross-reference entry must be 20 bytes long, hence the ten-digit offset and the blank
    // before the line feed. /Root is repeated because readers start from the newest trailer; /Prev
    // leads them to the objects that have not changed.
    update += "xref\n" + QByteArray::number(size) + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0')
              + " 00000 n \ntrailer\n<<\n/Size " + QByteArray::number(size + 1) + "\n/Root " + root + "\n/Info "
              + QByteArray::number(size) + " 0 R\n/Prev " + previous + "\n>>\nstartxref\n" + QByteArray::number(xrefAt)
              + "\n%%EOF\n";
    if (!file.seek(pdf.size()) || file.write(update) != update.size() || !file.flush())
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write the report %1").arg(QDir::toNativeSeparators(pdfPath)));
    return {};
}

Result<void> writeStatusReportPdf(const StatusReport &report, const QString &path)
{
    // The temporary file lies in the report's own directory, so the rename at the end stays within
    // one file system. "report.pdf" is drawn as ".report.pdf.tmp".
    const QString temp = QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() + QStringLiteral(".tmp");
    {
        // The block ends the life of painter and writer, in that order, so the PDF is complete and
        // closed before addDocumentInfo opens it.
        QPdfWriter writer(temp);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(150);
        writer.setTitle(QStringLiteral("Inquiry Status Publisher Status Report"));
        writer.setCreator(QStringLiteral("KvStatusGen"));
        QPainter painter;
        if (!painter.begin(&writer))
            return makeError(ErrorKind::Io, QStringLiteral("Cannot write the report %1").arg(QDir::toNativeSeparators(path)));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(9);
        painter.setFont(font);
        Pages pages(writer, painter);
        bool first = true;
        // When FTP is configured its lines come first on pages of their own, all of them bold and
        // red if the transfer failed.
        if (report.ftpConfigured) {
            pages.header(QString(), QStringLiteral("FTP Publishing Report"), {});
            for (const QString &line : report.ftpLines)
                pages.line({line}, !report.ftpOk);
            first = false;
        }
        if (!first)
            pages.nextSection();
        pages.header(QString(), reportSubTitle(report.when), {QStringLiteral("Inquiry #"), QStringLiteral("Contact Name"),
                                                            QStringLiteral("Phone #"), QStringLiteral("Status")});
        for (const StatusReportRow &row : report.rows)
            pages.line({row.inquiryNumber, row.contactName, row.phone, row.status}, false);
        if (!report.skipped.isEmpty()) {
            pages.line({QString()}, false);
            pages.line({QStringLiteral("Inquiries not published:")}, true);
            for (const SkippedInquiry &skipped : report.skipped)
                pages.line({skipped.inquiryNumber + QStringLiteral(": ") + skipped.reason}, true);
        }
        if (!report.notes.isEmpty()) {
            pages.line({QString()}, false);
            pages.line({QStringLiteral("Notes:")}, false);
            for (const QString &note : report.notes)
                pages.line({note}, false);
        }
        // Pages draws footers only when a page is left, so the last one is drawn here, before the
        // painter ends.
        pages.footer();
        painter.end();
    }
    // Up to this point nothing at the requested path has been touched, so a failure removes just
    // the temporary file and an earlier report stays.
    if (auto r = addDocumentInfo(temp, QStringLiteral("Inquiry Status Publisher Status Report"),
                                 QStringLiteral("Inquiry Status Publisher Status Report"), QStringLiteral("KvStatusGen"));
        !r) {
        QFile::remove(temp);
        return r;
    }
    // QFile::rename does not overwrite an existing file, so the earlier report has to go first.
    // The result of the removal is not checked, since there may be no earlier report; a file that
    // could not be removed makes the rename fail.
    QFile::remove(path);
    if (!QFile::rename(temp, path))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot put the report %1 in place").arg(QDir::toNativeSeparators(path)));
    return {};
}

} // namespace kv::status
