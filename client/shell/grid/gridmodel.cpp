/*
 * Turns loaded rows and groups into a Qt item tree, formats cells on demand and sorts siblings. A
 * load runs from beginLoad, which opens a model reset, through addGroup, addRow and the cell
 * setters to endLoad, which closes it; a parent group must be added before its children. Model
 * indexes carry a node's Ref rather than its position, so data() goes from Ref and header tag to a
 * column store, and sorting reorders only the sibling lists and the stored row positions. The
 * header keeps its own visual order, separate from the model's column numbers.
 */
#include "gridmodel.h"

#include "gridroles.h"
#include "gridsortkeys.h"

#include <QSize>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kv::grid {

TGridModel::TGridModel(QObject *parent) : QAbstractItemModel(parent) {}

namespace {

// The decimal digits of the magnitude of `value` at the end of `buf`; returns
// where they start.
int magnitudeDigits(qint64 value, char16_t (&buf)[24])
{
    int pos = 24;
    // Subtracting in unsigned arithmetic gives the right magnitude for the lowest qint64 too,
    // whose negation would overflow as a signed value. The result has at most 19 digits, which
    // leaves room in front for the sign writeInteger adds.
    quint64 v = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    // The body runs at least once, so 0 gives the single digit "0".
    do {
        buf[--pos] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    return pos;
}

// "%15.15d" into `key` (at least 24 characters); returns its length.
int writeIntegerKey(qint64 value, char16_t *key)
{
    char16_t buf[24];
    const int pos = magnitudeDigits(value, buf);
    int k = 0;
    if (value < 0)
        key[k++] = u'-';
    // Pads the digits, not counting the sign, to 15: 42 has two digits and gets 13 zeros, and -42
    // becomes 16 characters long. The padding lets 9 sort before 10 when keys are compared as
    // text.
    for (int i = 24 - pos; i < 15; ++i)
        key[k++] = u'0';
    for (int i = pos; i < 24; ++i)
        key[k++] = buf[i];
    return k;
}

// The decimal text of `value` into `out` (at least 24 characters); returns its length.
int writeInteger(qint64 value, char16_t *out)
{
    char16_t buf[24];
    int pos = magnitudeDigits(value, buf);
    if (value < 0)
        buf[--pos] = u'-';
    std::copy(buf + pos, buf + 24, out);
    return 24 - pos;
}

int latin1ToUtf16(const char *from, int n, char16_t *to)
{
    for (int i = 0; i < n; ++i)
        to[i] = char16_t(uchar(from[i]));
    return n;
}

// floatText's text of `value` into `out` (at least 64 characters); returns its length.
int writeFloatText(double value, char16_t decimalSeparator, char16_t *out)
{
    char text[64];
    // General format with precision 15 drops trailing zeros and takes an exponent only for very
    // large or small values, so the text stays well inside 64 characters.
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    const int n = int(res.ptr - text);
    int m = 0;
    // 1e+20 -> 1E20, 1.5e-07 -> 1.5E-7
    const char *e = static_cast<const char *>(std::memchr(text, 'e', size_t(n)));
    if (!e) {
        m = latin1ToUtf16(text, n, out);
    } else {
        m = latin1ToUtf16(text, int(e - text), out);
        out[m++] = u'E';
        const char *p = e + 1;
        if (*p == '-')
            out[m++] = u'-';
        if (*p == '-' || *p == '+')
            ++p;
        // Skips the exponent's leading zeros but stops at the last character, so at least one
        // digit is left: "07" gives "7", while "20" is kept whole.
        while (p < res.ptr - 1 && *p == '0')
            ++p;
        m += latin1ToUtf16(p, int(res.ptr - p), out + m);
    }
    // Replaced last, over the finished text, so the plain and the exponent form share one place
    // for the user's separator.
    for (int i = 0; i < m; ++i)
        if (out[i] == u'.')
            out[i] = decimalSeparator;
    return m;
}

constexpr int kNumberBuffer = 64;

// The "%30.4f" key of `value`: in `buffer` (kNumberBuffer characters) when it
// fits, else in `spill` (numbers of 1E60 and beyond).
QStringView floatKey(double value, char16_t *buffer, QString &spill)
{
    // The largest double has 309 digits before the point; with sign, point and four decimals that
    // makes 315 characters, so the conversion always fits.
    char digits[400];
    const auto res = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
    const int n = int(res.ptr - digits);
    // Shorter texts are right-aligned to 30 characters: 2.5 gives "2.5000" after 24 spaces. A
    // space sorts below the digits, so 2.5 comes before 10. A positive number with 59 digits
    // before the point takes 59 + 1 + 4 = 64 characters and just fits the buffer.
    const int length = std::max(n, 30);
    if (length > kNumberBuffer) {
        spill = QString::fromLatin1(digits, n);
        return spill;
    }
    std::fill(buffer, buffer + (length - n), u' ');
    latin1ToUtf16(digits, n, buffer + (length - n));
    return QStringView(buffer, length);
}

qint64 slotInteger(quint64 v)
{
    return qint64(v);
}

double slotDouble(quint64 v)
{
    double d;
    // Copies the bits instead of converting the number, so a double comes back from its slot
    // exactly as doubleSlot put it in.
    std::memcpy(&d, &v, sizeof d);
    return d;
}

quint64 doubleSlot(double d)
{
    quint64 v;
    std::memcpy(&v, &d, sizeof v);
    return v;
}

} // namespace

char16_t *TGridModel::Column::reserve(size_t n, Span &span)
{
    // Moves on for good from a block without enough room; its unused tail stays empty until
    // clearTexts starts again at the first block. After a reload this loop also finds the blocks
    // kept from the load before.
    while (filling < pool.size() && pool[filling].capacity - pool[filling].size < n)
        ++filling;
    if (filling == pool.size()) {
        // Blocks grow with the texts stored so far, up to kBlockChars: a
        // small grid stays small.
        size_t stored = 0;
        for (const Block &block : pool)
            stored += block.size;
        // A new block is about as large as everything stored so far, so the pool roughly doubles
        // each time: 1024 characters at first, 5000 once 5000 are stored, and at most kBlockChars
        // unless `n` itself is larger.
        const size_t capacity = std::max<size_t>(n, std::clamp<size_t>(stored, 1024, kBlockChars));
        // The pool vector may reallocate here, but it then moves only the owning pointers. The
        // characters stay where they are, so spans and views made earlier keep pointing at their
        // texts.
        pool.push_back(Block{std::unique_ptr<char16_t[]>(new char16_t[capacity]), 0, capacity});
    }
    Block &block = pool[filling];
    span = Span{quint32(filling << kBlockBits) + quint32(block.size), quint32(n)};
    char16_t *to = block.data.get() + block.size;
    block.size += n;
    return to;
}

TGridModel::Span TGridModel::Column::append(QStringView text)
{
    // An empty text takes no pool space: its span is all zero, and view() answers a zero length
    // without looking at any block.
    const size_t n = size_t(text.size());
    if (n == 0)
        return Span{};
    Span s;
    char16_t *to = reserve(n, s);
    std::memcpy(to, text.utf16(), n * sizeof(char16_t));
    return s;
}

TGridModel::Span TGridModel::Column::appendUtf8(const char *text, qsizetype size)
{
    if (size <= 0)
        return Span{};
    const auto *bytes = reinterpret_cast<const uchar *>(text);
    // Collects the bits of all bytes in one pass; the top bit is set in the result as soon as one
    // byte is outside ASCII. For pure ASCII one byte is one character, so `size` is also the
    // length to reserve.
    uchar any = 0;
    for (qsizetype i = 0; i < size; ++i)
        any |= bytes[i];
    if (any & 0x80)
        return append(QString::fromUtf8(text, size)); // not plain ASCII: Qt's own conversion
    Span s;
    char16_t *to = reserve(size_t(size), s);
    for (qsizetype i = 0; i < size; ++i)
        to[i] = char16_t(bytes[i]);
    return s;
}

void TGridModel::Column::clearTexts()
{
    // Spans handed out before this call no longer locate their texts, so slots and keys have to be
    // dropped along with it, as beginLoad does.
    for (Block &block : pool)
        block.size = 0;
    filling = 0;
}

void TGridModel::Column::setText(size_t row, Span value)
{
    // A replaced cell's old text is not reclaimed: its characters stay in the pool until the next
    // clearTexts, so repeated refreshes make the pool grow.
    kinds[row] = TextCell;
    slots[row] = pack(value);
    if (!keys.empty())
        keys[row] = Span{};
}

void TGridModel::Column::setKeyed(size_t row, Span value, Span key)
{
    // The first cell with a key of its own creates the key spans for the rows added so far, empty
    // for the others. From then on addRow extends `keys`, which keeps it as long as `kinds`.
    if (keys.empty())
        keys.resize(kinds.size());
    kinds[row] = KeyedCell;
    slots[row] = pack(value);
    keys[row] = key;
}

// The view returned points into the pool or into `buffer`, so it must be used or copied before the
// buffer is written again. KeyOnlyCell falls to the default and gives no text.
QStringView TGridModel::Column::valueText(size_t row, char16_t *buffer) const
{
    const quint64 v = slots[row];
    switch (kinds[row]) {
    case TextCell:
    case KeyedCell:
        return view(unpack(v));
    case IntegerCell:
        return QStringView(buffer, writeInteger(slotInteger(v), buffer));
    case FloatCell:
        return QStringView(buffer, writeFloatText(slotDouble(v), decimalSeparator.unicode(), buffer));
    default:
        return {};
    }
}

// For a number that is too long the view refers to `spill`, so both `buffer` and `spill` must
// outlive it. Float keys keep the point as separator whatever the column displays.
QStringView TGridModel::Column::keyText(size_t row, char16_t *buffer, QString &spill) const
{
    const quint64 v = slots[row];
    switch (kinds[row]) {
    case TextCell:
        return view(unpack(v));
    case KeyedCell:
        return view(keys[row]);
    case IntegerCell:
    case KeyOnlyCell:
        return QStringView(buffer, writeIntegerKey(slotInteger(v), buffer));
    case FloatCell:
        return floatKey(slotDouble(v), buffer, spill);
    default:
        return {};
    }
}

// ---- tree structure

const std::vector<TGridModel::Ref> &TGridModel::childrenOf(Ref group) const
{
    // A Ref without the group bit, a data row's included, gets the top-level list.
    if (!isGroupRef(group))
        return m_root;
    return m_groups[size_t(group & ~kGroupBit)].children;
}

int TGridModel::rowOfRef(Ref r) const
{
    return isGroupRef(r) ? m_groups[size_t(r & ~kGroupBit)].row : m_rowPosition[size_t(r)];
}

QModelIndex TGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    const std::vector<Ref> *list = &m_root;
    if (parent.isValid()) {
        const Ref p = refOf(parent);
        if (!isGroupRef(p))
            return {};
        list = &m_groups[size_t(p & ~kGroupBit)].children;
    }
    if (size_t(row) >= list->size())
        return {};
    // The index stores the node's Ref as its internal id. parent() and data() need nothing else to
    // find the node, and an id stays right when sorting changes the row number.
    return createIndex(row, column, quintptr((*list)[size_t(row)]));
}

