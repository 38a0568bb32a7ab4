/*
 * Reads the catalogue of a SQLite or PostgreSQL database into one XML document, and loads and
 * saves such documents as files. describeDatabase() lists the tables, lets a function for the
 * engine fill a TableInfo for each, and turns that into elements; views follow in the same way
 * through ViewInfo. These plain structs are where the two engines meet, so the code that builds
 * the elements is shared. Tables, fields, indexes and views are sorted before they are written,
 * while links keep the order in which the engine returned them. A failed query ends the
 * description, and the caller gets the error instead of a partial document.
 */
#include "dbdefinition.h"

#include "patchstatements.h"

#include <core/atomicfile.h>
#include <db/connection.h>
#include <db/sqldialect.h>
#include <schema/schemacheck.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace kv::dbpatch {

namespace {

// One column as read from either engine. A length or precision of 0 means that none is known, and
// fieldElement() then leaves the attribute out.
struct FieldInfo {
    QString name;
    int type = 130;
    bool identity = false;
    bool nullable = true;
    int length = 0;
    int precision = 0;
    QString defaultText; // as the catalogue reports it; empty: none
};

// One column of one index: an index over two columns gives two rows with the same name and flags.
struct IndexRow {
    QString name;
    QString column;
    bool primary = false;
    bool unique = false;
    QString sortKey() const
    {
        // The name comes first, so the rows of one index stay together after sorting, ordered by
        // column. A unique index IX_A on City gives "IX_A|City|False|True|". Unlike
        // definitionOrderKey(), this key keeps the case of the names.
        return QStringLiteral("%1|%2|%3|%4|").arg(name, column, primary ? "True" : "False", unique ? "True" : "False");
    }
};

// One foreign key column. linkTo has the form "Table.Column", which the patcher splits at the dot
// again when it adds a link.
struct LinkRow {
    QString name, field, linkTo, updateRule, deleteRule;
};

// The source is the query alone, without the CREATE VIEW in front of it.
struct ViewInfo {
    QString name;
    QStringList columns;
    QString source;
};

// Works for any struct with a `name` member. Entries whose keys are equal keep the order in which
// the engine returned them.
template <typename T>
void sortByName(QList<T> &items)
{
    std::stable_sort(items.begin(), items.end(), [](const T &a, const T &b) {
        return definitionOrderKey(a.name) < definitionOrderKey(b.name);
    });
}

// The ADO type number of a declared type.
int typeOfDeclaration(const QString &declared, int *length)
{
    // The tests below are written in upper case, so declarations in any case can be matched.
    const QString d = declared.toUpper();
    // Takes the first number after an opening parenthesis: VARCHAR(50) gives 50 and NUMERIC(10,2)
    // gives 10. Without one, *length is not touched, so the caller has to set a starting value.
    static const QRegularExpression size(QStringLiteral("\\(\\s*([0-9]+)"));
    if (const auto m = size.match(d); m.hasMatch() && length)
        *length = m.captured(1).toInt();
    // This has to come before the general INT test: SMALLINT contains INT and would otherwise come
    // out as 3. BIGINT is not caught here and does become 3.
    if (d.startsWith(QLatin1String("SMALLINT")) || d == QLatin1String("INT2"))
        return 2;
    if (d.contains(QLatin1String("BOOL")) || d == QLatin1String("BIT"))
        return 11;
    if (d.contains(QLatin1String("INT")))
        return 3;
    // Word parts are enough here: FLOA covers FLOAT, and DOUB covers both DOUBLE and PostgreSQL's
    // "double precision".
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return 5;
    if (d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL")) || d.contains(QLatin1String("MONEY")))
        return 6;
    if (d.contains(QLatin1String("TIMESTAMP")) || d.contains(QLatin1String("DATE")))
        return 7;
    if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BYTEA")))
        return 128;
    // Whatever matched nothing above is described as text, including an empty declaration, which
    // SQLite allows.
    return 130;
}

// All that is known of one table before it is turned into elements.
struct TableInfo {
    QString name;
    QList<FieldInfo> fields;
    QList<IndexRow> indexes;
    QList<LinkRow> links;
};

// ---- SQLite ---------------------------------------------------------------

Result<QStringList> names(db::Connection &c, const QString &sql, const db::Params &params = {})
{
    // Used for both engines: the first column of each row, passed through canonicalName(). A query
    // without rows gives an empty list, not an error.
    auto rs = c.query(sql, params);
    if (!rs)
        return rs.failure();
    QStringList out;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
        out << db::canonicalName((*rs)->value(0).toString());
    return out;
}

Result<TableInfo> describeSqliteTable(db::Connection &c, const QString &table)
{
    TableInfo t;
    t.name = table;
    auto createSql = c.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :n"),
                              {{QStringLiteral(":n"), table}});
    if (!createSql)
        return createSql.failure();
    const bool autoIncrement = createSql->toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    auto cols = c.query(QStringLiteral("PRAGMA table_info(%1)").arg(schema::quoteIdentifier(table)));
    if (!cols)
        return cols.failure();
    QStringList keyColumns;
    for ((*cols)->first(); !(*cols)->eof(); (*cols)->next()) {
        FieldInfo f;
        f.name = db::canonicalName((*cols)->value(QStringLiteral("name")).toString());
        f.type = typeOfDeclaration((*cols)->value(QStringLiteral("type")).toString(), &f.length);
        // 0 for a column outside the key, otherwise its position in the key counted from 1.
        const int pk = (*cols)->value(QStringLiteral("pk")).toInt();
        // SQLite does not set notnull for a key column unless the declaration says NOT NULL, so
        // key columns are ruled out separately.
        f.nullable = (*cols)->value(QStringLiteral("notnull")).toInt() == 0 && pk == 0;
        // The default arrives as SQL text, so a string default still has its quotes. A null means
        // that the column has no default.
        if (!(*cols)->isNull(QStringLiteral("dflt_value")))
            f.defaultText = (*cols)->value(QStringLiteral("dflt_value")).toString();
        // All three conditions have to hold: a key column, described as type 3, in a table whose
        // CREATE text has the word.
        f.identity = pk > 0 && f.type == 3 && autoIncrement;
        if (pk > 0)
            keyColumns << f.name;
        t.fields << f;
    }
    // The key is described from the columns and not from index_list, because an INTEGER PRIMARY
    // KEY has no index of its own in SQLite. A key over two columns gives two rows named
    // PrimaryKey.
    for (const QString &k : keyColumns)
        t.indexes << IndexRow{QStringLiteral("PrimaryKey"), k, true, true};
    auto list = c.query(QStringLiteral("PRAGMA index_list(%1)").arg(schema::quoteIdentifier(table)));
    if (!list)
        return list.failure();
    for ((*list)->first(); !(*list)->eof(); (*list)->next()) {
        // Without this, a key that does have an index would be described twice, once as PrimaryKey
        // and once under SQLite's own name for it.
        if ((*list)->value(QStringLiteral("origin")).toString() == QLatin1String("pk"))
            continue; // the key's own index, described as PrimaryKey
        const QString name = (*list)->value(QStringLiteral("name")).toString();
        const bool unique = (*list)->value(QStringLiteral("unique")).toInt() != 0;
        auto info = c.query(QStringLiteral("PRAGMA index_info(%1)").arg(schema::quoteIdentifier(name)));
        if (!info)
            return info.failure();
        // One row per column of the index, all with the name and uniqueness taken from index_list.
        for ((*info)->first(); !(*info)->eof(); (*info)->next())
            t.indexes << IndexRow{db::canonicalName(name),
                                  db::canonicalName((*info)->value(QStringLiteral("name")).toString()), false, unique};
    }
    auto fks = c.query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(schema::quoteIdentifier(table)));
    if (!fks)
        return fks.failure();
    for ((*fks)->first(); !(*fks)->eof(); (*fks)->next()) {
        LinkRow l;
        // foreign_key_list reports no constraint name, so one is made from the table and the key's
        // number: the key with id 0 of Orders becomes FK_Orders_0.
        l.name = QStringLiteral("FK_%1_%2").arg(table, (*fks)->value(QStringLiteral("id")).toString());
        l.field = db::canonicalName((*fks)->value(QStringLiteral("from")).toString());
        l.linkTo = db::canonicalName((*fks)->value(QStringLiteral("table")).toString()) + QLatin1Char('.')
                   + db::canonicalName((*fks)->value(QStringLiteral("to")).toString());
        l.updateRule = (*fks)->value(QStringLiteral("on_update")).toString();
        l.deleteRule = (*fks)->value(QStringLiteral("on_delete")).toString();
        t.links << l;
    }
    return t;
}

