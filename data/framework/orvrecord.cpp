/*
 * Implements records whose columns are described by a metadata table and whose fields sit either
 * in the record or in storage supplied by the caller. One column index addresses the field, its
 * metadata and, for view records, its display data, so these must share the same order. Lookup by
 * name is a binary search that relies on the columns being sorted by compareFieldNames.
 * isSortedForLookup and checkViewMeta test these conditions on the metadata.
 */
#include "orvrecord.h"

#include <core/softassert.h>

#include <algorithm>
#include <cctype>

namespace kv::data {

namespace {
const QString kUnsupportedField = QStringLiteral("Unsupported field");

inline int lowerByte(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
} // namespace

// Returns -1, 0 or 1, ignoring case for ASCII letters only. Folding to lower case puts the
// underscore (95) before the letters (from 97), so "id_x" sorts before "idx"; column tables must
// be sorted by this same rule.
int compareFieldNames(const QString &a, const char *b)
{
    const int n = int(a.size());
    int i = 0;
    for (; i < n && b[i]; ++i) {
        const char16_t ca = a.at(i).unicode();
        const int la = ca < 128 ? lowerByte(ca) : ca;
        const int lb = lowerByte(static_cast<unsigned char>(b[i]));
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    if (i == n && !b[i])
        return 0;
    // One name is a prefix of the other and the shorter sorts first: "Order" comes before
    // "OrderId".
    return i == n ? -1 : 1;
}

bool isSortedForLookup(const TTableMeta &meta)
{
    // Equal neighbours fail as well, so names that differ only in case are rejected as duplicates.
    // A table with no column or one column passes.
    for (size_t i = 1; i < meta.columns.size(); ++i)
        if (compareFieldNames(QString::fromLatin1(meta.columns[i - 1].name), meta.columns[i].name) >= 0)
            return false;
    return true;
}

// The fields live in m_ownFields and m_fields refers to them, so m_ownFields has to be initialised
// first.
TOrvRecord::TOrvRecord(const TTableMeta &meta, TADORootDMClass dmClass, std::shared_ptr<db::Connection> connection)
    : m_meta(meta), m_dmClass(dmClass), m_connection(std::move(connection)), m_ownFields(meta.columns.size()),
      m_fields(m_ownFields)
{
}

// The fields stay in the caller's storage, which must outlive the record. At most one field per
// column is taken, and the min keeps first() from asking for more than the span holds.
TOrvRecord::TOrvRecord(const TTableMeta &meta, TADORootDMClass dmClass, std::shared_ptr<db::Connection> connection,
                       std::span<TPDField> storage)
    : m_meta(meta), m_dmClass(dmClass), m_connection(std::move(connection)),
      m_fields(storage.first(std::min(storage.size(), meta.columns.size())))
{
}

TPDField &TOrvRecord::FieldByName(const QString &name)
{
    // An unknown name gives index -1, which FieldByIndex turns into the "Unsupported field"
    // exception.
    return FieldByIndex(IndexOfField(name));
}

TPDField &TOrvRecord::FieldByIndex(int index)
{
    if (index < 0 || index >= FieldCount())
        throw kv::Exception(kUnsupportedField);
    return m_fields[size_t(index)];
}

QString TOrvRecord::FieldName(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw kv::Exception(kUnsupportedField);
    return QString::fromLatin1(m_meta.columns[size_t(index)].name);
}

int TOrvRecord::IndexOfField(const QString &name) const
{
    int low = 0;
    int high = FieldCount() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        // The sign is flipped so that c tells where the column stands relative to the name. With
        // columns A, C, E and the name "e", C gives -1, the search moves right and returns 2.
        const int c = -compareFieldNames(name, m_meta.columns[size_t(middle)].name);
        if (c < 0)
            low = middle + 1;
        else if (c > 0)
            high = middle - 1;
        else
            return middle;
    }
    return -1;
}

int TOrvRecord::FieldSize(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw kv::Exception(kUnsupportedField);
    return m_meta.columns[size_t(index)].size;
}

TFieldType TOrvRecord::FieldType(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw kv::Exception(kUnsupportedField);
    return m_meta.columns[size_t(index)].type;
}

// The module is created on the record's own connection.
IOrvRootDMPtr TOrvRecord::OrvRootDM() const { return m_dmClass(m_connection); }

TOrvViewRecord::TOrvViewRecord(const TTableMeta &meta, const TViewMeta &view, TADORootDMClass dmClass,
                               std::shared_ptr<db::Connection> connection)
    : TOrvRecord(meta, dmClass, std::move(connection)), m_view(view)
{
}

TOrvViewRecord::TOrvViewRecord(const TTableMeta &meta, const TViewMeta &view, TADORootDMClass dmClass,
                               std::shared_ptr<db::Connection> connection, std::span<TPDField> storage)
    : TOrvRecord(meta, dmClass, std::move(connection), storage), m_view(view)
{
}

// Returns null for an index out of range, and the display getters then answer false, empty text or
// 0. This differs from FieldName, FieldSize and FieldType, which throw.
const TJoinColumnMeta *TOrvViewRecord::column(int index) const
{
    if (!KV_CHECK(index >= 0 && size_t(index) < m_view.columns.size()))
        return nullptr;
    return &m_view.columns[size_t(index)];
}

bool TOrvViewRecord::FieldFlag(int index) const
{
    const TJoinColumnMeta *c = column(index);
    return c && c->flag;
}

QString TOrvViewRecord::FieldCaption(int index) const
{
    const TJoinColumnMeta *c = column(index);
    return c ? QString::fromUtf8(c->caption) : QString();
}

QString TOrvViewRecord::FieldHint(int index) const
{
    const TJoinColumnMeta *c = column(index);
    return c ? QString::fromUtf8(c->hint) : QString();
}

QString TOrvViewRecord::FieldRender(int index) const
{
    const TJoinColumnMeta *c = column(index);
    return c ? QString::fromLatin1(c->render) : QString();
}

QString TOrvViewRecord::FieldSortField(int index) const
{
    const TJoinColumnMeta *c = column(index);
    return c ? QString::fromLatin1(c->sortField) : QString();
}

int TOrvViewRecord::FieldWidth(int index) const
{
    const TJoinColumnMeta *c = column(index);
    return c ? c->width : 0;
}

int TOrvViewRecord::FieldWidth2(int index) const
{
    const TJoinColumnMeta *c = column(index);
    return c ? c->width2 : 0;
}

int TOrvViewRecord::DefaultFieldIndex(int k) const
{
    if (!KV_CHECK(k >= 0 && size_t(k) < m_view.defaults.size()))
        return -1;
    // The result is a column index for the other getters, not a position in the default set.
    return m_view.defaults[size_t(k)];
}

// Returns the first problem found as text, or an empty string when the view metadata fits the
// table.
QString checkViewMeta(const TTableMeta &meta, const TViewMeta &view)
{
    // Must come first: the loop below checks indexes against meta.columns only and then uses them
    // on view.columns.
    if (view.columns.size() != meta.columns.size())
        return QStringLiteral("%1: %2 display entries for %3 columns")
            .arg(QString::fromLatin1(meta.tableName))
            .arg(view.columns.size())
            .arg(meta.columns.size());
    std::vector<bool> seen(meta.columns.size(), false);
    for (int index : view.defaults) {
        if (index < 0 || size_t(index) >= meta.columns.size())
            return QStringLiteral("%1: default column %2 out of range").arg(QString::fromLatin1(meta.tableName)).arg(index);
        // Defaults of 0, 2, 0 stop at the third entry with column 0 reported as repeated.
        if (seen[size_t(index)])
            return QStringLiteral("%1: default column %2 repeated").arg(QString::fromLatin1(meta.tableName)).arg(index);
        seen[size_t(index)] = true;
        if (!view.columns[size_t(index)].flag)
            return QStringLiteral("%1: default column %2 is not flagged")
                .arg(QString::fromLatin1(meta.tableName), QString::fromLatin1(meta.columns[size_t(index)].name));
    }
    return QString();
}

} // namespace kv::data