QModelIndex TGridModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Ref r = refOf(child);
    const int parentGroup = isGroupRef(r) ? m_groups[size_t(r & ~kGroupBit)].parentGroup : m_rowParent[size_t(r)];
    if (parentGroup < 0)
        return {};
    // The parent index is always in column 0, matching rowCount, which reports children for that
    // column only, as is usual for Qt tree models.
    return createIndex(m_groups[size_t(parentGroup)].row, 0, quintptr(Ref(parentGroup) | kGroupBit));
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_root.size());
    if (parent.column() > 0)
        return 0;
    const Ref p = refOf(parent);
    return isGroupRef(p) ? int(m_groups[size_t(p & ~kGroupBit)].children.size()) : 0;
}

int TGridModel::columnCount(const QModelIndex &) const
{
    return int(m_header.size());
}

QModelIndex TGridModel::indexOfRow(int row, int column) const
{
    if (row < 0 || row >= dataRowCount())
        return {};
    return createIndex(m_rowPosition[size_t(row)], column, quintptr(Ref(row)));
}

QModelIndex TGridModel::indexOfGroup(int group, int column) const
{
    if (group < 0 || group >= groupCount())
        return {};
    return createIndex(m_groups[size_t(group)].row, column, quintptr(Ref(group) | kGroupBit));
}

