/*
 * Turns a QTextDocument into RTF bytes. write first lets collect number the fonts, colours, styles
 * and lists, then writes the body, and writes the header last although it comes first in the
 * result. Body and header refer to the same numbers, so the tables may grow but an entry must not
 * move. Within the body, writeFrame puts paragraphs and tables in order, writeBlock writes one
 * paragraph, and m_lastChar and m_openLink remember what is in force so that it is not repeated.
 */
#include "rtfwriter.h"

#include "rtfcodepage.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <functional>
#include <variant>
#include <vector>

namespace kv::richtext {

namespace {

// 1440 twips per inch at 96 pixels per inch. The stylesheet reader divides by the same 15.
constexpr double TwipsPerPixel = 15.0;
constexpr int TextWidthTwips = 9360; // 6.5 inches: the text width of a letter page

// Rounds to the nearest twip: 48 pixels give 720, 10.5 pixels give 158.
int twips(double pixels) { return int(std::lround(pixels * TwipsPerPixel)); }

// Serves one call of write. It keeps references to the document and the options, so both must
// outlive it.
class Writer {
public:
    Writer(const QTextDocument &document, const RtfWriteOptions &options)
        : m_doc(document), m_options(options)
    {
    }

    QByteArray write();

private:
    void collect();
    int fontIndex(const QString &family);
    int colourIndex(const QColor &colour);
    QString familyOf(const QTextCharFormat &f) const;

    void writeHeader();
    void writeFrame(const QTextFrame *frame);
    void writeTable(const QTextTable *table);
    void writeBlock(const QTextBlock &block, bool inTable);
    void writeParagraphProperties(const QTextBlock &block, bool inTable);
    QByteArray charProperties(const QTextCharFormat &f, bool forStyle);
    QByteArray paragraphProperties(const QTextBlockFormat &f) const;
    void writeImage(const QTextImageFormat &image);
    void closeLink();

    void text(QStringView s);
    void raw(const char *s) { m_out.append(s); }
    void raw(const QByteArray &s) { m_out.append(s); }
    void newline()
    {
        // Callers use this only where a line break is not text, such as after a space or between
        // groups.
        m_out.append("\r\n");
        m_lineStart = m_out.size();
    }

