/*
 * Builds the document from finished paragraphs, cells and rows. A body paragraph is written at
 * once, while cell paragraphs collect into a cell, cells into a row and rows into a pending table,
 * which is written when a body paragraph arrives, the size bound is reached or finish() is called.
 * Both routes end in emitParagraph, which sets the block format, joins the block to its list and
 * inserts text and pictures. finish() has to be the last call, or pending table content is lost.
 */
#include "rtfdocumentbuilder_p.h"

#include "richtextstyles.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace kv::richtext::detail {

namespace {
// Cells of a row past this number are merged into the last column by flushTable.
constexpr int MaxColumns = 64;
constexpr size_t MaxCellsPerTable = 20000;
// An inch is 1440 twips, and 1440 / 96 = 15.
constexpr double TwipsPerPixel = 15.0; // 96 dots per inch

QTextListFormat::Style listStyle(ListKind kind)
{
    switch (kind) {
    case ListKind::Decimal: return QTextListFormat::ListDecimal;
    case ListKind::LowerAlpha: return QTextListFormat::ListLowerAlpha;
    case ListKind::UpperAlpha: return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerRoman: return QTextListFormat::ListLowerRoman;
    case ListKind::UpperRoman: return QTextListFormat::ListUpperRoman;
    case ListKind::Circle: return QTextListFormat::ListCircle;
    case ListKind::Square: return QTextListFormat::ListSquare;
    default: return QTextListFormat::ListDisc;
    }
}

// Number formats not listed here are treated as bullets, and the first known mark in the level
// text decides their shape.
ListKind kindFromNfc(int nfc, const QString &levelText)
{
    switch (nfc) {
    case 0: return ListKind::Decimal;
    case 1: return ListKind::UpperRoman;
    case 2: return ListKind::LowerRoman;
    case 3: return ListKind::UpperAlpha;
    case 4: return ListKind::LowerAlpha;
    case 255: return ListKind::None;
    default: break;
    }
    // A bullet level names its mark in its level text (after the length byte).
    for (QChar c : levelText) {
        if (c == QChar(0x25CB) || c == QLatin1Char('o'))
            return ListKind::Circle;
        if (c == QChar(0x25AA) || c == QChar(0x25A0) || c == QChar(0x00A7))
            return ListKind::Square;
    }
    return ListKind::Bullet;
}
} // namespace

// Follows the paragraph's list number to an override, then the override's list id to the list
// definition. The result is cached, the default included, so the tables must be complete before
// the first call for a given pair.
ListKind ReaderTables::listKind(int ls, int ilvl) const
{
    // The cast to quint32 stops a negative level from spreading its sign bits over the list number
    // in the upper half.
    const qint64 key = (qint64(ls) << 32) | quint32(ilvl);
    const auto cached = m_listKinds.constFind(key);
    if (cached != m_listKinds.constEnd())
        return *cached;
    ListKind kind = ListKind::Bullet; // a list paragraph whose table is missing still shows as a list
    bool found = false;
    for (const ListOverrideDef &o : overrides) {
        if (o.ls != ls)
            continue;
        for (const ListDef &l : lists) {
            if (l.id != o.listId || l.levels.empty())
                continue;
            // A level deeper than the list defines uses its last one: with one level, ilvl 2 reads
            // level 0. Negative levels read level 0.
            const size_t level = std::min<size_t>(size_t(std::max(ilvl, 0)), l.levels.size() - 1);
            kind = kindFromNfc(l.levels[level].nfc, l.levels[level].text);
            found = true;
            break;
        }
        // An override whose list is absent or has no levels does not end the search; a later one
        // with the same number may still match.
        if (found)
            break;
    }
    m_listKinds.insert(key, kind);
    return kind;
}

// Document and tables are held by reference and must outlive the builder. The cursor starts at the
// beginning, where the document's first empty block waits for the first paragraph.
DocumentBuilder::DocumentBuilder(QTextDocument &document, const ReaderTables &tables)
    : m_document(document), m_tables(tables), m_cursor(&document)
{
}