int TGridModel::tagOfColumn(int column) const
{
    // The -1 for an unknown column needs no check by callers: the cell readers treat a negative
    // line as having no cell.
    return column >= 0 && size_t(column) < m_header.size() ? m_header[size_t(column)].tag : -1;
}

// ---- cells

QString TGridModel::cellValue(int line, int row) const
{
    if (line < 0 || size_t(line) >= m_columns.size() || row < 0 || size_t(row) >= m_columns[size_t(line)].kinds.size())
        return QString();
    char16_t buffer[kNumberBuffer];
    // toString copies the characters, which is needed because a number's view points into the
    // local buffer.
    return m_columns[size_t(line)].valueText(size_t(row), buffer).toString();
}

QString TGridModel::cellSortKey(int line, int row) const
{
    if (line < 0 || size_t(line) >= m_columns.size() || row < 0 || size_t(row) >= m_columns[size_t(line)].kinds.size())
        return QString();
    char16_t buffer[kNumberBuffer];
    QString spill;
    return m_columns[size_t(line)].keyText(size_t(row), buffer, spill).toString();
}

// Gives -1 both for a column without images and for a cell without one in an image column;
// cellIsImage tells the two apart.
int TGridModel::cellImage(int line, int row) const
{
    if (line < 0 || size_t(line) >= m_columns.size() || !m_columns[size_t(line)].image)
        return -1;
    return m_columns[size_t(line)].images[size_t(row)];
}

