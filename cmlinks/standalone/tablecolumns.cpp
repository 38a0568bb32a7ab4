/*
 * Turns table and column names supplied by callers into the spelling and field types of the live
 * database. A lookup goes from column() or tableName() through columns(), which answers from a
 * cache keyed by lower-case table name and calls describe() only when the entry is absent.
 * describe() reads the catalogue of PostgreSQL or, for other providers, of SQLite, and passes each
 * row to describeColumn(), which prefers the program's schema over the declared type. Failures
 * travel back as error results and leave nothing in the cache.
 */
#include "tablecolumns.h"

#include <db/connection.h>
#include <schema/catalog.h>

#include <QRegularExpression>

namespace kv::cmlinks {

namespace {

// Field-type codes of the record metadata.
enum FieldTypeCode {
    ftUnknown = 0,
    ftSmallint = 2,
    ftInteger = 3,
    ftBoolean = 5,
    ftFloat = 6,
    ftBCD = 8,
    ftDate = 9,
    ftDateTime = 11,
    ftBlob = 15,
    ftWideString = 24,
    ftLargeint = 25,
};

// A column the schema does not describe (a custom field added later): its
// type from the declaration the database keeps.
TableColumn fromDeclaration(const QString &name, const QString &declaration, int length)
{
    // The tests below look for substrings in upper-case text, so their order matters: BIGINT and
    // SMALLINT must come before INT, which both contain, and DATETIME before DATE. A declaration
    // that matches none keeps ftUnknown and size 0.
    const QString d = declaration.toUpper();
    TableColumn c{name, ftUnknown, 0};
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)"));
    if (d.contains(QLatin1String("BOOL"))) {
        c.fieldType = ftBoolean;
        c.size = 2;
    } else if (d.contains(QLatin1String("BIGINT"))) {
        c.fieldType = ftLargeint;
    } else if (d.contains(QLatin1String("SMALLINT"))) {
        c.fieldType = ftSmallint;
    } else if (d.contains(QLatin1String("INT"))) {
        c.fieldType = ftInteger;
    } else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))
               || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("CITEXT"))
               || d.contains(QLatin1String("USER-DEFINED"))) {
        c.fieldType = ftWideString;
        const auto m = sizeRe.match(d);
        // A length reported by the catalogue wins. Otherwise the first number in parentheses
        // counts: VARCHAR(40) with length 0 gives 40, while plain TEXT gives 0.
        c.size = length > 0 ? length : (m.hasMatch() ? m.captured(1).toInt() : 0);
    } else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA"))
               || d.contains(QLatin1String("DOUB"))) {
        c.fieldType = ftFloat;
    } else if (d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL"))) {
        c.fieldType = ftBCD;
    } else if (d.contains(QLatin1String("TIMESTAMP")) || d.contains(QLatin1String("DATETIME"))) {
        c.fieldType = ftDateTime;
    } else if (d.contains(QLatin1String("DATE"))) {
        c.fieldType = ftDate;
    } else if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BYTEA"))) {
        c.fieldType = ftBlob;
    }
    return c;
}

// The schema's type and size win when it knows both table and column, even if the database
// declares something else; the name stays as the caller passed it.
TableColumn describeColumn(const QString &table, const QString &name, const QString &declaration, int length)
{
    if (const schema::Table *t = schema::findTable(table)) {
        if (const schema::Column *sc = t->column(name))
            return TableColumn{name, sc->fieldType, sc->size};
    }
    return fromDeclaration(name, declaration, length);
}

} // namespace

bool TableColumns::isPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        // Digits are accepted only after the first position, so "x_2" passes and "2x" does not.
        // The ranges are plain ASCII, so accented letters, spaces, quotes and dots are refused
        // too.
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

std::optional<TableColumn> TableColumns::find(const QList<TableColumn> &columns, const QString &name)
{
    for (const TableColumn &c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

Result<TableColumns::Described> TableColumns::describe(const QString &table)
{
    if (!isPlainIdentifier(table))
        return makeError(QStringLiteral("\"%1\" is not a table name.").arg(table));
    Described out;
    if (m_connection.provider() == db::Provider::PostgreSQL) {
        // Limiting the query to the current schema keeps columns of a same-named table in another
        // schema out of the list. No rows leave out.name empty, which is reported below as a
        // missing table.
        auto rs = m_connection.query(
            QStringLiteral("SELECT table_name, column_name, data_type, character_maximum_length "
                           "FROM information_schema.columns WHERE table_schema = current_schema() "
                           "AND lower(table_name) = :t ORDER BY ordinal_position"),
            {{QStringLiteral(":t"), table.toLower()}});
        if (!rs)
            return rs.failure();
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            out.name = (*rs)->value(0).toString();
            const QString name = db::canonicalName((*rs)->value(1).toString());
            out.columns << describeColumn(table, name, (*rs)->value(2).toString(), (*rs)->value(3).toInt());
        }
        if (!out.name.isEmpty())
            out.name = db::canonicalName(out.name);
    } else {
        auto found = m_connection.query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = :t"),
            {{QStringLiteral(":t"), table.toLower()}});
        if (!found)
            return found.failure();
        if (!(*found)->isEmpty()) {
            out.name = (*found)->value(0).toString();
            // The name was found in the catalogue and is a plain identifier.
            auto rs = m_connection.query(QStringLiteral("PRAGMA table_info(%1)").arg(out.name));
            if (!rs)
                return rs.failure();
            const int nameIndex = (*rs)->indexOf(QStringLiteral("name"));
            const int typeIndex = (*rs)->indexOf(QStringLiteral("type"));
            for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
                out.columns << describeColumn(out.name, (*rs)->value(nameIndex).toString(),
                                              (*rs)->value(typeIndex).toString(), 0);
        }
    }
    if (out.name.isEmpty())
        return makeError(QStringLiteral("The database has no table %1.").arg(table));
    return out;
}

Result<QList<TableColumn>> TableColumns::columns(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_tables.constFind(key);
    if (it == m_tables.constEnd()) {
        auto d = describe(table);
        if (!d)
            return d.failure();
        // Only a successful description is stored, so a table that was missing is looked for again
        // on the next call.
        it = m_tables.insert(key, *d);
    }
    return it->columns;
}

Result<QString> TableColumns::tableName(const QString &table)
{
    auto c = columns(table);
    if (!c)
        return c.failure();
    // columns() has just ensured the cache entry, so this lookup finds it.
    return m_tables.value(table.toLower()).name;
}

Result<TableColumn> TableColumns::column(const QString &table, const QString &column)
{
    auto cols = columns(table);
    if (!cols)
        return cols.failure();
    // A name that is no plain identifier skips the second read and goes straight to the error,
    // since reading again could not make it acceptable.
    if (isPlainIdentifier(column)) {
        if (auto c = find(*cols, column))
            return *c;
        // Dropping the entry forces columns() to query the database again. If that read fails, the
        // entry stays absent and a later call starts afresh.
        m_tables.remove(table.toLower());
        cols = columns(table);
        if (!cols)
            return cols.failure();
        if (auto c = find(*cols, column))
            return *c;
    }
    return makeError(QStringLiteral("The table %1 has no column \"%2\".").arg(m_tables.value(table.toLower()).name, column));
}

} // namespace kv::cmlinks
