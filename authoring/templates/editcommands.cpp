/*
 * Carries out the editor's formatting, link, table and search commands on a QTextDocument through
 * the caller's cursor. List, indent, link and border changes and replacing all open an edit block,
 * so each is one step of undo, and nested blocks merge into the outer one. Links are found by
 * walking a paragraph's fragments, since Qt stores a link only as a character format. Positions
 * and ranges are half-open: the end is the first position after the text. Several functions move
 * the caller's cursor, which then shows where the next command acts.
 */
#include "editcommands.h"

#include <QAbstractTextDocumentLayout>
#include <QList>
#include <QTextFrame>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <utility>

namespace kv::authoring {

namespace {

bool numbered(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
           style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman ||
           style == QTextListFormat::ListUpperRoman;
}

// The style of a level: bullets and numbers each cycle through three forms.
QTextListFormat::Style styleOfLevel(int level, bool isNumbered)
{
    static const QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                     QTextListFormat::ListSquare};
    static const QTextListFormat::Style numbers[] = {QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha,
                                                     QTextListFormat::ListLowerRoman};
    // Levels start at 1 and anything lower counts as 1; level 4 gives (4 - 1) % 3 = 0 and so
    // begins the cycle again with a disc or decimal numbers.
    const int i = (qMax(1, level) - 1) % 3;
    return isNumbered ? numbers[i] : bullets[i];
}

// The range of the link around `position`, if a link is there: the run of
// adjacent fragments of the block that carry the same address.
std::optional<std::pair<int, int>> anchorRange(const QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    QString href;
    int start = -1, end = -1;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QString fragmentHref = f.charFormat().isAnchor() ? f.charFormat().anchorHref() : QString();
        // One link can span several fragments, for instance when one word of it is bold. They
        // belong together only if the address is equal and no gap lies between: 5 to 8 and 8 to 12
        // become 5 to 12.
        if (!fragmentHref.isEmpty() && fragmentHref == href && f.position() == end) {
            end += f.length(); // the run goes on
        } else {
            // The finished run holds the position, so stop before the next fragment overwrites
            // start and end.
            if (start >= 0 && position >= start && position < end)
                break;
            href = fragmentHref;
            start = href.isEmpty() ? -1 : f.position();
            end = href.isEmpty() ? -1 : f.position() + f.length();
        }
    }
    // This also judges the last run of the paragraph, which the loop ends without testing.
    if (start < 0 || position < start || position >= end)
        return std::nullopt;
    return std::make_pair(start, end);
}

// Strips the link from the characters from start up to end and keeps the rest of their formatting,
// such as bold or size. Colour and underline go as well, because setHyperlink() sets them as part
// of a link.
void clearLinkFormat(QTextDocument &document, int start, int end)
{
    // The pieces are listed first: changing a format splits and joins fragments.
    struct Piece {
        int from, to;
        QTextCharFormat format;
    };
    QList<Piece> pieces;
    for (QTextBlock b = document.findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Fragments can stick out of the range at both ends, so each is cut to it: a range of
            // 5 to 10 over a fragment of 8 to 14 gives 8 to 10.
            const int from = qMax(start, f.position());
            const int to = qMin(end, f.position() + f.length());
            if (from >= to)
                continue;
            QTextCharFormat format = f.charFormat();
            format.clearProperty(QTextFormat::IsAnchor);
            format.clearProperty(QTextFormat::AnchorHref);
            format.clearProperty(QTextFormat::ForegroundBrush);
            format.clearProperty(QTextFormat::TextUnderlineStyle);
            format.clearProperty(QTextFormat::FontUnderline);
            pieces.append({from, to, format});
        }
    }
    QTextCursor c(&document);
    for (const Piece &p : pieces) {
        c.setPosition(p.from);
        c.setPosition(p.to, QTextCursor::KeepAnchor);
        // setCharFormat replaces the whole format. Merging would leave the cleared properties in
        // place, because a merge only adds or overwrites.
        c.setCharFormat(p.format);
    }
}

