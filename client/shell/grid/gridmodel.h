#pragma once

// The rows of a list grid as a tree model: data rows stored by column, group
// rows above them. Each layout line keeps one 8-byte slot and one kind byte
// per row: a text slot locates the cell's text in a character pool of a few
// large blocks, a number slot holds the number itself. Numbers get their
// display text and sort key only when asked (painting shows a few dozen rows,
// sorting writes the keys of one column), so a load neither formats nor
// stores texts for them. A load makes no allocation per cell and never moves
// texts already stored, and freeing a grid frees a few blocks. The texts and
// keys a number cell gives are exactly those a load used to store for it.

#include "gridcell.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <memory>
#include <vector>

namespace kv::grid {

class TGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // A node: a data row index, or a group index with the top bit set.
    using Ref = quint32;
    static constexpr Ref kGroupBit = 0x80000000u;
    static bool isGroupRef(Ref r) { return r & kGroupBit; }

    struct HeaderColumn {
        int tag = -1; // layout line index
        int width = 25;
        QString text;
        int headerImage = -2; // -2: text header
        bool fixed = false;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    };

    struct RowColors {
        quint32 normalText = 0xFF000008, normalBack = 0xFF000005;
        quint32 selectedText = 0xFF00000E, selectedBack = 0xFF00000D;
    };

    explicit TGridModel(QObject *parent = nullptr);

    // ---- the QAbstractItemModel side
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // ---- loading
    void beginLoad(int lineCount, bool colorized);
    void reserveRows(int rows);
    // Adds a data row under group `parentGroup` (-1: top level); returns its index.
    int addRow(int parentGroup, qint32 key);
    void setCell(int line, int row, const TGridCell &cell);
    // A text cell whose sort key is its text.
    void setTextCell(int line, int row, QStringView text);
    // The same from UTF-8 text (converted as QString::fromUtf8 converts it).
    void setUtf8TextCell(int line, int row, const char *text, qsizetype size);
    // An integer cell: its decimal text and its fixed-width sort key.
    void setIntegerCell(int line, int row, qint64 value);
    // A floating-point cell: its text as floatText writes it (15 significant
    // digits, exponents as 1E20, the user's decimal separator) and its
    // "%30.4f" key.
    void setFloatCell(int line, int row, double value, QChar decimalSeparator = QLatin1Char('.'));
    // An image cell sorted by an integer (the column's own value).
    void setImageCell(int line, int row, int image, qint64 sortValue);
    void setRowColors(int row, const RowColors &colors);
    int addGroup(int parentGroup, const QString &caption, const QString &sortValue, int level);
    void endLoad();
    // Replaces a row's cells in place (the row keeps its place and key).
    void beginRowRefresh();
    void endRowRefresh(int row);

    // ---- reading
    int dataRowCount() const { return int(m_keys.size()); }
    int groupCount() const { return int(m_groups.size()); }
    qint32 rowKey(int row) const { return m_keys[size_t(row)]; }
    QString cellValue(int line, int row) const;
    QString cellSortKey(int line, int row) const;
    int cellImage(int line, int row) const;
    bool cellIsImage(int line) const;
    const RowColors &rowColors(int row) const { return m_colors[size_t(row)]; }
    bool colorized() const { return m_colorized; }
    QString groupRowText(int group) const;
    // The node of an index (data row index, or group index | kGroupBit).
    static Ref refOf(const QModelIndex &index) { return Ref(index.internalId()); }
    QModelIndex indexOfRow(int row, int column = 0) const;
    QModelIndex indexOfGroup(int group, int column = 0) const;
    // The top-level nodes in order.
    const std::vector<Ref> &topLevel() const { return m_root; }
    const std::vector<Ref> &childrenOf(Ref group) const;

    // ---- header columns (model columns are header columns; display
    // positions live in visualOrder, visual position -> column)
    const std::vector<HeaderColumn> &headerColumns() const { return m_header; }
    const std::vector<int> &visualOrder() const { return m_visual; }
    int positionOf(int column) const;
    void resetHeader(std::vector<HeaderColumn> columns);
    void appendHeaderColumn(const HeaderColumn &column);
    void removeHeaderColumns(int tag);
    void moveColumn(int column, int toPosition);
    void setColumnWidth(int column, int width);
    void setColumnText(int column, const QString &text);