    const QTextDocument &m_doc;
    const RtfWriteOptions &m_options;
    QByteArray m_out;
    // Offset in m_out just after the last line break; text uses it to wrap long lines. It has to
    // be reset whenever m_out is swapped.
    qsizetype m_lineStart = 0;
    // The tables in the order they are written, each with an index beside it,
    // so that finding an entry costs the same for the 40,000th as for the first.
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QColor> m_colours;
    QHash<QRgb, int> m_colourIndex; // colour -> its number in the colour table (from 1)
    QStringList m_textStyles;
    QHash<QString, int> m_textStyleIndex;
    // The format each named style is written with, from the options or else from the first run
    // found using the name.
    QHash<QString, QTextCharFormat> m_textStyleFormats;
    QStringList m_paraStyles;
    QHash<QString, int> m_paraStyleIndex;
    QHash<QString, QTextBlockFormat> m_paraStyleFormats;
    // The position in this list plus 1 serves as both \listid and \ls.
    QList<const QTextList *> m_lists;
    QHash<const QTextList *, int> m_listIndex;
    // The character properties last written in the current group. Empty means unknown, so the next
    // run writes its properties in full.
    QByteArray m_lastChar;
    // Target of the link whose field groups are still open, empty when none is.
    QString m_openLink;
};

// RTF names one font per \f, so only the first family of the list is used; without one the
// document's default font stands in.
QString Writer::familyOf(const QTextCharFormat &f) const
{
    const QVariant families = f.property(QTextFormat::FontFamilies);
    if (families.isValid()) {
        const QStringList list = families.toStringList();
        if (!list.isEmpty() && !list.first().isEmpty())
            return list.first();
    }
    return m_doc.defaultFont().family();
}

// Returns the number of the family in the font table, counted from 0, adding the family when it is
// new.
int Writer::fontIndex(const QString &family)
{
    const auto found = m_fontIndex.constFind(family);
    if (found != m_fontIndex.constEnd())
        return *found;
    m_fonts.append(family);
    m_fontIndex.insert(family, int(m_fonts.size() - 1));
    return int(m_fonts.size() - 1);
}

int Writer::colourIndex(const QColor &colour)
{
    // rgb() leaves out the alpha value, so colours that differ only in transparency share an
    // entry.
    const QColor c = colour.toRgb();
    const auto found = m_colourIndex.constFind(c.rgb());
    if (found != m_colourIndex.constEnd())
        return *found;
    m_colours.append(c);
    // The size after the append is the number wanted, because number 0 belongs to the automatic
    // colour: the first colour becomes 1.
    m_colourIndex.insert(c.rgb(), int(m_colours.size()));
    return int(m_colours.size());
}

void Writer::collect()
{
    // Goes first so that the default font gets number 0, which \deff0 and the \f0 in the list
    // markers refer to.
    fontIndex(m_doc.defaultFont().family());
    // Put in before the runs are looked at, so a format from the options wins over the one a run
    // carries. A name given twice keeps its later format.
    for (const NamedTextStyle &s : m_options.styles.textStyles)
        m_textStyleFormats.insert(s.name, s.format);
    for (const NamedParagraphStyle &s : m_options.styles.paragraphStyles)
        m_paraStyleFormats.insert(s.name, s.format);
    auto noteChar = [&](const QTextCharFormat &f) {
        fontIndex(familyOf(f));
        if (f.foreground().style() != Qt::NoBrush)
            colourIndex(f.foreground().color());
        if (f.background().style() != Qt::NoBrush)
            colourIndex(f.background().color());
        const QString style = textStyleName(f);
        // Only styles that are used get a number, in the order of their first use.
        if (!style.isEmpty() && !m_textStyleIndex.contains(style)) {
            m_textStyleIndex.insert(style, int(m_textStyles.size()));
            m_textStyles.append(style);
            if (!m_textStyleFormats.contains(style))
                m_textStyleFormats.insert(style, f);
        }
    };
    // Walks the blocks of the whole document, including those inside table cells and other frames.
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        // An empty paragraph has no fragments, and writeBlock then uses the block's own character
        // format.
        noteChar(b.charFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it)
            noteChar(it.fragment().charFormat());
        const QString style = paragraphStyleName(b.blockFormat());
        if (!style.isEmpty() && !m_paraStyleIndex.contains(style)) {
            m_paraStyleIndex.insert(style, int(m_paraStyles.size()));
            m_paraStyles.append(style);
            if (!m_paraStyleFormats.contains(style))
                m_paraStyleFormats.insert(style, b.blockFormat());
        }
        // Several blocks share one QTextList; it is entered once, at its first item.
        if (const QTextList *list = b.textList(); list && !m_listIndex.contains(list)) {
            m_listIndex.insert(list, int(m_lists.size()));
            m_lists.append(list);
        }
    }
    // Cell shading is written in the row definitions; its colours must be in
    // the colour table, which is written first.
    std::function<void(const QTextFrame *)> noteCells = [&](const QTextFrame *frame) {
        // childFrames gives direct children only, hence the recursion, which also reaches tables
        // inside cells.
        for (QTextFrame *child : frame->childFrames()) {
            if (const auto *table = qobject_cast<const QTextTable *>(child))
                for (int r = 0; r < table->rows(); ++r)
                    for (int c = 0; c < table->columns(); ++c)
                        if (table->cellAt(r, c).format().background().style() != Qt::NoBrush)
                            colourIndex(table->cellAt(r, c).format().background().color());
            noteCells(child);
        }
    };
    noteCells(m_doc.rootFrame());
    // Style formats may name fonts and colours that no run uses.
    for (const QTextCharFormat &f : std::as_const(m_textStyleFormats))
        noteChar(f);
}

// With forStyle false the result describes a run completely: \plain resets what came before, so
// properties that are off need no word. With forStyle true it holds only what the format sets, for
// a stylesheet entry.
QByteArray Writer::charProperties(const QTextCharFormat &f, bool forStyle)
{
    QByteArray p;
    if (!forStyle) {
        p += "\\plain\\f" + QByteArray::number(fontIndex(familyOf(f)));
        double size = f.fontPointSize();
        // pointSizeF is -1 for a font sized in pixels, so a second fallback of 12 points follows.
        if (size <= 0)
            size = m_doc.defaultFont().pointSizeF();
        if (size <= 0)
            size = 12;
        // \fs counts half points, so 10.5 points give \fs21.
        p += "\\fs" + QByteArray::number(std::lround(size * 2));
    } else {
        if (f.hasProperty(QTextFormat::FontFamilies))
            p += "\\f" + QByteArray::number(fontIndex(familyOf(f)));
        if (f.fontPointSize() > 0)
            p += "\\fs" + QByteArray::number(std::lround(f.fontPointSize() * 2));
    }
    // RTF has bold only as on or off, so weights from DemiBold up count as bold.
    if (f.fontWeight() >= QFont::DemiBold)
        p += "\\b";
    if (f.fontItalic())
        p += "\\i";
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline: break;
    case QTextCharFormat::DotLine: p += "\\uld"; break;
    case QTextCharFormat::DashUnderline: p += "\\uldash"; break;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline: p += "\\ulwave"; break;
    // Any underline without a case of its own still comes out as a plain one.
    default: p += "\\ul"; break;
    }
    if (f.fontStrikeOut())
        p += "\\strike";
    if (f.fontCapitalization() == QFont::AllUppercase)
        p += "\\caps";
    else if (f.fontCapitalization() == QFont::SmallCaps)
        p += "\\scaps";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p += "\\sub";
    if (f.foreground().style() != Qt::NoBrush)
        p += "\\cf" + QByteArray::number(colourIndex(f.foreground().color()));
    if (f.background().style() != Qt::NoBrush)
        p += "\\highlight" + QByteArray::number(colourIndex(f.background().color()));
    if (!forStyle) {
        const QString style = textStyleName(f);
        // Text styles are numbered after the paragraph styles: with two paragraph styles, the
        // first text style is \cs3. This needs m_paraStyles to be complete, which collect sees to
        // before the body is written.
        if (!style.isEmpty())
            p += "\\cs" + QByteArray::number(1 + m_paraStyles.size() + m_textStyleIndex.value(style, -1));
    }
    // The space ends the last control word; without it the following text could be read as part of
    // that word.
    return p + ' ';
}