bool TGridModel::cellIsImage(int line) const
{
    return line >= 0 && size_t(line) < m_columns.size() && m_columns[size_t(line)].image;
}

QString TGridModel::groupRowText(int group) const
{
    const Group &g = m_groups[size_t(group)];
    // Captions start with level 1 at position 0, hence the `- 1`; a level without a caption gives
    // an empty one. The count is that of the direct children, so a group "Oslo" with 3 children
    // under caption "City" reads "City = Oslo       (3 records)".
    return m_groupCaptions.value(g.level - 1) + QStringLiteral(" = ") + g.caption + QStringLiteral("       (")
        + QString::number(g.children.size()) + QStringLiteral(" records)");
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Ref r = refOf(index);
    if (isGroupRef(r)) {
        const int g = int(r & ~kGroupBit);
        switch (role) {
        case Qt::DisplayRole:
            // The group's text appears once, in the column displayed leftmost, so it moves along
            // when the columns are reordered. Other columns get an empty string.
            return index.column() == firstVisualColumn() ? groupRowText(g) : QString();
        case IsGroupRole:
            return true;
        case KeyRole:
            return 0;
        case GroupLevelRole:
            return m_groups[size_t(g)].level;
        case SortKeyRole:
            return m_groups[size_t(g)].sortKey;
        case NormalBackColorRole:
        case SelectedBackColorRole:
            // Group rows take no row colours: they erase in the button face.
            return m_colorized ? QVariant(quint32(0xFF00000F)) : QVariant();
        default:
            return {};
        }
    }
    const int row = int(r);
    // Cells are looked up by layout line, not by column number, so header columns can be added or
    // removed without touching the stored cells.
    const int line = tagOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellValue(line, row);
    case ImageIndexRole:
        // An invalid variant says the column holds no images; a valid -1 says that only this cell
        // has none.
        return cellIsImage(line) ? QVariant(cellImage(line, row)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_header[size_t(index.column())].align);
    case IsGroupRole:
        return false;
    case KeyRole:
        return m_keys[size_t(row)];
    case GroupLevelRole:
        return 0;
    case SortKeyRole:
        return cellSortKey(line, row);
    case NormalTextColorRole:
        return m_colorized ? QVariant(m_colors[size_t(row)].normalText) : QVariant();
    case NormalBackColorRole:
        return m_colorized ? QVariant(m_colors[size_t(row)].normalBack) : QVariant();
    case SelectedTextColorRole:
        return m_colorized ? QVariant(m_colors[size_t(row)].selectedText) : QVariant();
    case SelectedBackColorRole:
        return m_colorized ? QVariant(m_colors[size_t(row)].selectedBack) : QVariant();
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_header.size())
        return {};
    const HeaderColumn &c = m_header[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return c.text;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.align);
    case HeaderImageRole:
        // The default of -2 marks a text header and gives an invalid variant, while -1 and above
        // are passed on as image numbers.
        return c.headerImage >= -1 ? QVariant(c.headerImage) : QVariant();
    case HeaderFixedRole:
        return c.fixed;
    case Qt::SizeHintRole:
        return QSize(c.width, 20);
    default:
        return {};
    }
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- loading

