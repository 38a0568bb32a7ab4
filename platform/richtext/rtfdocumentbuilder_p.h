#pragma once

#include "rtfreaderstate_p.h"

#include <QTextCharFormat>
#include <QTextCursor>

#include <map>
#include <utility>
#include <vector>

class QTextDocument;
class QTextList;

namespace kv::richtext::detail {

// Puts the reader's finished paragraphs into a QTextDocument: paragraphs at
// the end of the document, table rows gathered until the table ends, list
// items into one QTextList per list and level.
class DocumentBuilder {
public:
    DocumentBuilder(QTextDocument &document, const ReaderTables &tables);

    void paragraph(Paragraph &&p);
    void cellParagraph(Paragraph &&p);
    void endCell();
    // cellShading: colour table index per cell (0 = none), as cellRightEdges.
    void endRow(const QList<int> &cellRightEdges, const QList<int> &cellShading);
    void finish();

private:
    using Cell = std::vector<Paragraph>;
    struct Row {
        std::vector<Cell> cells;
        QList<int> cellx;
        QList<int> shading;
    };

    void flushTable();
    void emitParagraph(QTextCursor &cursor, bool &blockUnused, const Paragraph &p, bool inMainFlow);
    void attachToList(QTextCursor &cursor, const ParaState &para, bool inMainFlow);
    QTextBlockFormat blockFormat(const ParaState &para, int listIndent) const;
    const QTextCharFormat &charFormat(const CharState &ch);

    QTextDocument &m_document;
    const ReaderTables &m_tables;
    QTextCursor m_cursor;
    bool m_blockUnused = true;
    Cell m_cell;
    std::vector<Cell> m_rowCells;
    std::vector<Row> m_rows;
    size_t m_widestRow = 0; // columns of the widest row in m_rows
    std::map<std::pair<int, int>, QTextList *> m_lists;       // (\ls, level)
    std::map<int, QTextList *> m_legacyLists;                 // by kind, while contiguous
    CharState m_cachedState;
    QTextCharFormat m_cachedFormat;
    bool m_cacheValid = false;
};

} // namespace kv::richtext::detail