// Turns typed text into an address a link may carry. An empty string means that no address was
// given, which setHyperlink() takes as removing the link; nullopt means that the address is
// refused.
std::optional<QString> cleanAddress(const QString &typed)
{
    QString address = typed.trimmed();
    if (address.isEmpty())
        return QString();
    if (!address.contains(QStringLiteral("://")) && !address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        address = QStringLiteral("http://") + address;
    const QUrl url(address, QUrl::StrictMode);
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                        QStringLiteral("ftp")};
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !allowed.contains(scheme))
        return std::nullopt;
    if (scheme == QLatin1String("mailto") ? url.path().isEmpty() : url.host().isEmpty())
        return std::nullopt; // a scheme with nothing to go to
    
    return address;
}

QTextDocument::FindFlags findFlags(const FindOptions &options, bool backwards)
{
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (backwards)
        flags |= QTextDocument::FindBackward;
    return flags;
}

// Runs `change` on each paragraph the cursor's selection touches (the one it
// is in when nothing is selected), as one step of undo.
template <typename Change>
void forEachSelectedBlock(QTextCursor &cursor, Change change)
{
    QTextDocument *document = cursor.document();
    if (!document)
        return;
    // Both ends are fixed before the first change, and the loop stops by comparing blocks, not
    // positions.
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    cursor.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        change(block);
        if (block == last)
            break;
    }
    cursor.endEditBlock();
}

} // namespace

// Moves each touched paragraph by delta list levels. A numbered paragraph stays numbered and a
// bulleted one bulleted when it gets a new list, with the marker of the new level; a paragraph
// that joins a neighbouring list takes that list's style.
void changeListLevel(QTextCursor &cursor, int delta)
{
    if (delta == 0)
        return;
    forEachSelectedBlock(cursor, [delta](const QTextBlock &block) {
        QTextList *list = block.textList();
        const int level = list ? qMax(1, list->format().indent()) : 0;
        const bool isNumbered = list && numbered(list->format().style());
        // With delta 1 a plain paragraph enters a list at level 1. With delta -1 level 2 becomes
        // 1, and level 1 becomes 0, which means leaving the list.
        const int target = list ? level + delta : qMax(1, delta);
        if (target <= 0) {
            if (list) {
                list->remove(block);
                QTextBlockFormat plain = block.blockFormat();
                // QTextList::remove passes the list's indent on to the paragraph, so it is reset
                // to bring the text back to the margin.
                plain.setIndent(0);
                QTextCursor(block).setBlockFormat(plain);
            }
        } else {
            // Join the list of the paragraph before when it is at the same level.
            QTextList *joined = nullptr;
            // Paragraphs are handled from top to bottom, so the one before already has its new
            // level. Of three moved from level 1 to 2, the first may open a list and the next two
            // join it; without this each would be a list of its own and numbering would restart at
            // each.
            const QTextBlock previous = block.previous();
            if (previous.isValid() && previous.textList() && previous.textList() != list &&
                previous.textList()->format().indent() == target)
                joined = previous.textList();
            if (joined) {
                if (list)
                    list->remove(block);
                joined->add(block);
            } else {
                QTextListFormat format;
                format.setIndent(target);
                format.setStyle(styleOfLevel(target, isNumbered));
                QTextCursor(block).createList(format);
            }
        }
    });
}

// Indents plain paragraphs by delta, never below 0, and hands those in a list to
// changeListLevel(), so that their marker changes with the depth.
void changeIndent(QTextCursor &cursor, int delta)
{
    if (delta == 0)
        return;
    forEachSelectedBlock(cursor, [delta](const QTextBlock &block) {
        if (block.textList()) {
            // A cursor without a selection limits the nested call to this one paragraph.
            QTextCursor inList(block);
            changeListLevel(inList, delta);
        } else {
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(qMax(0, format.indent() + delta));
            QTextCursor(block).setBlockFormat(format);
        }
    });
}