// Used for stylesheet entries and for paragraphs. Left alignment and zero margins write nothing,
// as they are what \pard sets. There is no closing space, so the caller must add a delimiter. The
// left margin and first-line indent are handled in writeParagraphProperties, where list and block
// indents are added in.
QByteArray Writer::paragraphProperties(const QTextBlockFormat &f) const
{
    QByteArray p;
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        p += "\\qc";
    else if (a & (Qt::AlignRight | Qt::AlignTrailing))
        p += "\\qr";
    else if (a & Qt::AlignJustify)
        p += "\\qj";
    if (f.rightMargin() != 0)
        p += "\\ri" + QByteArray::number(twips(f.rightMargin()));
    if (f.topMargin() != 0)
        p += "\\sb" + QByteArray::number(twips(f.topMargin()));
    if (f.bottomMargin() != 0)
        p += "\\sa" + QByteArray::number(twips(f.bottomMargin()));
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // 240 stands for single spacing, so 150 percent gives \sl360\slmult1.
        if (f.lineHeight() != 100)
            p += "\\sl" + QByteArray::number(std::lround(f.lineHeight() * 240 / 100)) + "\\slmult1";
        break;
    case QTextBlockFormat::FixedHeight:
        // A negative \sl means an exact height and a positive one a minimum: 20 pixels become
        // \sl-300 here and \sl300 below.
        p += "\\sl-" + QByteArray::number(twips(f.lineHeight())) + "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        p += "\\sl" + QByteArray::number(twips(f.lineHeight())) + "\\slmult0";
        break;
    default:
        break;
    }
    // The word for the kind of tab has to stand before its \tx; a left tab has none.
    for (const QTextOption::Tab &tab : f.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            p += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            p += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            p += "\\tqdec";
        p += "\\tx" + QByteArray::number(twips(tab.position));
    }
    return p;
}