void TGridModel::reserveRows(int rows)
{
    // Only sets aside capacity and adds no rows. It belongs after beginLoad, which settles the
    // number of columns and whether colours are kept. Group child lists and text pools still grow
    // as needed.
    m_keys.reserve(size_t(rows));
    m_rowParent.reserve(size_t(rows));
    m_rowPosition.reserve(size_t(rows));
    m_root.reserve(size_t(rows));
    if (m_colorized)
        m_colors.reserve(size_t(rows));
    for (Column &c : m_columns) {
        c.kinds.reserve(size_t(rows));
        c.slots.reserve(size_t(rows));
    }
}

void TGridModel::beginLoad(int lineCount, bool colorized)
{
    beginResetModel();
    // Column stores keep their memory across reloads of the same layout.
    m_columns.resize(size_t(lineCount));
    // Every per-row vector is emptied together, since they are all indexed by the same row number.
    // clear() keeps their capacity, and the image and float state returns to that of a fresh
    // column.
    for (Column &c : m_columns) {
        c.clearTexts();
        c.kinds.clear();
        c.slots.clear();
        c.keys.clear();
        c.images.clear();
        c.image = false;
        c.hasFloat = false;
        c.decimalSeparator = QLatin1Char('.');
    }
    m_keys.clear();
    m_rowParent.clear();
    m_rowPosition.clear();
    m_colors.clear();
    m_groups.clear();
    m_root.clear();
    m_colorized = colorized;
}

int TGridModel::addRow(int parentGroup, qint32 key)
{
    const int row = int(m_keys.size());
    m_keys.push_back(key);
    m_rowParent.push_back(parentGroup);
    std::vector<Ref> &list = parentGroup < 0 ? m_root : m_groups[size_t(parentGroup)].children;
    // The list's size before the append is the new row's position: under a group with three
    // children the row gets position 3.
    m_rowPosition.push_back(int(list.size()));
    list.push_back(Ref(row));
    // Each column grows by one cell even if no setter is called for it. A zero slot unpacks to an
    // empty span, so an unset cell reads as empty text. The optional `keys` and `images` grow only
    // where they are already in use.
    for (Column &c : m_columns) {
        c.kinds.push_back(TextCell);
        c.slots.push_back(0);
        if (!c.keys.empty())
            c.keys.emplace_back();
        if (c.image)
            c.images.push_back(-1);
    }
    if (m_colorized)
        m_colors.emplace_back();
    return row;
}

void TGridModel::setCell(int line, int row, const TGridCell &cell)
{
    Column &c = m_columns[size_t(line)];
    // The first image cell turns the whole column into an image column. Rows added earlier get -1,
    // and addRow extends `images` from here on.
    if (cell.isImage && !c.image) {
        c.image = true;
        c.images.assign(c.kinds.size(), -1);
    }
    const Span value = c.append(cell.value);
    // Equal texts are stored once and serve as their own key; only a differing sort value costs a
    // second span.
    if (cell.sortValue == cell.value)
        c.setText(size_t(row), value);
    else
        c.setKeyed(size_t(row), value, c.append(cell.sortValue));
    if (c.image)
        c.images[size_t(row)] = cell.isImage ? cell.imageIndex : -1;
}