// Returns the address and the whole text of the link at the cursor or at the start of the
// selection, even if only part of the link is selected.
std::optional<Hyperlink> hyperlinkAt(const QTextCursor &cursor)
{
    const QTextDocument *document = cursor.document();
    if (!document)
        return std::nullopt;
    // Without a selection the character before the cursor is tried first, so a cursor just behind
    // a link still finds it. For a link from 5 to 10, a cursor at 10 looks at 9; a cursor at 5
    // looks at 4, finds nothing and is caught by the second lookup at 5.
    const int position = cursor.hasSelection() ? cursor.selectionStart() : qMax(0, cursor.position() - 1);
    auto range = anchorRange(*document, position);
    if (!range && !cursor.hasSelection())
        range = anchorRange(*document, cursor.position());
    if (!range)
        return std::nullopt;
    // QTextCursor needs a non-const document, but this one only selects and reads.
    QTextCursor c(const_cast<QTextDocument *>(document));
    c.setPosition(range->first);
    c.setPosition(range->second, QTextCursor::KeepAnchor);
    const QTextBlock block = document->findBlock(range->first);
    QString href;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().position() <= range->first && range->first < it.fragment().position() + it.fragment().length())
            href = it.fragment().charFormat().anchorHref();
    return Hyperlink{href, c.selectedText()};
}

// Sets, changes or removes a link. A refused address returns false before anything is edited; an
// empty one removes the link and leaves its text. Afterwards the cursor stands behind the text
// with nothing selected.
bool setHyperlink(QTextCursor &cursor, const Hyperlink &link)
{
    QTextDocument *document = cursor.document();
    if (!document)
        return false;
    const std::optional<QString> address = cleanAddress(link.address);
    if (!address)
        return false;
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    // With no selection, an existing link around the cursor is taken as a whole, so it is edited
    // instead of getting a second link inside it.
    if (!cursor.hasSelection()) {
        const int at = qMax(0, cursor.position() - 1);
        // At position 0 the lookup cannot step back, so the second condition keeps a cursor in
        // front of a link from taking that link over.
        if (auto range = anchorRange(*document, at); range && cursor.position() > range->first) {
            start = range->first;
            end = range->second;
        }
    }
    cursor.beginEditBlock();
    QTextCursor c(document);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    // The given text wins, then the selected text, and last the address itself serves as the
    // visible text.
    const QString text = link.text.isEmpty() ? (c.hasSelection() ? c.selectedText() : *address) : link.text;
    // Unchanged text is not inserted again, because insertion gives it one single format and would
    // flatten a partly bold link.
    if (c.selectedText() != text) {
        const QTextCharFormat kept = c.hasSelection() ? c.charFormat() : cursor.charFormat();
        c.insertText(text, kept);
        end = c.position();
        // The new text may differ in length, so the range is measured again: four characters
        // inserted at 12 leave the cursor at 16 and start at 12.
        start = end - int(text.size());
    }
    // Old link formatting goes first. For an empty address this is the whole removal, as the step
    // below is then skipped.
    clearLinkFormat(*document, start, end);
    if (!address->isEmpty()) {
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(*address);
        format.setFontUnderline(true);
        format.setForeground(QColor(Qt::blue));
        c.mergeCharFormat(format);
    }
    cursor.endEditBlock();
    cursor.setPosition(end);
    return true;
}