    // ---- grouping captions (level captions, level 1 first)
    void setGroupCaptions(QStringList captions) { m_groupCaptions = std::move(captions); }

    // Sorts every sibling list by header column `column`'s cells (groups by
    // their sort value); column < 0 keeps the order. Stable.
    void sortRows(int column, Qt::SortOrder order);

Q_SIGNALS:
    void headerColumnsChanged();

private:
    struct Group {
        QString caption;
        QString sortKey;
        int level = 1;
        int parentGroup = -1;
        int row = 0;
        std::vector<Ref> children;
    };
    struct Span {
        quint32 at = 0;
        quint32 length = 0;
    };
    // What a row's slot of a column holds.
    enum CellKind : quint8 {
        TextCell,    // a text span; the text is its own sort key
        KeyedCell,   // a text span; the key's span is in `keys`
        IntegerCell, // a whole number: its decimal text, its "%15.15d" key
        FloatCell,   // a double: floatText with the column's separator, its "%30.4f" key
        KeyOnlyCell, // a whole number that is only a sort key: no text (image cells)
    };
    struct Column {
        // Span::at is the block's index above kBlockBits and the position in
        // the block below them. A text never spans two blocks; one longer than
        // a block gets a block of its own, at position 0.
        static constexpr int kBlockBits = 18;
        static constexpr quint32 kBlockChars = 1u << kBlockBits;
        struct Block {
            std::unique_ptr<char16_t[]> data; // not initialised: only the first `size` characters are texts
            size_t size = 0;
            size_t capacity = 0;
        };
        std::vector<Block> pool; // each filled up to its capacity, never beyond
        size_t filling = 0;                      // the block texts go into
        std::vector<quint8> kinds;               // CellKind by row
        std::vector<quint64> slots;              // by row: a packed Span, an integer or a double's bits
        std::vector<Span> keys;                  // by row once a cell has a key of its own; empty before
        std::vector<int> images;
        bool image = false;
        QChar decimalSeparator = QLatin1Char('.'); // of the column's float cells
        bool hasFloat = false;
        Span append(QStringView text);
        // Appends UTF-8 text converted as QString::fromUtf8 converts it.
        Span appendUtf8(const char *text, qsizetype size);
        // Room for `n` more characters in the filling block; returns where they go.
        char16_t *reserve(size_t n, Span &span);
        // Forgets the texts and keeps the blocks for the next load.
        void clearTexts();
        QStringView view(Span s) const
        {
            if (s.length == 0)
                return {};
            return QStringView(pool[s.at >> kBlockBits].data.get() + (s.at & (kBlockChars - 1)), qsizetype(s.length));
        }
        static quint64 pack(Span s) { return quint64(s.at) << 32 | s.length; }
        static Span unpack(quint64 v) { return Span{quint32(v >> 32), quint32(v)}; }
        void setText(size_t row, Span value);
        void setKeyed(size_t row, Span value, Span key);
        // The display text of a row's cell; `buffer` holds a number's text.
        QStringView valueText(size_t row, char16_t *buffer) const;
        // The sort key of a row's cell; `buffer` (64 characters) holds a
        // number's key unless it is longer, then `spill` does.
        QStringView keyText(size_t row, char16_t *buffer, QString &spill) const;
    };

    void sortList(std::vector<Ref> &list, const Column *col, bool descending);
    void renumber(const std::vector<Ref> &list);
    int rowOfRef(Ref r) const;
    int tagOfColumn(int column) const;
    int firstVisualColumn() const { return m_visual.empty() ? -1 : m_visual.front(); }

    std::vector<Column> m_columns; // by layout line
    std::vector<qint32> m_keys;
    std::vector<int> m_rowParent;     // group index or -1
    std::vector<int> m_rowPosition;   // row within parent
    std::vector<RowColors> m_colors;
    std::vector<Group> m_groups;
    std::vector<Ref> m_root;
    bool m_colorized = false;
    QStringList m_groupCaptions;

    std::vector<HeaderColumn> m_header;
    std::vector<int> m_visual;
};

} // namespace kv::grid