void TGridModel::setTextCell(int line, int row, QStringView text)
{
    Column &c = m_columns[size_t(line)];
    c.setText(size_t(row), c.append(text));
    if (c.image)
        c.images[size_t(row)] = -1;
}

void TGridModel::setUtf8TextCell(int line, int row, const char *text, qsizetype size)
{
    Column &c = m_columns[size_t(line)];
    c.setText(size_t(row), c.appendUtf8(text, size));
    if (c.image)
        c.images[size_t(row)] = -1;
}

void TGridModel::setFloatCell(int line, int row, double value, QChar decimalSeparator)
{
    Column &c = m_columns[size_t(line)];
    // A slot has room for the number but not for a separator, so the column remembers the one of
    // its first float cell until the next beginLoad.
    if (!c.hasFloat) {
        c.hasFloat = true;
        c.decimalSeparator = decimalSeparator;
    }
    // With the same separator only the bits are stored, and text and key are written when asked
    // for. A cell with another separator would be displayed wrongly that way, so it becomes a
    // KeyedCell with finished texts.
    if (decimalSeparator == c.decimalSeparator) {
        c.kinds[size_t(row)] = FloatCell;
        c.slots[size_t(row)] = doubleSlot(value);
        if (!c.keys.empty())
            c.keys[size_t(row)] = Span{};
    } else {
        // Another separator than the column's first: the texts are made now.
        char16_t text[kNumberBuffer], key[kNumberBuffer];
        QString spill;
        const Span value16 = c.append(QStringView(text, writeFloatText(value, decimalSeparator.unicode(), text)));
        c.setKeyed(size_t(row), value16, c.append(floatKey(value, key, spill)));
    }
    if (c.image)
        c.images[size_t(row)] = -1;
}

void TGridModel::setImageCell(int line, int row, int image, qint64 sortValue)
{
    Column &c = m_columns[size_t(line)];
    if (!c.image) {
        c.image = true;
        c.images.assign(c.kinds.size(), -1);
    }
    // The slot holds the sort value, not the image number, which goes into `images`. The cell
    // therefore sorts as an integer but displays no text.
    c.kinds[size_t(row)] = KeyOnlyCell;
    c.slots[size_t(row)] = quint64(sortValue);
    if (!c.keys.empty())
        c.keys[size_t(row)] = Span{};
    c.images[size_t(row)] = image;
}

void TGridModel::setIntegerCell(int line, int row, qint64 value)
{
    Column &c = m_columns[size_t(line)];
    c.kinds[size_t(row)] = IntegerCell;
    // Negative values survive the unsigned slot: slotInteger's conversion back gives the same
    // number.
    c.slots[size_t(row)] = quint64(value);
    if (!c.keys.empty())
        c.keys[size_t(row)] = Span{};
    if (c.image)
        c.images[size_t(row)] = -1;
}

void TGridModel::setRowColors(int row, const RowColors &colors)
{
    // Without colours m_colors stays empty, so the call is ignored instead of indexing into it.
    if (m_colorized)
        m_colors[size_t(row)] = colors;
}

int TGridModel::addGroup(int parentGroup, const QString &caption, const QString &sortValue, int level)
{
    const int g = int(m_groups.size());
    Group group;
    group.caption = caption;
    group.sortKey = sortValue;
    group.level = level;
    group.parentGroup = parentGroup;
    std::vector<Ref> &list = parentGroup < 0 ? m_root : m_groups[size_t(parentGroup)].children;
    group.row = int(list.size());
    // This must come before m_groups grows: `list` may belong to a group inside that vector, and
    // push_back can reallocate it and leave the reference dangling. Group 2 is entered as
    // 0x80000002.
    list.push_back(Ref(g) | kGroupBit);
    m_groups.push_back(std::move(group));
    return g;
}

void TGridModel::endLoad()
{
    endResetModel();
}

void TGridModel::beginRowRefresh() {}