// Reads names and sources first, then asks for the columns of each view in a second pass.
Result<QList<ViewInfo>> describeSqliteViews(db::Connection &c)
{
    auto rs = c.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'view'"));
    if (!rs)
        return rs.failure();
    QList<ViewInfo> views;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        ViewInfo v;
        v.name = db::canonicalName((*rs)->value(0).toString());
        // "CREATE VIEW name AS <query>": the query is the source.
        static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+VIEW\\s+\\S+\\s+AS\\s+"),
                                             QRegularExpression::CaseInsensitiveOption);
        // Cuts the head off: "CREATE VIEW v AS SELECT a FROM t" leaves "SELECT a FROM t".
        v.source = (*rs)->value(1).toString().remove(head);
        views << v;
    }
    for (ViewInfo &v : views) {
        // table_info answers for views as well as for tables, so no query on the view itself is
        // needed to learn its columns.
        auto cols = c.query(QStringLiteral("PRAGMA table_info(%1)").arg(schema::quoteIdentifier(v.name)));
        if (!cols)
            return cols.failure();
        for ((*cols)->first(); !(*cols)->eof(); (*cols)->next())
            v.columns << db::canonicalName((*cols)->value(QStringLiteral("name")).toString());
    }
    return views;
}

// ---- PostgreSQL -----------------------------------------------------------