// Sets borders in the table at the cursor and returns false outside a table. On, Off and
// InnerAndOuter work on the whole table, while the four single sides touch only the selected
// cells, or the cell at the cursor.
bool applyBorders(QTextCursor &cursor, BorderChoice choice)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    if (cursor.hasComplexSelection()) {
        // This fills in first indexes and counts, not last indexes: first row 1 with 2 rows means
        // rows 1 and 2.
        cursor.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    } else {
        const QTextTableCell cell = table->cellAt(cursor);
        firstRow = cell.row();
        firstColumn = cell.column();
        rows = columns = 1;
    }
    // Reads, changes and writes back each cell's format, so its other properties stay. A merged
    // cell is met once for every grid place it covers, which does no harm because the changes set
    // fixed values.
    auto eachCell = [&](int r0, int nr, int c0, int nc, auto &&change) {
        for (int r = r0; r < r0 + nr; ++r)
            for (int col = c0; col < c0 + nc; ++col) {
                QTextTableCell cell = table->cellAt(r, col);
                if (!cell.isValid())
                    continue;
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                change(format);
                cell.setFormat(format);
            }
    };
    const auto solid = QTextFrameFormat::BorderStyle_Solid;
    cursor.beginEditBlock();
    QTextTableFormat tableFormat = table->format();
    switch (choice) {
    case BorderChoice::On:
    case BorderChoice::InnerAndOuter:
        tableFormat.setBorder(1);
        tableFormat.setBorderStyle(solid);
        table->setFormat(tableFormat);
        if (choice == BorderChoice::InnerAndOuter)
            eachCell(0, table->rows(), 0, table->columns(), [&](QTextTableCellFormat &f) { f.setBorder(1); f.setBorderStyle(solid); });
        break;
    case BorderChoice::Off:
        tableFormat.setBorder(0);
        tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        table->setFormat(tableFormat);
        // The cells are cleared too, since borders set on single cells do not depend on the
        // table's own border.
        eachCell(0, table->rows(), 0, table->columns(), [](QTextTableCellFormat &f) {
            f.setBorder(0);
            f.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        });
        break;
    case BorderChoice::Top:
        eachCell(firstRow, rows, firstColumn, columns, [&](QTextTableCellFormat &f) { f.setTopBorder(1); f.setTopBorderStyle(solid); });
        break;
    case BorderChoice::Left:
        eachCell(firstRow, rows, firstColumn, columns, [&](QTextTableCellFormat &f) { f.setLeftBorder(1); f.setLeftBorderStyle(solid); });
        break;
    case BorderChoice::Right:
        eachCell(firstRow, rows, firstColumn, columns, [&](QTextTableCellFormat &f) { f.setRightBorder(1); f.setRightBorderStyle(solid); });
        break;
    case BorderChoice::Bottom:
        eachCell(firstRow, rows, firstColumn, columns, [&](QTextTableCellFormat &f) { f.setBottomBorder(1); f.setBottomBorderStyle(solid); });
        break;
    }
    cursor.endEditBlock();
    return true;
}

bool splitCell(QTextCursor &cursor)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    // Only a merged cell can be divided; one that covers a single grid place is left alone.
    if (cell.rowSpan() <= 1 && cell.columnSpan() <= 1)
        return false;
    table->splitCell(cell.row(), cell.column(), 1, 1);
    return true;
}

void insertTable(QTextCursor &cursor, int rows, int columns)
{
    QTextTable *created = cursor.insertTable(qMax(1, rows), qMax(1, columns));
    // The caller's cursor moves into the first cell, so typing goes on inside the new table.
    cursor = created->cellAt(0, 0).firstCursorPosition();
}

// Runs one table command at the cursor's cell. The result is false outside a table, when merging
// without a selection of several cells, and when splitting a cell that is not merged.
bool applyTableCommand(QTextCursor &cursor, TableCommand command)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    switch (command) {
    case TableCommand::InsertRow:
        // The new row goes below the whole cell: one at row 1 that spans 2 rows gives index 3.
        // Columns work the same way.
        table->insertRows(cell.row() + cell.rowSpan(), 1);
        return true;
    case TableCommand::InsertColumn:
        table->insertColumns(cell.column() + cell.columnSpan(), 1);
        return true;
    case TableCommand::DeleteRow:
        table->removeRows(cell.row(), 1); // the last row takes the table with it
        return true;
    case TableCommand::DeleteColumn:
        table->removeColumns(cell.column(), 1);
        return true;
    case TableCommand::MergeCells:
        if (!cursor.hasComplexSelection())
            return false;
        table->mergeCells(cursor);
        return true;
    case TableCommand::SplitCell:
        return splitCell(cursor);
    }
    return false;
}