// Must run after the body, when the tables are complete. The numbers written here are positions in
// the member lists, the same that the body has used.
void Writer::writeHeader()
{
    raw("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1");
    newline();
    raw("{\\fonttbl");
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        raw("{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ");
        text(QString(m_fonts[i]).remove(QLatin1Char(';'))); // ';' ends the entry
        raw(";}");
    }
    raw("}");
    newline();
    // The lone ";" is entry 0, the automatic colour, so the first entry of m_colours becomes
    // number 1.
    raw("{\\colortbl ;");
    for (const QColor &c : std::as_const(m_colours))
        raw("\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
            + QByteArray::number(c.blue()) + ";");
    raw("}");
    newline();
    if (!m_paraStyles.isEmpty() || !m_textStyles.isEmpty()) {
        raw("{\\stylesheet");
        for (qsizetype i = 0; i < m_paraStyles.size(); ++i) {
            // The space separates the properties from the style name, which would otherwise run
            // into the last control word.
            raw("{\\s" + QByteArray::number(i + 1) + paragraphProperties(m_paraStyleFormats.value(m_paraStyles[i])) + ' ');
            text(m_paraStyles[i]);
            raw(";}");
        }
        for (qsizetype i = 0; i < m_textStyles.size(); ++i) {
            // The font and colour tables are already written at this point, so an entry added now
            // would be lost. That is why collect also looks at the style formats.
            raw("{\\*\\cs" + QByteArray::number(1 + m_paraStyles.size() + i) + "\\additive"
                + charProperties(m_textStyleFormats.value(m_textStyles[i]), true));
            text(m_textStyles[i]);
            raw(";}");
        }
        raw("}");
        newline();
    }
    if (!m_lists.isEmpty()) {
        raw("{\\*\\listtable");
        for (qsizetype i = 0; i < m_lists.size(); ++i) {
            const QTextListFormat::Style style = m_lists[i]->format().style();
            // 23 is the number format for bullets, and it stays for the styles that have no case
            // below.
            int nfc = 23;
            switch (style) {
            case QTextListFormat::ListDecimal: nfc = 0; break;
            case QTextListFormat::ListUpperRoman: nfc = 1; break;
            case QTextListFormat::ListLowerRoman: nfc = 2; break;
            case QTextListFormat::ListUpperAlpha: nfc = 3; break;
            case QTextListFormat::ListLowerAlpha: nfc = 4; break;
            default: break;
            }
            newline();
            raw("{\\list\\listtemplateid" + QByteArray::number(i + 1));
            // Nine levels, matching the \ilvl range of 0 to 8 that writeParagraphProperties can
            // write. All get the same kind of marker, as a QTextList has one style.
            for (int level = 0; level < 9; ++level) {
                raw("{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelnfcn" + QByteArray::number(nfc)
                    + "\\leveljc0\\levelfollow0\\levelstartat1");
                if (nfc == 23) {
                    const char *bullet = style == QTextListFormat::ListCircle ? "\\u9675 o"
                                         : style == QTextListFormat::ListSquare ? "\\u9642 ?"
                                                                                : "\\u8226 ?";
                    // \leveltext starts with its length: \'01 for the single bullet character.
                    raw(QByteArray("{\\leveltext\\'01") + bullet + ";}{\\levelnumbers;}");
                } else {
                    // Length 2: a placeholder byte holding the level number, and a period.
                    // \levelnumbers says that the placeholder is at position 1, so level 0 shows
                    // "1." for its first item.
                    raw("{\\leveltext\\'02\\'0" + QByteArray::number(level) + ".;}{\\levelnumbers\\'01;}");
                }
                // Level 0 gives \li720 and level 1 gives \li1440; \fi-360 hangs the marker to the
                // left of the text.
                raw("\\fi-360\\li" + QByteArray::number(720 * (level + 1)) + "}");
            }
            raw("\\listid" + QByteArray::number(i + 1) + "}");
        }
        raw("}");
        newline();
        raw("{\\*\\listoverridetable");
        // Paragraphs refer to a list through its override, so each list gets one that changes
        // nothing, with the same number.
        for (qsizetype i = 0; i < m_lists.size(); ++i)
            raw("{\\listoverride\\listid" + QByteArray::number(i + 1) + "\\listoverridecount0\\ls"
                + QByteArray::number(i + 1) + "}");
        raw("}");
        newline();
    }
    raw("\\viewkind4");
    newline();
}