Result<TableInfo> describePgTable(db::Connection &c, const QString &table)
{
    TableInfo t;
    t.name = table;
    // The name has been through canonicalName() and may differ in case from the catalogue, so both
    // sides are compared in lower case.
    const db::Params byName{{QStringLiteral(":t"), table.toLower()}};
    auto cols = c.query(QStringLiteral(
                            "SELECT column_name, data_type, udt_name, character_maximum_length, numeric_precision, "
                            "is_nullable, column_default, is_identity FROM information_schema.columns "
                            "WHERE table_schema = current_schema() AND lower(table_name) = :t ORDER BY ordinal_position"),
                        byName);
    if (!cols)
        return cols.failure();
    for ((*cols)->first(); !(*cols)->eof(); (*cols)->next()) {
        FieldInfo f;
        f.name = db::canonicalName((*cols)->value(0).toString());
        const QString udt = (*cols)->value(2).toString();
        // These types are taken as text from udt_name alone. For an extension type such as citext,
        // data_type says only USER-DEFINED. Other columns go by data_type, which carries no size,
        // hence the null pointer for the length.
        f.type = udt == QLatin1String("citext") || udt == QLatin1String("text") || udt == QLatin1String("varchar")
                     ? 130
                     : typeOfDeclaration((*cols)->value(1).toString(), nullptr);
        f.length = (*cols)->value(3).toInt();
        // PostgreSQL also reports a numeric precision for integer and floating-point columns,
        // where it is not part of the declaration, so it is kept only for type 6.
        if (f.type == 6)
            f.precision = (*cols)->value(4).toInt();
        f.nullable = (*cols)->value(5).toString() == QLatin1String("YES");
        if (!(*cols)->isNull(6))
            f.defaultText = (*cols)->value(6).toString();
        f.identity = (*cols)->value(7).toString() == QLatin1String("YES");
        t.fields << f;
    }
    // The join on indkey gives one row per index column. An expression in an index has the column
    // number 0, matches no attribute and so gives no row. The query sets no order;
    // describeDatabase() sorts the rows.
    auto ix = c.query(QStringLiteral(
                          "SELECT i.relname, a.attname, ix.indisprimary, ix.indisunique "
                          "FROM pg_index ix JOIN pg_class tc ON tc.oid = ix.indrelid "
                          "JOIN pg_class i ON i.oid = ix.indexrelid JOIN pg_namespace n ON n.oid = tc.relnamespace "
                          "JOIN pg_attribute a ON a.attrelid = tc.oid AND a.attnum = ANY(ix.indkey) "
                          "WHERE n.nspname = current_schema() AND lower(tc.relname) = :t"),
                      byName);
    if (!ix)
        return ix.failure();
    for ((*ix)->first(); !(*ix)->eof(); (*ix)->next()) {
        const bool primary = (*ix)->value(2).toBool();
        // The key's index is "PrimaryKey" in every description, whatever the
        // engine named it.
        t.indexes << IndexRow{primary ? QStringLiteral("PrimaryKey") : db::canonicalName((*ix)->value(0).toString()),
                              db::canonicalName((*ix)->value(1).toString()), primary, (*ix)->value(3).toBool()};
    }
    // The three joins add the local column, the column it refers to and the two rules to each
    // foreign key of the table.
    auto fks = c.query(QStringLiteral(
                           "SELECT tc.constraint_name, kcu.column_name, ccu.table_name, ccu.column_name, "
                           "rc.update_rule, rc.delete_rule FROM information_schema.table_constraints tc "
                           "JOIN information_schema.key_column_usage kcu ON kcu.constraint_name = tc.constraint_name "
                           "AND kcu.table_schema = tc.table_schema "
                           "JOIN information_schema.constraint_column_usage ccu ON ccu.constraint_name = tc.constraint_name "
                           "AND ccu.table_schema = tc.table_schema "
                           "JOIN information_schema.referential_constraints rc ON rc.constraint_name = tc.constraint_name "
                           "AND rc.constraint_schema = tc.table_schema "
                           "WHERE tc.constraint_type = 'FOREIGN KEY' AND tc.table_schema = current_schema() "
                           "AND lower(tc.table_name) = :t"),
                       byName);
    if (!fks)
        return fks.failure();
    // The values follow the order of the SELECT list and of LinkRow's members; a change to one has
    // to be made in the other.
    for ((*fks)->first(); !(*fks)->eof(); (*fks)->next())
        t.links << LinkRow{db::canonicalName((*fks)->value(0).toString()), db::canonicalName((*fks)->value(1).toString()),
                           db::canonicalName((*fks)->value(2).toString()) + QLatin1Char('.')
                               + db::canonicalName((*fks)->value(3).toString()),
                           (*fks)->value(4).toString(), (*fks)->value(5).toString()};
    return t;
}