void TGridModel::endRowRefresh(int row)
{
    const QModelIndex first = indexOfRow(row, 0);
    // Announces the whole row across all columns. The row is not sorted again, so it keeps its
    // place even if its sort key has changed. An unknown row emits nothing.
    if (first.isValid())
        Q_EMIT dataChanged(first, first.siblingAtColumn(columnCount() - 1));
}

// ---- sorting

namespace {
inline char16_t foldAscii(char16_t c)
{
    // Folds a to z only ('a', 97, becomes 'A', 65); other characters compare by their UTF-16 code,
    // independent of the locale.
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// Sorting works on a copy of the sort texts, folded and laid out one after
// another, with their first eight characters packed into two numbers: most
// comparisons end there, and the rest read memory in one block instead of
// 100,000 texts scattered over the heap.
struct SortItem {
    quint64 p0;
    quint64 p1;
    // An offset rather than a pointer, because the character vector may reallocate while keys are
    // still being added.
    quint32 offset;
    quint32 length;
    quint32 ref;
};

class SortKeys {
public:
    explicit SortKeys(size_t count) { m_items.reserve(count); }
    void add(QStringView key, quint32 ref)
    {
        const auto offset = quint32(m_flat.size());
        const qsizetype n = key.size();
        const char16_t *d = key.utf16();
        quint64 p[2] = {0, 0};
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = foldAscii(d[i]);
            m_flat.push_back(c);
            // Packs four characters into each number, the first in the highest bits, so comparing
            // the numbers compares the characters in order. "ab" gives 0x0041004200000000; places
            // past the end stay 0 and sort lowest.
            if (i < 8)
                p[i / 4] |= quint64(c) << (16 * (3 - i % 4));
        }
        m_items.push_back({p[0], p[1], offset, quint32(n), ref});
    }
    bool less(const SortItem &a, const SortItem &b) const
    {
        if (a.p0 != b.p0)
            return a.p0 < b.p0;
        if (a.p1 != b.p1)
            return a.p1 < b.p1;
        // Both packed numbers are equal here, so the first eight characters need no second look
        // and the loop starts at 8. If one key is a prefix of the other, the shorter sorts first.
        const quint32 n = std::min(a.length, b.length);
        const char16_t *x = m_flat.data() + a.offset;
        const char16_t *y = m_flat.data() + b.offset;
        for (quint32 i = 8; i < n; ++i)
            if (x[i] != y[i])
                return x[i] < y[i];
        return a.length < b.length;
    }
    std::vector<SortItem> &items() { return m_items; }

private:
    std::vector<SortItem> m_items;
    std::vector<char16_t> m_flat;
};
} // namespace

void TGridModel::sortList(std::vector<Ref> &list, const Column *col, bool descending)
{
    char16_t buffer[kNumberBuffer];
    QString spill;
    // The view may point into the shared buffer or `spill`, which the next call overwrites;
    // SortKeys::add copies it at once. Groups use their own sort key whatever the column. Without
    // a column store all rows get an empty key, and the stable sort leaves them in order.
    auto keyOf = [&](Ref r) -> QStringView {
        if (isGroupRef(r))
            return m_groups[size_t(r & ~kGroupBit)].sortKey;
        return col && size_t(r) < col->kinds.size() ? col->keyText(size_t(r), buffer, spill) : QStringView();
    };
    SortKeys keys(list.size());
    for (Ref r : list)
        keys.add(keyOf(r), r);
    auto &items = keys.items();
    // Descending swaps the arguments instead of reversing the result, so nodes with equal keys
    // keep their previous order in both directions.
    if (descending)
        std::stable_sort(items.begin(), items.end(), [&](const SortItem &a, const SortItem &b) { return keys.less(b, a); });
    else
        std::stable_sort(items.begin(), items.end(), [&](const SortItem &a, const SortItem &b) { return keys.less(a, b); });
    for (size_t i = 0; i < items.size(); ++i)
        list[i] = items[i].ref;
    // Row positions are stored apart from the lists, so they must follow each reordering;
    // parent(), indexOfRow and rowOfRef read them.
    renumber(list);
    for (Ref r : list)
        if (isGroupRef(r))
            sortList(m_groups[size_t(r & ~kGroupBit)].children, col, descending);
}