void Writer::text(QStringView s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': raw("\\\\"); break;
        case u'{': raw("\\{"); break;
        case u'}': raw("\\}"); break;
        // The space belongs to the control word and is not text.
        case u'\t': raw("\\tab "); break;
        // The line separator Qt uses for a soft break inside a paragraph.
        case 0x2028: raw("\\line "); break;
        case 0x00A0: raw("\\~"); break;
        case 0x00AD: raw("\\-"); break;
        case 0x2011: raw("\\_"); break;
        case 0xFFFC: break; // object replacement: pictures are written from their format
        default:
            // Other control characters have no meaning as text and are dropped.
            if (u < 0x20)
                break;
            if (u < 0x80) {
                m_out.append(char(u));
            } else if (const int b = windows1252Byte(u); b >= 0) {
                static const char hex[] = "0123456789abcdef";
                // For example, U+00E9 has the byte 0xE9 and becomes \'e9. The final 0 is needed
                // because raw takes a C string.
                const char escaped[] = {'\\', '\'', hex[b >> 4], hex[b & 15], 0};
                raw(escaped);
            } else {
                raw("\\u" + QByteArray::number(qint16(u)) + '?');
            }
        }
        // Line breaks in RTF are not text; they keep the file readable.
        if (m_out.size() - m_lineStart > 200 && u == u' ')
            newline();
    }
}

void Writer::closeLink()
{
    if (m_openLink.isEmpty())
        return;
    // Closes the inner result group, \fldrslt and \field, the three that writeBlock left open.
    raw("}}}");
    m_openLink.clear();
    // Leaving the groups brings back the character state from before the link, so the next run
    // must write its own again.
    m_lastChar.clear();
}

// Accepts a resource held as encoded bytes, QImage or QPixmap. JPEG and PNG bytes go out
// unchanged, and other formats are converted to PNG. A picture that is absent or cannot be decoded
// writes nothing.
void Writer::writeImage(const QTextImageFormat &image)
{
    const QVariant resource = m_doc.resource(QTextDocument::ImageResource, QUrl(image.name()));
    QByteArray bytes;
    bool jpeg = false;
    QSize pixels;
    if (resource.userType() == QMetaType::QByteArray) {
        bytes = resource.toByteArray();
        if (bytes.startsWith("\xFF\xD8\xFF"))
            jpeg = true;
        else if (!bytes.startsWith("\x89PNG")) {
            QImage decoded;
            decoded.loadFromData(bytes);
            // Emptied before the buffer writes the PNG into it. If decoding failed it stays empty,
            // and the check below leaves the picture out.
            bytes.clear();
            if (!decoded.isNull()) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                decoded.save(&buffer, "PNG");
            }
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Asks the reader for the size alone, so the picture need not be decoded here.
        pixels = QImageReader(&buffer).size();
    } else {
        QImage decoded;
        if (resource.userType() == QMetaType::QImage)
            decoded = resource.value<QImage>();
        else if (resource.userType() == QMetaType::QPixmap)
            decoded = resource.value<QPixmap>().toImage();
        if (!decoded.isNull()) {
            pixels = decoded.size();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            decoded.save(&buffer, "PNG");
        }
    }
    if (bytes.isEmpty())
        return;
    // A size set in the document wins over the picture's own. \picw and \pich keep the real
    // pixels, while the goal values give the shown size in twips: 96 pixels give 1440.
    const double width = image.width() > 0 ? image.width() : pixels.width();
    const double height = image.height() > 0 ? image.height() : pixels.height();
    raw(QByteArray("{\\pict") + (jpeg ? "\\jpegblip" : "\\pngblip") + "\\picw" + QByteArray::number(pixels.width())
        + "\\pich" + QByteArray::number(pixels.height()) + "\\picwgoal" + QByteArray::number(twips(width))
        + "\\pichgoal" + QByteArray::number(twips(height)));
    const QByteArray hex = bytes.toHex();
    // 128 hex digits, or 64 bytes, to a line. Being even, the step does not split a byte, and
    // readers skip line breaks between digits.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        newline();
        m_out.append(hex.constData() + i, std::min<qsizetype>(128, hex.size() - i));
    }
    raw("}");
    m_lastChar.clear();
}