// Gives the same ViewInfo as the SQLite function. Here the catalogue already holds the query
// alone, so nothing has to be cut off.
Result<QList<ViewInfo>> describePgViews(db::Connection &c)
{
    auto rs = c.query(QStringLiteral("SELECT table_name, view_definition FROM information_schema.views "
                                     "WHERE table_schema = current_schema()"));
    if (!rs)
        return rs.failure();
    QList<ViewInfo> views;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
        views << ViewInfo{db::canonicalName((*rs)->value(0).toString()), {}, (*rs)->value(1).toString()};
    for (ViewInfo &v : views) {
        // ordinal_position keeps the columns in the view's own order, as they are not sorted
        // later.
        auto cols = names(c,
                          QStringLiteral("SELECT column_name FROM information_schema.columns "
                                         "WHERE table_schema = current_schema() AND lower(table_name) = :t "
                                         "ORDER BY ordinal_position"),
                          {{QStringLiteral(":t"), v.name.toLower()}});
        if (!cols)
            return cols.failure();
        v.columns = *cols;
    }
    return views;
}

// ---- the document ---------------------------------------------------------

QDomElement fieldElement(QDomDocument &doc, const FieldInfo &f, DescribeMode mode)
{
    // Builds one field element. Nullability and the default attribute are written only in Generate
    // mode, whereas the default child element is written in both modes.
    QDomElement e = doc.createElement(QStringLiteral("field"));
    e.setAttribute(QStringLiteral("name"), f.name);
    if (mode == DescribeMode::Generate) {
        if (f.nullable)
            e.setAttribute(QStringLiteral("nullable"), QStringLiteral("-1"));
        if (!f.defaultText.isEmpty())
            e.setAttribute(QStringLiteral("default"), f.defaultText);
    }
    e.setAttribute(QStringLiteral("type"), QString::number(f.type));
    if (f.identity)
        e.setAttribute(QStringLiteral("identity"), QStringLiteral("-1"));
    // Left out when 0, so a reader that converts the absent attribute to a number gets 0 back.
    if (f.length > 0)
        e.setAttribute(QStringLiteral("length"), QString::number(f.length));
    if (f.precision > 0)
        e.setAttribute(QStringLiteral("precision"), QString::number(f.precision));
    if (!f.defaultText.isEmpty()) {
        QDomElement d = doc.createElement(QStringLiteral("default"));
        d.appendChild(doc.createTextNode(f.defaultText));
        e.appendChild(d);
    }
    return e;
}

} // namespace

