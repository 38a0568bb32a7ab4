/*
 * Keeps two process-wide name tables behind read-write locks and implements the in-memory result
 * that callers step through row by row. Field names pass through the canonical spelling table when
 * namedFields builds the fields, and table names found later pass through it in resolveTables.
 * Values come either from one flat list, row after row, or from a StoredRows object that is asked
 * on each read. A cursor starts at row 0, and both value and isNull answer for the row it stands
 * on. The table lookup is put off until a caller asks for a table or a qualified name.
 */
#include "recordset.h"

#include <QHash>
#include <QSet>
#include <QReadWriteLock>

#include <algorithm>
#include <utility>

namespace kv::db {

namespace {

struct CanonicalNames {
    QReadWriteLock lock;
    QHash<QString, QString> byLower;
};

// The function-local static is built on first use, and C++ makes that construction thread-safe, so
// names may be set or read from other files' static initialisers too.
CanonicalNames &canonical()
{
    static CanonicalNames names;
    return names;
}

struct YesNoColumns {
    QReadWriteLock lock;
    QSet<QByteArray> lower;
};

YesNoColumns &yesNo()
{
    static YesNoColumns columns;
    return columns;
}

} // namespace

// Clearing and refilling happen under one write lock, so a reader sees the old set or the new one,
// but not a half-filled table. Where two names differ only in case, the later one in the list
// wins.
void setCanonicalNames(const QStringList &names)
{
    CanonicalNames &c = canonical();
    QWriteLocker locker(&c.lock);
    c.byLower.clear();
    for (const QString &name : names)
        c.byLower.insert(name.toLower(), name);
}

void addCanonicalNames(const QStringList &names)
{
    CanonicalNames &c = canonical();
    QWriteLocker locker(&c.lock);
    for (const QString &name : names)
        c.byLower.insert(name.toLower(), name);
}

QString canonicalName(const QString &name)
{
    CanonicalNames &c = canonical();
    QReadLocker locker(&c.lock);
    // The name itself is the fallback, so an unlisted name comes back with its case untouched.
    return c.byLower.value(name.toLower(), name);
}

void setYesNoColumns(const QStringList &names)
{
    YesNoColumns &c = yesNo();
    QWriteLocker locker(&c.lock);
    c.lower.clear();
    for (const QString &name : names)
        c.lower.insert(name.toLower().toUtf8());
}

void addYesNoColumns(const QStringList &names)
{
    YesNoColumns &c = yesNo();
    QWriteLocker locker(&c.lock);
    for (const QString &name : names)
        c.lower.insert(name.toLower().toUtf8());
}

bool isYesNoColumn(QByteArrayView name)
{
    // Only the part after the last dot counts: "Orders.Paid" is looked up as "paid".
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.sliced(dot + 1);
    YesNoColumns &c = yesNo();
    QReadLocker locker(&c.lock);
    // With no names listed, the answer comes before a lower-case copy of the name is made.
    if (c.lower.isEmpty())
        return false;
    return c.lower.contains(name.toByteArray().toLower());
}

RecordSet::RecordSet(QList<Field> fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rowCount(int(rows.size()))
{
    const qsizetype count = m_fields.size();
    m_values.reserve(count * rows.size());
    for (QVariantList &row : rows) {
        // Brings each row to exactly one value per field, since value() finds cells by arithmetic.
        // A short row is padded with invalid values and a long one is cut.
        row.resize(count);
        for (QVariant &v : row)
            m_values.append(std::move(v));
    }
}

RecordSet::RecordSet(QList<Field> fields, QList<QVariant> values, int rowCount)
    : m_fields(std::move(fields)), m_values(std::move(values)), m_rowCount(rowCount)
{
    // The list must hold fields times rows values, or the index in value() would run past its end.
    // With 3 fields and 4 rows, a list of 10 grows to 12 with invalid values.
    if (m_values.size() != m_fields.size() * rowCount) {
        m_values.resize(m_fields.size() * rowCount);
    }
}

RecordSet::RecordSet(QList<Field> fields, QList<QVariant> values, int rowCount, QList<QMetaType> nullTypes)
    : RecordSet(std::move(fields), std::move(values), rowCount)
{
    // Types are taken only when there is one per field, because value() indexes them by field
    // without a further check. Otherwise they are dropped and an invalid value is handed out as it
    // is.
    if (nullTypes.size() == m_fields.size())
        m_nullTypes = std::move(nullTypes);
}

// Without stored rows the count becomes 0, so eof() holds from the start. The test reads m_stored,
// not the parameter, which has already been moved from; this relies on m_stored being declared
// before m_rowCount.
RecordSet::RecordSet(QList<Field> fields, std::shared_ptr<const StoredRows> rows, int rowCount)
    : m_fields(std::move(fields)), m_stored(std::move(rows)), m_rowCount(m_stored ? rowCount : 0)
{
}

QList<RecordSet::Field> RecordSet::namedFields(const QStringList &columns, const QStringList &tables)
{
    const qsizetype count = columns.size();
    QList<Field> fields;
    fields.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Field field;
        field.column = canonicalName(columns.at(i));
        field.name = field.column;
        // The table list may be shorter than the column list; the columns beyond it get an empty
        // table.
        const QString table = i < tables.size() ? tables.at(i) : QString();
        field.table = table.isEmpty() ? QString() : canonicalName(table);
        fields << field;
    }
    // Counts by column, not by name, so the loop below can rewrite names without changing the
    // counts for later fields. ID of Orders and ID of Items become "Orders.ID" and "Items.ID".
    auto occurrences = [&](const QString &column) {
        int n = 0;
        for (const Field &f : fields)
            n += f.column.compare(column, Qt::CaseInsensitive) == 0 ? 1 : 0;
        return n;
    };
    for (Field &f : fields)
        if (!f.table.isEmpty() && occurrences(f.column) > 1)
            f.name = f.table + QLatin1Char('.') + f.column;
    for (qsizetype i = 0; i < count; ++i) {
        int seen = 0;
        for (qsizetype j = 0; j < i; ++j)
            seen += fields[j].name.compare(fields[i].name, Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (seen > 0)
            fields[i].name += QStringLiteral("_%1").arg(seen + 1);
    }
    return fields;
}

QString RecordSet::fieldName(int i) const
{
    return i >= 0 && i < m_fields.size() ? m_fields.at(i).name : QString();
}

// Compares each name with those before it and stops at the first match, ignoring case. Lists of no
// or one name give false.
bool RecordSet::hasRepeatedNames(const QStringList &columns)
{
    for (qsizetype i = 1; i < columns.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (columns.at(i).compare(columns.at(j), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

void RecordSet::resolveTables() const
{
    if (!m_tableLookup)
        return;
    // The lookup is taken out of the member before it is called, so it runs for one pass only and
    // a nested call returns at once. The explicit reset is needed because a moved-from
    // std::function is not guaranteed to be empty.
    const std::function<QString(int)> lookup = std::move(m_tableLookup);
    m_tableLookup = nullptr;
    for (int i = 0; i < m_fields.size(); ++i) {
        // Tables already known are kept. Only the table is filled in here; the reported name stays
        // as it was, so names handed out earlier remain valid.
        if (!m_fields[i].table.isEmpty())
            continue;
        const QString table = lookup(i);
        m_fields[i].table = table.isEmpty() ? QString() : canonicalName(table);
    }
}

QString RecordSet::tableName(int i) const
{
    resolveTables();
    return i >= 0 && i < m_fields.size() ? m_fields.at(i).table : QString();
}

QStringList RecordSet::fieldNames() const
{
    QStringList names;
    names.reserve(m_fields.size());
    for (const Field &f : m_fields)
        names << f.name;
    return names;
}

// Tries the reported names first, which needs no table lookup. Only a miss on a name with a dot
// resolves the tables. When several fields match, the first one is returned.
int RecordSet::indexOf(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        resolveTables();
        const QString table = name.left(dot);
        const QString column = name.mid(dot + 1);
        for (int i = 0; i < m_fields.size(); ++i) {
            const Field &f = m_fields.at(i);
            if (f.column.compare(column, Qt::CaseInsensitive) == 0
                && f.table.compare(table, Qt::CaseInsensitive) == 0)
                return i;
        }
        // A qualified name that matches no field does not fall back to the bare column, which
        // could belong to another table.
        return -1;
    }
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).column.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Stops at m_rowCount, the position that eof() reports, so further calls past the end change
// nothing.
void RecordSet::next()
{
    if (m_row < m_rowCount)
        ++m_row;
}

void RecordSet::seek(int row)
{
    // A negative row goes to the first one, and a row past the end goes to the eof position.
    m_row = std::clamp<qsizetype>(row, 0, m_rowCount);
}

QVariant RecordSet::value(int i) const
{
    if (eof() || i < 0 || i >= m_fields.size())
        return {};
    if (m_stored)
        return m_stored->value(int(m_row), i);
    // With 3 fields, field 1 of row 2 lies at 2 * 3 + 1 = 7. The product is computed in qsizetype
    // because m_row has that type.
    const QVariant &v = m_values.at(m_row * m_fields.size() + i);
    if (!v.isValid() && !m_nullTypes.isEmpty())
        return QVariant(m_nullTypes.at(i));
    return v;
}

QVariant RecordSet::value(const QString &name) const
{
    // An unknown name gives -1, which the range check in value(int) turns into an invalid
    // QVariant.
    return value(indexOf(name));
}

bool RecordSet::isNull(int i) const
{
    if (eof() || i < 0 || i >= m_fields.size())
        return true;
    if (m_stored)
        return m_stored->isNull(int(m_row), i);
    const QVariant &v = m_values.at(m_row * m_fields.size() + i);
    // An invalid value counts as null too, which matches value() turning it into a typed null when
    // null types are set.
    return !v.isValid() || v.isNull();
}

bool RecordSet::isNull(const QString &name) const
{
    return isNull(indexOf(name));
}

} // namespace kv::db