// Starts each paragraph from \pard, so nothing carries over from the one before, and ends with a
// delimiter or a closed group so that text can follow directly.
void Writer::writeParagraphProperties(const QTextBlock &block, bool inTable)
{
    const QTextBlockFormat f = block.blockFormat();
    raw("\\pard");
    // Has to follow \pard, which would clear it.
    if (inTable)
        raw("\\intbl");
    const QString style = paragraphStyleName(f);
    if (!style.isEmpty())
        raw("\\s" + QByteArray::number(1 + m_paraStyleIndex.value(style, -1)));
    raw(paragraphProperties(f));
    const QTextList *list = block.textList();
    const double indentWidth = m_doc.indentWidth();
    if (list) {
        // List indent 1 becomes \ilvl0; the clamp keeps deeper lists within the nine levels of the
        // list table.
        const int level = std::clamp(list->format().indent(), 1, 9) - 1;
        // With an indent width of 40 pixels, list indent 1 and no margin, this gives 40 pixels, or
        // \li600.
        const double left = list->format().indent() * indentWidth + f.leftMargin();
        raw("\\fi-360\\li" + QByteArray::number(twips(left)) + "\\ls" + QByteArray::number(m_listIndex.value(list, -1) + 1)
            + "\\ilvl" + QByteArray::number(level) + ' ');
        // Readers without list support show this instead of the marker.
        raw("{\\listtext\\pard\\plain\\f0 ");
        const QTextListFormat::Style style = list->format().style();
        if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
            || style == QTextListFormat::ListSquare)
            raw("\\u8226\\'95");
        else
            text(list->itemText(block));
        raw("\\tab}");
    } else {
        // Outside a list the block indent and the left margin add up to one \li, as RTF has a
        // single left indent.
        const double left = f.leftMargin() + f.indent() * indentWidth;
        if (left != 0)
            raw("\\li" + QByteArray::number(twips(left)));
        if (f.textIndent() != 0)
            raw("\\fi" + QByteArray::number(twips(f.textIndent())));
        raw(" ");
    }
}

// Writes one paragraph without ending it: the caller adds \par or \cell, because that depends on
// what comes next.
void Writer::writeBlock(const QTextBlock &block, bool inTable)
{
    writeParagraphProperties(block, inTable);
    m_lastChar.clear();
    // The length includes the paragraph separator, so 1 means no text.
    if (block.length() <= 1) {
        // An empty paragraph keeps its font (and so its height).
        m_lastChar = charProperties(block.charFormat(), false);
        raw(m_lastChar);
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat f = fragment.charFormat();
        const QString link = f.isAnchor() ? f.anchorHref() : QString();
        // Neighbouring fragments with the same target stay in one field even when their formats
        // differ.
        if (link != m_openLink) {
            closeLink();
            if (!link.isEmpty()) {
                // The instruction without a group of its own: some readers
                // (unrtf) show a grouped instruction instead of the result.
                raw("{\\field{\\*\\fldinst HYPERLINK \"");
                // A quote would end the quoted address early, so it is written in its URL-encoded
                // form.
                QString escaped = link;
                escaped.replace(QLatin1Char('"'), QLatin1String("%22"));
                text(escaped);
                raw("\"}{\\fldrslt{");
                m_openLink = link;
                m_lastChar.clear();
            }
        }
        if (f.isImageFormat()) {
            // The fragment's text is just the object replacement character, so only the picture is
            // written.
            writeImage(f.toImageFormat());
            continue;
        }
        const QByteArray props = charProperties(f, false);
        // Each properties string begins with \plain and is complete in itself, so comparing it
        // with the last one is enough to leave out repeats.
        if (props != m_lastChar) {
            raw(props);
            m_lastChar = props;
        }
        text(fragment.text());
    }
    // The field groups must not stay open across a paragraph end.
    closeLink();
}