void TGridModel::renumber(const std::vector<Ref> &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const Ref r = list[i];
        if (isGroupRef(r))
            m_groups[size_t(r & ~kGroupBit)].row = int(i);
        else
            m_rowPosition[size_t(r)] = int(i);
    }
}

void TGridModel::sortRows(int column, Qt::SortOrder order)
{
    if (column < 0)
        return;
    const int line = tagOfColumn(column);
    const Column *col = line >= 0 && size_t(line) < m_columns.size() ? &m_columns[size_t(line)] : nullptr;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after layoutAboutToBeChanged, so indexes that listeners make persistent in response to
    // the signal are included.
    const QModelIndexList before = persistentIndexList();
    sortList(m_root, col, order == Qt::DescendingOrder);
    QModelIndexList after;
    after.reserve(before.size());
    // Must run after sortList, since rowOfRef reads the new positions. The internal id names the
    // same node as before: if row 7 moves from position 0 to 3, its index keeps id 7 and only its
    // row becomes 3. Selections and other persistent indexes thus follow their nodes.
    for (const QModelIndex &idx : before)
        after.push_back(createIndex(rowOfRef(refOf(idx)), idx.column(), idx.internalId()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- header columns

int TGridModel::positionOf(int column) const
{
    const auto it = std::find(m_visual.begin(), m_visual.end(), column);
    return it == m_visual.end() ? -1 : int(it - m_visual.begin());
}

void TGridModel::resetHeader(std::vector<HeaderColumn> columns)
{
    beginResetModel();
    m_header = std::move(columns);
    m_visual.clear();
    // The visual order starts again as the model order, so earlier column moves are dropped.
    for (size_t i = 0; i < m_header.size(); ++i)
        m_visual.push_back(int(i));
    endResetModel();
    Q_EMIT headerColumnsChanged();
}

void TGridModel::appendHeaderColumn(const HeaderColumn &column)
{
    const int at = int(m_header.size());
    beginInsertColumns({}, at, at);
    // The new column is last both in the model and on display, whatever moves came before, because
    // its number is also the highest.
    m_header.push_back(column);
    m_visual.push_back(at);
    endInsertColumns();
    Q_EMIT headerColumnsChanged();
}

void TGridModel::removeHeaderColumns(int tag)
{
    // Runs from the last column down, so an erase shifts only columns already visited. Several
    // columns with the same tag are all removed, each with its own remove notification.
    for (int c = int(m_header.size()) - 1; c >= 0; --c) {
        if (m_header[size_t(c)].tag != tag)
            continue;
        beginRemoveColumns({}, c, c);
        m_header.erase(m_header.begin() + c);
        m_visual.erase(std::find(m_visual.begin(), m_visual.end(), c));
        // Closes the gap in the numbering: with visual order {2, 0, 1}, removing column 0 leaves
        // {2, 1}, which becomes {1, 0}. Each remaining column keeps its relative place on display.
        for (int &v : m_visual)
            if (v > c)
                --v;
        endRemoveColumns();
    }
    Q_EMIT headerColumnsChanged();
}

void TGridModel::moveColumn(int column, int toPosition)
{
    const int from = positionOf(column);
    if (from < 0)
        return;
    toPosition = std::clamp(toPosition, 0, int(m_visual.size()) - 1);
    // `toPosition` is where the column ends up, counted after its removal: moving column 0 to
    // position 2 in {0, 1, 2, 3} gives {1, 2, 0, 3}. Only the display order changes, so model
    // indexes stay valid, and no signal is emitted.
    m_visual.erase(m_visual.begin() + from);
    m_visual.insert(m_visual.begin() + toPosition, column);
}

void TGridModel::setColumnWidth(int column, int width)
{
    // Stores the width without a signal; headerData hands it out in its size hint when next asked.
    if (column >= 0 && size_t(column) < m_header.size())
        m_header[size_t(column)].width = width;
}

void TGridModel::setColumnText(int column, const QString &text)
{
    if (column >= 0 && size_t(column) < m_header.size()) {
        m_header[size_t(column)].text = text;
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    }
}

} // namespace kv::grid