// The one place that decides when two names are the same and which comes first: "Orders" and
// "ORDERS" both give "orders". The sorting here and the patcher's merge both rest on it, so a
// change affects both at once.
QString definitionOrderKey(const QString &name) { return name.toLower(); }

Result<QDomDocument> describeDatabase(db::Connection &connection, DescribeMode mode, const QString &generated,
                                      const DescribeProgress &progress)
{
    const bool sqlite = connection.provider() == db::Provider::SQLite;
    // Checked before any query, so past this point `sqlite` being false means PostgreSQL.
    if (!sqlite && connection.provider() != db::Provider::PostgreSQL)
        return makeError(QStringLiteral("Only SQLite and PostgreSQL databases can be described here."));
    // SQLite keeps its own tables, such as sqlite_sequence, under the prefix sqlite_. The
    // underscore is escaped because LIKE would otherwise take it for any character and also drop a
    // table named sqlitex.
    auto tableNames = sqlite ? names(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))
                             : names(connection, QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                                "WHERE table_schema = current_schema() "
                                                                "AND table_type = 'BASE TABLE'"));
    if (!tableNames)
        return tableNames.failure();
    QStringList tablesWanted;
    for (const QString &t : *tableNames) {
        // Tables with a dollar sign in the name are kept when a definition is generated but
        // ignored when a database is examined.
        if (mode == DescribeMode::Examine && t.contains(QLatin1Char('$')))
            continue;
        tablesWanted << t;
    }
    std::stable_sort(tablesWanted.begin(), tablesWanted.end(), [](const QString &a, const QString &b) {
        return definitionOrderKey(a) < definitionOrderKey(b);
    });

    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    // loadDefinition() accepts only a document whose root has this tag, so the two have to be
    // changed together.
    QDomElement root = doc.createElement(QStringLiteral("kelvaro-database-definition"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    root.setAttribute(QStringLiteral("generated"), generated);
    doc.appendChild(root);
    QDomElement tables = doc.createElement(QStringLiteral("tables"));
    root.appendChild(tables);
    int done = 0;
    for (const QString &name : tablesWanted) {
        auto info = sqlite ? describeSqliteTable(connection, name) : describePgTable(connection, name);
        if (!info)
            return info.failure();
        // The engine's column order is given up here; the fields of a table are written by name.
        sortByName(info->fields);
        std::stable_sort(info->indexes.begin(), info->indexes.end(),
                         [](const IndexRow &a, const IndexRow &b) { return a.sortKey() < b.sortKey(); });
        QDomElement t = doc.createElement(QStringLiteral("table"));
        t.setAttribute(QStringLiteral("name"), info->name);
        QDomElement fields = doc.createElement(QStringLiteral("fields"));
        for (const FieldInfo &f : info->fields)
            fields.appendChild(fieldElement(doc, f, mode));
        t.appendChild(fields);
        QDomElement indexes = doc.createElement(QStringLiteral("indexes"));
        for (const IndexRow &r : info->indexes) {
            QDomElement e = doc.createElement(QStringLiteral("index"));
            e.setAttribute(QStringLiteral("name"), r.name);
            // The flags are written only when true. A reader takes an absent attribute as false.
            if (r.primary)
                e.setAttribute(QStringLiteral("primary"), QStringLiteral("True"));
            if (r.unique)
                e.setAttribute(QStringLiteral("unique"), QStringLiteral("True"));
            e.setAttribute(QStringLiteral("column"), r.column);
            indexes.appendChild(e);
        }
        t.appendChild(indexes);
        QDomElement links = doc.createElement(QStringLiteral("links"));
        for (const LinkRow &l : info->links) {
            QDomElement e = doc.createElement(QStringLiteral("link"));
            e.setAttribute(QStringLiteral("name"), l.name);
            e.setAttribute(QStringLiteral("field"), l.field);
            e.setAttribute(QStringLiteral("linkto"), l.linkTo);
            e.setAttribute(QStringLiteral("updaterule"), l.updateRule);
            e.setAttribute(QStringLiteral("deleterule"), l.deleteRule);
            links.appendChild(e);
        }
        t.appendChild(links);
        tables.appendChild(t);
        // Called after each table with the count so far, so a database without tables gives no
        // progress at all. Views are not counted.
        if (progress)
            progress(++done, int(tablesWanted.size()));
    }

    auto views = sqlite ? describeSqliteViews(connection) : describePgViews(connection);
    if (!views)
        return views.failure();
    // Only the views are sorted; the columns within each keep the order of the view.
    sortByName(*views);
    QDomElement viewsElement = doc.createElement(QStringLiteral("views"));
    for (const ViewInfo &v : *views) {
        QDomElement e = doc.createElement(QStringLiteral("view"));
        e.setAttribute(QStringLiteral("name"), v.name);
        QDomElement fields = doc.createElement(QStringLiteral("fields"));
        for (const QString &c : v.columns) {
            QDomElement f = doc.createElement(QStringLiteral("field"));
            f.setAttribute(QStringLiteral("name"), c);
            fields.appendChild(f);
        }
        e.appendChild(fields);
        // A view whose text could not be had is written without a source element. PostgreSQL, for
        // one, shows view_definition only to roles that own the view.
        if (!v.source.isEmpty()) {
            QDomElement s = doc.createElement(QStringLiteral("source"));
            // The query is in the dialect of the engine it was read from, so the element records
            // which one that was.
            s.setAttribute(QStringLiteral("engine"), sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"));
            s.appendChild(doc.createTextNode(v.source));
            e.appendChild(s);
        }
        viewsElement.appendChild(e);
    }
    root.appendChild(viewsElement);
    return doc;
}

// Reads a definition file and checks that it is XML with the right root. The version attribute and
// the content below the root are not checked here.
Result<QDomDocument> loadDefinition(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Cannot read the database definition %1: %2").arg(path, file.errorString()));
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(&file, &message, &line, &column))
        return makeError(QStringLiteral("The database definition %1 is not valid XML (line %2, column %3): %4")
                             .arg(path)
                             .arg(line)
                             .arg(column)
                             .arg(message));
    // Any well-formed XML gets this far, so the root's tag is what tells a definition from another
    // document.
    if (doc.documentElement().tagName() != QLatin1String("kelvaro-database-definition"))
        return makeError(QStringLiteral("%1 is not a database definition.").arg(path));
    return doc;
}

Result<void> saveDefinition(const QDomDocument &document, const QString &path)
{
    // Qt gives the bytes in UTF-8, which agrees with the encoding named in the XML declaration;
    // each level is indented by two spaces.
    return writeFileAtomically(path, document.toByteArray(2));
}

} // namespace kv::dbpatch