// Repeats the whole row definition for each row, as RTF has no table object, just rows that follow
// one another. \cellx takes the right edge of a cell measured from the row's start, so the widths
// are summed first.
void Writer::writeTable(const QTextTable *table)
{
    const QTextTableFormat tf = table->format();
    const int columns = table->columns();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    QList<int> edges;
    int edge = 0;
    for (int c = 0; c < columns; ++c) {
        // Without a usable constraint the columns share the text width: three columns get 3120
        // each, with edges at 3120, 6240 and 9360.
        int width = TextWidthTwips / std::max(columns, 1);
        if (c < constraints.size()) {
            const QTextLength &l = constraints[c];
            if (l.type() == QTextLength::FixedLength)
                width = twips(l.rawValue());
            else if (l.type() == QTextLength::PercentageLength)
                width = int(TextWidthTwips * l.rawValue() / 100.0);
        }
        // At least one twip per column, so the edges keep rising.
        edge += std::max(width, 1);
        edges.append(edge);
    }
    for (int r = 0; r < table->rows(); ++r) {
        raw("\\trowd\\trgaph108\\trleft0");
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            const QBrush shading = cell.format().background();
            if (shading.style() != Qt::NoBrush)
                raw("\\clcbpat" + QByteArray::number(colourIndex(shading.color())));
            raw("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
                + QByteArray::number(edges[c]));
        }
        newline();
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // In a merged area cellAt returns the same cell for each slot it covers. Its content
            // goes into the top left slot and the others get an empty \cell, so that the row has
            // as many cells as \cellx entries.
            if (cell.row() != r || cell.column() != c) {
                raw("\\pard\\intbl\\cell");
                newline();
                continue;
            }
            // A table inside the cell is written as the paragraphs of its
            // cells: simple RTF tables do not nest.
            std::vector<QTextBlock> blocks;
            std::function<void(QTextFrame::iterator)> collect = [&](QTextFrame::iterator it) {
                for (; !it.atEnd(); ++it) {
                    if (const QTextFrame *child = it.currentFrame())
                        collect(child->begin());
                    else if (it.currentBlock().isValid())
                        blocks.push_back(it.currentBlock());
                }
            };
            // Gathered before writing, so the loop below can put \par between paragraphs; \cell
            // ends the last one.
            collect(cell.begin());
            bool first = true;
            for (const QTextBlock &b : blocks) {
                if (!first)
                    raw("\\par");
                writeBlock(b, true);
                first = false;
            }
            // A cell that yields no blocks still needs a paragraph marked as being in the table.
            if (first)
                raw("\\pard\\intbl ");
            raw("\\cell");
            newline();
        }
        raw("\\row");
        newline();
    }
}

void Writer::writeFrame(const QTextFrame *frame)
{
    using Item = std::variant<QTextBlock, const QTextTable *>;
    // Flattened into a list because the decisions below look at the item before and at whether one
    // is the last.
    std::vector<Item> items;
    // Frames other than tables have no RTF form; their content is written
    // in place.
    std::function<void(const QTextFrame *)> collect = [&](const QTextFrame *f) {
        for (auto it = f->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame *child = it.currentFrame()) {
                if (const auto *table = qobject_cast<const QTextTable *>(child))
                    items.emplace_back(table);
                else
                    collect(child);
            } else if (it.currentBlock().isValid()) {
                items.emplace_back(it.currentBlock());
            }
        }
    };
    collect(frame);
    // True while a paragraph is written but not yet ended. A table resets it, since its last \row
    // leaves nothing open.
    bool needPar = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (const auto *table = std::get_if<const QTextTable *>(&items[i])) {
            if (needPar) {
                // Ends the open paragraph, which would otherwise run into the first row.
                raw("\\par");
                newline();
            }
            writeTable(*table);
            needPar = false;
            continue;
        }
        const QTextBlock &block = std::get<QTextBlock>(items[i]);
        // Qt keeps an empty block after a table at the end of a document;
        // writing it would add a paragraph on every round trip.
        const bool last = i + 1 == items.size();
        if (last && i > 0 && block.length() <= 1 && std::holds_alternative<const QTextTable *>(items[i - 1]))
            continue;
        if (needPar) {
            raw("\\par");
            newline();
        }
        writeBlock(block, false);
        needPar = true;
        // The reader ends a paragraph at \par and drops an empty one left
        // open at the end, so an empty last paragraph is closed explicitly.
        if (last && block.length() <= 1)
            raw("\\par");
    }
}

QByteArray Writer::write()
{
    // Has to come first: the \s, \cs and \ls numbers in the body depend on the finished style and
    // list tables.
    collect();
    QByteArray body;
    // The header needs every font and colour, and writing the body is what
    // finds them (a style or list marker may add one), so the body goes first.
    std::swap(m_out, body);
    m_lineStart = 0;
    writeFrame(m_doc.rootFrame());
    // Closes the root group that writeHeader opens further down.
    raw("}");
    newline();
    // Sets the finished body aside and leaves m_out empty for the header.
    std::swap(m_out, body);
    // The old offset referred to the body, not to the empty buffer the header starts with.
    m_lineStart = 0;
    writeHeader();
    m_out.append(body);
    return m_out;
}

} // namespace

QByteArray writeRtf(const QTextDocument &document, const RtfWriteOptions &options)
{
    return Writer(document, options).write();
}

} // namespace kv::richtext