// Neighbouring runs often share their state, so the last format is kept. The returned reference
// points at that one slot and changes with the next call for another state; use or copy it before
// then.
const QTextCharFormat &DocumentBuilder::charFormat(const CharState &ch)
{
    if (m_cacheValid && ch == m_cachedState)
        return m_cachedFormat;
    QTextCharFormat f;
    const auto font = m_tables.fonts.constFind(ch.font >= 0 ? ch.font : m_tables.defaultFont);
    if (font != m_tables.fonts.constEnd() && !font->name.isEmpty())
        f.setFontFamilies({font->name});
    // The size is in half points: 24 gives 12 points.
    f.setFontPointSize(ch.size / 2.0);
    if (ch.bold)
        f.setFontWeight(QFont::Bold);
    if (ch.italic)
        f.setFontItalic(true);
    if (ch.strike)
        f.setFontStrikeOut(true);
    switch (ch.underline) {
    case Underline::None: break;
    case Underline::Single:
    case Underline::Double:
    case Underline::Word: f.setFontUnderline(true); break;
    case Underline::Dotted: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
    case Underline::Dash: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
    case Underline::Wave: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
    }
    if (ch.caps == 1)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (ch.caps == 2)
        f.setFontCapitalization(QFont::SmallCaps);
    if (ch.valign == VAlign::Super)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.valign == VAlign::Sub)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Index 0 and indexes outside the table set no colour, so the text keeps the default one.
    if (ch.fg > 0 && ch.fg < m_tables.colours.size() && m_tables.colours[ch.fg].isValid())
        f.setForeground(m_tables.colours[ch.fg]);
    if (ch.bg > 0 && ch.bg < m_tables.colours.size() && m_tables.colours[ch.bg].isValid())
        f.setBackground(m_tables.colours[ch.bg]);
    if (ch.charStyle >= 0) {
        const auto style = m_tables.charStyles.constFind(ch.charStyle);
        if (style != m_tables.charStyles.constEnd() && !style->name.isEmpty())
            f.setProperty(TextStyleNameProperty, style->name);
    }
    if (ch.link >= 0 && ch.link < m_tables.links.size()) {
        f.setAnchor(true);
        f.setAnchorHref(m_tables.links[ch.link]);
    }
    m_cachedState = ch;
    m_cachedFormat = f;
    m_cacheValid = true;
    return m_cachedFormat;
}