// Returns the rectangles, in the layout's coordinates, of the cells in tables that show no border
// of their own. A first pass finds the edges of each row and column, a second builds the cells
// from them, so neighbours line up even when their contents differ in size.
QList<QRectF> invisibleGridCells(QTextDocument &document)
{
    QList<QRectF> cells;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    QList<QTextFrame *> frames{document.rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame *frame = frames.takeFirst();
        // Child frames are queued before the tests below, so a borderless table nested in a
        // bordered one is still found.
        frames << frame->childFrames();
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        const QTextTableFormat format = table->format();
        if (format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None)
            continue;
        // Rows and columns as far as their paragraphs reach.
        const int rows = table->rows(), columns = table->columns();
        // The start values are beyond any real position, so the first cell measured replaces them.
        // Entries that no cell sets are not read later, as a cell reads only edges it has helped
        // to set.
        QList<double> top(rows, 1e12), bottom(rows, -1e12), left(columns, 1e12), right(columns, -1e12);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue; // covered by a merged cell
                QRectF area;
                for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
                    area = area.united(layout->blockBoundingRect(b));
                    if (b == cell.lastCursorPosition().block())
                        break;
                }
                top[r] = qMin(top[r], area.top());
                // A merged cell counts towards the bottom of its last row: from row 1 with a span
                // of 2 that is row 2. Counting it in row 1 would stretch that row.
                bottom[r + cell.rowSpan() - 1] = qMax(bottom[r + cell.rowSpan() - 1], area.bottom());
                left[c] = qMin(left[c], area.left());
                right[c + cell.columnSpan() - 1] = qMax(right[c + cell.columnSpan() - 1], area.right());
            }
        const double pad = format.cellPadding();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const int lastRow = r + cell.rowSpan() - 1, lastColumn = c + cell.columnSpan() - 1;
                cells << QRectF(QPointF(left[c] - pad, top[r] - pad), QPointF(right[lastColumn] + pad, bottom[lastRow] + pad));
            }
    }
    return cells;
}

// Selects the next match and wraps round once. If there is none, or the text is empty, the cursor
// stays as it was.
bool findNext(const QTextDocument &document, QTextCursor &cursor, const QString &text, const FindOptions &options)
{
    if (text.isEmpty())
        return false;
    const auto flags = findFlags(options, options.backwards);
    QTextCursor found = document.find(text, cursor, flags);
    if (found.isNull()) {
        // The second search starts from the far end: the document's start going forwards, its end
        // going backwards.
        QTextCursor from(const_cast<QTextDocument *>(&document));
        from.movePosition(options.backwards ? QTextCursor::End : QTextCursor::Start);
        found = document.find(text, from, flags);
    }
    if (found.isNull())
        return false;
    cursor = found;
    return true;
}

// Replaces the selection only if it is the text searched for, then moves to the next match. A
// first call may therefore just find, and the next one replace. The result tells whether something
// was replaced, not whether another match follows.
bool replaceCurrent(const QTextDocument &document, QTextCursor &cursor, const QString &text, const QString &with,
                    const FindOptions &options)
{
    bool replaced = false;
    if (cursor.hasSelection() &&
        cursor.selectedText().compare(text, options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) {
        cursor.insertText(with);
        replaced = true;
    }
    findNext(document, cursor, text, options);
    return replaced;
}

int replaceAll(QTextDocument &document, const QString &text, const QString &with, const FindOptions &options)
{
    if (text.isEmpty())
        return 0;
    // The direction in the options is ignored: a single pass from the start reaches every match
    // without wrapping.
    const auto flags = findFlags(options, false);
    // This cursor only holds the edit block open; the replacements made through other cursors on
    // the document fall into the same undo step.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    int count = 0;
    QTextCursor from(&document);
    for (;;) {
        QTextCursor found = document.find(text, from, flags);
        if (found.isNull())
            break;
        found.insertText(with);
        ++count;
        from = found; // after the inserted text, so a replacement that holds the text is not met again
    }
    edit.endEditBlock();
    return count;
}

void applyFont(QTextCursor &cursor, const QFont &font)
{
    QTextCharFormat format;
    format.setFont(font);
    // With nothing selected the word at the cursor is taken, and the caller's cursor keeps that
    // selection.
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    // Merging leaves properties outside the font, such as text colour and link address, as they
    // are.
    cursor.mergeCharFormat(format);
}

} // namespace kv::authoring
