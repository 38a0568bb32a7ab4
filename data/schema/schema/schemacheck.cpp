/*
 * Reads which tables, views and columns a connected database really has and compares them with the
 * schema data. describeDatabase picks the reader for the engine, and both readers fill the same
 * kind of list. compareWithSchema indexes that list by lower-case name and collects what the
 * schema expects and the database lacks; extra relations or columns and differing column types are
 * not reported. Separately from any connection, installCanonicalNames passes names gathered from
 * the schema to the database layer.
 */
#include "schemacheck.h"

#include <db/connection.h>

#include <QSet>

namespace kv::schema {

namespace {

QString lower(const QString &s) { return s.toLower(); }

Result<QList<LiveRelation>> describeSqlite(db::Connection &c)
{
    // An unescaped underscore in LIKE matches any character. With the escape only names starting
    // with a literal "sqlite_", which SQLite keeps for its internal tables, are left out; a table
    // "sqliteX" would stay.
    auto rs = c.query(QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    if (!rs)
        return rs.failure();
    QList<LiveRelation> out;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        LiveRelation r;
        r.name = (*rs)->value(0).toString();
        r.isView = (*rs)->value(1).toString() == QLatin1String("view");
        out << r;
    }
    for (LiveRelation &r : out) {
        auto cols = c.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(r.name)));
        if (!cols)
            return cols.failure();
        const int nameIndex = (*cols)->indexOf(QStringLiteral("name"));
        for ((*cols)->first(); !(*cols)->eof(); (*cols)->next())
            r.columns << (*cols)->value(nameIndex).toString();
    }
    return out;
}

Result<QList<LiveRelation>> describePostgres(db::Connection &c)
{
    // current_schema() limits both queries to one schema, so a table of the same name elsewhere in
    // the database doesn't mix in. Ordinary tables are reported as "BASE TABLE", so testing for
    // "VIEW" is enough to tell them apart.
    auto rs = c.query(QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                                     "WHERE table_schema = current_schema() ORDER BY table_name"));
    if (!rs)
        return rs.failure();
    QList<LiveRelation> out;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        LiveRelation r;
        r.name = (*rs)->value(0).toString();
        r.isView = (*rs)->value(1).toString() == QLatin1String("VIEW");
        out << r;
    }
    // One query brings the columns of all relations, and ordinal_position keeps them in
    // declaration order within each.
    auto cols = c.query(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                       "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"));
    if (!cols)
        return cols.failure();
    for ((*cols)->first(); !(*cols)->eof(); (*cols)->next()) {
        const QString table = (*cols)->value(0).toString();
        for (LiveRelation &r : out) {
            // An exact comparison is enough because both names come from the same catalogue in the
            // same case.
            if (r.name == table) {
                r.columns << (*cols)->value(1).toString();
                break;
            }
        }
    }
    return out;
}

} // namespace

// Makes any name usable as an SQL identifier by doubling the quotes inside it: a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Gives one line per difference, grouped as tables, columns, views and view columns; an empty list
// means that nothing is missing.
QStringList SchemaDifference::lines() const
{
    QStringList out;
    for (const QString &t : missingTables)
        out << QStringLiteral("missing table %1").arg(t);
    for (const MissingColumn &c : missingColumns)
        out << QStringLiteral("missing column %1.%2").arg(c.table, c.column);
    for (const QString &v : missingViews)
        out << QStringLiteral("missing view %1").arg(v);
    for (const MissingColumn &c : missingViewColumns)
        out << QStringLiteral("missing view column %1.%2").arg(c.table, c.column);
    return out;
}

Result<QList<LiveRelation>> describeDatabase(db::Connection &connection)
{
    switch (connection.provider()) {
    case db::Provider::SQLite:
        return describeSqlite(connection);
    case db::Provider::PostgreSQL:
        return describePostgres(connection);
    default:
        return makeError(QStringLiteral("Describing a database needs an SQLite or PostgreSQL connection."));
    }
}

Result<SchemaDifference> compareWithSchema(db::Connection &connection)
{
    auto live = describeDatabase(connection);
    if (!live)
        return live.failure();
    // The map points into the list held by `live`, which must therefore stay alive and unchanged
    // until the comparison ends. Lower-casing both sides is needed because PostgreSQL stores
    // unquoted names in lower case: a schema name "USERS" has to find the live "users".
    QHash<QString, const LiveRelation *> byName;
    for (const LiveRelation &r : *live)
        byName.insert(lower(r.name), &r);

    SchemaDifference diff;
    for (const Table &t : tables()) {
        const LiveRelation *r = byName.value(lower(QLatin1String(t.name)));
        // value() gives nullptr for an unknown name. A view under a table's name also counts as a
        // missing table, and the missing table's columns are not listed one by one.
        if (!r || r->isView) {
            diff.missingTables << QLatin1String(t.name);
            continue;
        }
        QSet<QString> have;
        for (const QString &c : r->columns)
            have.insert(lower(c));
        for (const Column &c : t.columns) {
            if (!have.contains(lower(QLatin1String(c.name))))
                diff.missingColumns.append({QLatin1String(t.name), QLatin1String(c.name)});
        }
    }
    for (const View &v : views()) {
        // A view without a query is never created by createStatements, so its absence is no
        // difference.
        if (!v.defined())
            continue;
        const LiveRelation *r = byName.value(lower(QLatin1String(v.name)));
        if (!r || !r->isView) {
            diff.missingViews << QLatin1String(v.name);
            continue;
        }
        QSet<QString> have;
        for (const QString &c : r->columns)
            have.insert(lower(c));
        for (const Column &c : v.columns) {
            if (!have.contains(lower(QLatin1String(c.name))))
                diff.missingViewColumns.append({QLatin1String(v.name), QLatin1String(c.name)});
        }
    }
    return diff;
}

QStringList canonicalNames()
{
    QStringList out;
    QSet<QString> seen;
    // The first spelling of a name wins: after "UserId", a later "USERID" is skipped. As tables
    // are walked before views, a table's spelling takes precedence over a view's.
    auto add = [&](const char *name) {
        const QString n = QLatin1String(name);
        if (!seen.contains(n.toLower())) {
            seen.insert(n.toLower());
            out << n;
        }
    };
    for (const Table &t : tables()) {
        add(t.name);
        for (const Column &c : t.columns)
            add(c.name);
    }
    for (const View &v : views()) {
        add(v.name);
        for (const Column &c : v.columns)
            add(c.name);
    }
    return out;
}

// The names carry no table, so one Boolean declaration in any table or view is enough to put a
// column name on the list, once whatever its case.
QStringList yesNoColumnNames()
{
    QStringList out;
    auto add = [&](const Column &c) {
        if (c.type == ColumnType::Boolean && !out.contains(QLatin1String(c.name), Qt::CaseInsensitive))
            out << QLatin1String(c.name);
    };
    for (const Table &t : tables())
        for (const Column &c : t.columns)
            add(c);
    for (const View &v : views())
        for (const Column &c : v.columns)
            add(c);
    return out;
}

void installCanonicalNames()
{
    db::addCanonicalNames(canonicalNames());
    db::addYesNoColumns(yesNoColumnNames());
}

} // namespace kv::schema