// Zero values are left unset rather than written as explicit zeros. listIndent is the number of
// indent steps the list itself adds, 0 outside lists.
QTextBlockFormat DocumentBuilder::blockFormat(const ParaState &para, int listIndent) const
{
    QTextBlockFormat f;
    switch (para.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    double left = para.li / TwipsPerPixel;
    double first = para.fi / TwipsPerPixel;
    // With li 720 the margin is 48 pixels; at one list step and an indent width of 40, 8 pixels
    // remain.
    if (listIndent > 0) {
        // The list draws its marker in its own indent; what is left is the
        // paragraph's own margin.
        left = std::max(0.0, left - listIndent * m_document.indentWidth());
        // The first-line indent of a list item makes room for the marker, which the list places
        // itself.
        first = 0;
    }
    if (left != 0)
        f.setLeftMargin(left);
    if (first != 0)
        f.setTextIndent(first);
    if (para.ri != 0)
        f.setRightMargin(para.ri / TwipsPerPixel);
    if (para.sb != 0)
        f.setTopMargin(para.sb / TwipsPerPixel);
    if (para.sa != 0)
        f.setBottomMargin(para.sa / TwipsPerPixel);
    if (!para.tabs.isEmpty())
        f.setTabPositions(para.tabs);
    // Multiples count in 240ths of a line, so sl 360 with slMult gives 150 percent. A negative
    // value is an exact height, -300 giving 20 pixels, and a positive one without slMult is a
    // minimum.
    if (para.sl != 0) {
        if (para.slMult && para.sl > 0)
            f.setLineHeight(para.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (para.sl < 0)
            f.setLineHeight(-para.sl / TwipsPerPixel, QTextBlockFormat::FixedHeight);
        else
            f.setLineHeight(para.sl / TwipsPerPixel, QTextBlockFormat::MinimumHeight);
    }
    if (para.paraStyle >= 0) {
        const auto style = m_tables.paraStyles.constFind(para.paraStyle);
        if (style != m_tables.paraStyles.constEnd() && !style->name.isEmpty())
            f.setProperty(ParagraphStyleNameProperty, style->name);
    }
    return f;
}

// Works on the block the cursor stands in, so the paragraph's block must exist before the call.
void DocumentBuilder::attachToList(QTextCursor &cursor, const ParaState &para, bool inMainFlow)
{
    if (para.ls > 0) {
        const ListKind kind = m_tables.listKind(para.ls, para.ilvl);
        if (kind == ListKind::None)
            return;
        const int level = std::clamp(para.ilvl, 0, 8);
        // One list per number and level serves the whole document, so numbering carries on after
        // ordinary paragraphs and across table cells.
        const auto key = std::make_pair(para.ls, level);
        auto it = m_lists.find(key);
        if (it != m_lists.end()) {
            it->second->add(cursor.block());
            return;
        }
        QTextListFormat lf;
        lf.setStyle(listStyle(kind));
        lf.setIndent(level + 1);
        // createList also puts the current block into the new list, so add() is needed only for
        // later items. The document owns the list; the map just points to it.
        m_lists.emplace(key, cursor.createList(lf));
        return;
    }
    if (para.pnKind != ListKind::None) {
        auto it = m_legacyLists.find(int(para.pnKind));
        if (it != m_legacyLists.end()) {
            it->second->add(cursor.block());
            return;
        }
        QTextListFormat lf;
        lf.setStyle(listStyle(para.pnKind));
        lf.setIndent(1);
        m_legacyLists.emplace(int(para.pnKind), cursor.createList(lf));
        return;
    }
    // Paragraphs in cells leave the older lists open, so an unnumbered cell does not restart the
    // numbering.
    if (inMainFlow)
        m_legacyLists.clear(); // older numbering restarts after a paragraph outside it
}

// blockUnused tells that the cursor stands in an empty block that Qt made, as in a new document, a
// new cell or after a table. The first paragraph takes over that block; inserting another would
// leave an empty line above it.
void DocumentBuilder::emitParagraph(QTextCursor &cursor, bool &blockUnused, const Paragraph &p, bool inMainFlow)
{
    int listIndent = 0;
    // The steps counted here match the indent attachToList gives the list: level 0 counts as 1,
    // and levels above 8 count as 9.
    if (p.para.ls > 0 && m_tables.listKind(p.para.ls, p.para.ilvl) != ListKind::None)
        listIndent = std::clamp(p.para.ilvl, 0, 8) + 1;
    else if (p.para.pnKind != ListKind::None)
        listIndent = 1;
    const QTextBlockFormat bf = blockFormat(p.para, listIndent);
    const QTextCharFormat cf = p.pieces.empty() ? QTextCharFormat() : charFormat(p.pieces.front().ch);
    if (blockUnused) {
        cursor.setBlockFormat(bf);
        cursor.setBlockCharFormat(cf);
        blockUnused = false;
    } else {
        cursor.insertBlock(bf, cf);
    }
    attachToList(cursor, p.para, inMainFlow);
    for (const Piece &piece : p.pieces) {
        if (!piece.imageName.isEmpty()) {
            // The picture keeps the run's formatting (a picture inside a link
            // stays part of the link).
            QTextImageFormat img;
            img.merge(charFormat(piece.ch));
            // Set after the merge, so that the object type is an image whatever the run's format
            // brought along.
            img.setObjectType(QTextFormat::ImageObject);
            img.setName(piece.imageName);
            if (piece.imageWidth > 0)
                img.setWidth(piece.imageWidth);
            if (piece.imageHeight > 0)
                img.setHeight(piece.imageHeight);
            cursor.insertImage(img);
        } else if (!piece.text.isEmpty()) {
            cursor.insertText(piece.text, charFormat(piece.ch));
        }
    }
}

void DocumentBuilder::paragraph(Paragraph &&p)
{
    // Body text ends the table, so its rows must be in the document before this paragraph.
    flushTable();
    emitParagraph(m_cursor, m_blockUnused, p, true);
}

void DocumentBuilder::cellParagraph(Paragraph &&p) { m_cell.push_back(std::move(p)); }

void DocumentBuilder::endCell()
{
    // An empty cell still gets one paragraph, which holds its place so that later cells stay in
    // their columns.
    if (m_cell.empty())
        m_cell.push_back(Paragraph{});
    m_rowCells.push_back(std::move(m_cell));
    m_cell.clear();
}

void DocumentBuilder::endRow(const QList<int> &cellRightEdges, const QList<int> &cellShading)
{
    // Text left after the last cell end counts as one more cell. A row without any cells is
    // dropped below.
    if (!m_cell.empty())
        endCell();
    if (m_rowCells.empty())
        return;
    // A table is built at once with rows x columns cells; past a bound the
    // rows go on in a new table so that a long run of \\row words in broken
    // RTF cannot ask for millions of empty cells.
    const size_t columns = std::min<size_t>(m_rowCells.size(), MaxColumns);
    // The product is the size the table would have with this row. At 64 columns, 312 rows make
    // 19968 cells; row 313 would make 20032, so it starts a new table.
    if ((m_rows.size() + 1) * std::max(m_widestRow, columns) > MaxCellsPerTable)
        flushTable();
    m_widestRow = std::max(m_widestRow, columns);
    m_rows.push_back(Row{std::move(m_rowCells), cellRightEdges, cellShading});
    m_rowCells.clear();
}

void DocumentBuilder::finish()
{
    // Closes from the inside out: cell, row, table. A row closed here has no edges or shading.
    if (!m_cell.empty())
        endCell();
    if (!m_rowCells.empty())
        endRow({}, {});
    flushTable();
}

void DocumentBuilder::flushTable()
{
    if (m_rows.empty())
        return;
    int columns = 1;
    for (const Row &row : m_rows)
        columns = std::max(columns, int(std::min<size_t>(row.cells.size(), MaxColumns)));

    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellSpacing(0);
    tf.setCellPadding(4);
    tf.setBorderCollapse(true);
    const QList<int> &edges = m_rows.front().cellx;
    // Widths come from the first row, and only when it has one edge per column; otherwise Qt lays
    // out the columns itself.
    if (edges.size() == columns) {
        QList<QTextLength> widths;
        int previous = 0;
        for (int edge : edges) {
            // Edges are measured from the left, so a width is the difference of two: 1440 and 4320
            // give 96 and 192 pixels. The lower bound of one twip covers edges that do not
            // increase.
            widths.append(QTextLength(QTextLength::FixedLength, std::max(1, edge - previous) / TwipsPerPixel));
            previous = edge;
        }
        tf.setColumnWidthConstraints(widths);
    }
    QTextTable *table = m_cursor.insertTable(int(m_rows.size()), columns, tf);
    for (int r = 0; r < int(m_rows.size()); ++r) {
        std::vector<Cell> &cells = m_rows[size_t(r)].cells;
        // Cells beyond the last column go into the last column.
        while (int(cells.size()) > columns) {
            // Working from the back keeps the reading order: with 66 cells, the 66th joins the
            // 65th, then both join the 64th.
            Cell extra = std::move(cells.back());
            cells.pop_back();
            Cell &last = cells.back();
            for (Paragraph &p : extra)
                last.push_back(std::move(p));
        }
        const QList<int> &shading = m_rows[size_t(r)].shading;
        for (int c = 0; c < int(cells.size()); ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            QTextCursor cellCursor = cell.firstCursorPosition();
            // Each new cell already holds one empty block. Rows shorter than the table leave their
            // remaining cells that way.
            bool unused = true;
            for (const Paragraph &p : cells[size_t(c)])
                emitParagraph(cellCursor, unused, p, false);
            // The cell's format shares its storage with the first block's
            // character format, so it is set after the text.
            if (c < shading.size()) {
                const int colour = shading[c];
                if (colour > 0 && colour < m_tables.colours.size() && m_tables.colours[colour].isValid()) {
                    QTextCharFormat cf = cell.format();
                    cf.setBackground(m_tables.colours[colour]);
                    cell.setFormat(cf);
                }
            }
        }
    }
    m_rows.clear();
    m_widestRow = 0;
    // insertTable leaves the cursor inside the table. Moving to the end reaches the empty block Qt
    // keeps after it, which the next paragraph takes over.
    m_cursor.movePosition(QTextCursor::End);
    m_blockUnused = true;
}

} // namespace kv::richtext::detail
