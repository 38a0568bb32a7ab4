/*
 * Finds entries in the schema data and turns them into SQL text. The look-ups are linear scans
 * that ignore case and return pointers into the schema's own arrays, so the caller doesn't own the
 * result. createStatements builds on the same data and on createIndexStatement, and its list has
 * to be run in the order given.
 */
#include "catalog.h"

namespace kv::schema {

namespace {
bool sameName(QAnyStringView a, const char *b)
{
    return QAnyStringView::compare(a, QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}
} // namespace

const Column *Table::column(QAnyStringView columnName) const
{
    for (const Column &c : columns) {
        if (sameName(columnName, c.name))
            return &c;
    }
    return nullptr;
}

const Table *findTable(QAnyStringView name)
{
    for (const Table &t : tables()) {
        if (sameName(name, t.name))
            return &t;
    }
    return nullptr;
}

const View *findView(QAnyStringView name)
{
    for (const View &v : views()) {
        if (sameName(name, v.name))
            return &v;
    }
    return nullptr;
}

const Table *tableOfObjectType(QAnyStringView objectType)
{
    for (const Table &t : tables()) {
        // A table without a client object type has a null here, which must not reach the
        // comparison.
        if (t.objectType && sameName(objectType, t.objectType))
            return &t;
    }
    return nullptr;
}

QStringList createStatements(Engine engine)
{
    QStringList out;
    // The citext type has to exist before a table declaration can name it.
    if (engine == Engine::PostgreSQL)
        out << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext");
    for (const Table &t : tables()) {
        out << QString::fromUtf8(t.create(engine));
        for (const Index &ix : t.indexes)
            out << createIndexStatement(t, ix);
    }
    // Views follow all tables because their queries select from them. On PostgreSQL a view that
    // reads another view must also come after it in views().
    for (const View &v : views()) {
        if (!v.defined())
            continue;
        QString sql = QString::fromUtf8(engine == Engine::SQLite ? v.sqliteSql : v.postgresSql).trimmed();
        while (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        // One arg() call with both values replaces in a single pass, so a "%1" inside the view's
        // own SQL is left alone.
        out << QStringLiteral("CREATE VIEW %1 AS\n%2").arg(QLatin1StringView(v.name), sql);
    }
    return out;
}

QString createIndexStatement(const Table &table, const Index &index)
{
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1StringView(index.name),
             QLatin1StringView(table.name), QLatin1StringView(index.columns));
}

// The names go in unquoted, so PostgreSQL folds them to lower case.
QString addColumnStatement(Engine engine, const Table &table, const Column &column)
{
    return QStringLiteral("ALTER TABLE %1 ADD %2 %3")
        .arg(QLatin1StringView(table.name), QLatin1StringView(column.name),
             QLatin1StringView(engine == Engine::SQLite ? column.sqliteDecl : column.postgresDecl));
}

const char *columnTypeName(ColumnType type)
{
    // Without a default label the compiler can warn when a new column type has no name here.
    switch (type) {
    case ColumnType::Integer: return "integer";
    case ColumnType::SmallInt: return "smallint";
    case ColumnType::Word: return "word";
    case ColumnType::Boolean: return "boolean";
    case ColumnType::Float: return "float";
    case ColumnType::Decimal: return "decimal";
    case ColumnType::DateTime: return "datetime";
    case ColumnType::Bytes: return "bytes";
    case ColumnType::Text: return "text";
    case ColumnType::Memo: return "memo";
    }
    return "?";
}

} // namespace kv::schema
