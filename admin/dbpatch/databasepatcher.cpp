/*
 * Compares the description of a live database with a reference definition, both held as XML, and
 * turns each shortfall into an Addition that can be run as SQL. examine() has to come first: it
 * describes the database, lets the compare methods fill m_additions and m_specialPatches, then
 * builds every addition's statements once without running them. patch() goes through the same two
 * lists in the same order, builds the statements again and runs them. An item's position in those
 * lists is what ties patchLines(), the observer's item numbers and failedItem() together.
 */
#include "databasepatcher.h"

#include "dbdefinition.h"
#include "patchstatements.h"

#include <db/connection.h>

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kv::dbpatch {

namespace {

// The direct child elements of `parent` with this tag, sorted by name. A null parent, such as a
// missing "tables" or "fields" element, gives an empty list, so callers need no check of their
// own.
QList<QDomElement> children(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        out << e;
    // Both sides are walked in one order, whatever order their files have.
    std::stable_sort(out.begin(), out.end(), [](const QDomElement &a, const QDomElement &b) {
        // This has to be the same key and comparison that walk() uses; a list sorted in another
        // way would make it step past entries that do exist.
        return definitionOrderKey(a.attribute(QStringLiteral("name")))
               < definitionOrderKey(b.attribute(QStringLiteral("name")));
    });
    return out;
}

// Walks two lists sorted by definitionOrderKey: `missing` for each reference
// entry the database lacks, `pair` for each entry both have.
void walk(const QList<QDomElement> &reference, const QList<QDomElement> &database,
          const std::function<void(const QDomElement &)> &missing,
          const std::function<void(const QDomElement &, const QDomElement &)> &pair)
{
    // Index of the first database entry not yet used up; it only moves forward, so one pass serves
    // both lists. Reference city, name, zip against database fax, name: city is missing, fax is
    // skipped, name pairs, and zip is missing because the database list has ended.
    qsizetype d = 0;
    for (const QDomElement &r : reference) {
        const QString rk = definitionOrderKey(r.attribute(QStringLiteral("name")));
        while (d < database.size() && definitionOrderKey(database[d].attribute(QStringLiteral("name"))) < rk)
            ++d; // an extra entry of the database: left alone
        if (d < database.size() && definitionOrderKey(database[d].attribute(QStringLiteral("name"))) == rk) {
            pair(r, database[d]);
            // A paired entry is used up. Names should therefore be unique within a list: a second
            // reference entry with the same key finds no partner and counts as missing.
            ++d;
        } else {
            missing(r);
        }
    }
}

// An absent attribute reads as an empty string and so counts as false. The "-1" that field
// elements carry for their flags does not pass this test; it is meant for the index flags.
bool isTrue(const QString &v) { return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

// One index put together from several elements, since the definition has one index element per
// indexed column.
struct IndexSpec {
    QString name;
    QStringList columns;
    bool unique = false;
};

// The secondary indexes of a table element, by name in file order.
QList<IndexSpec> secondaryIndexes(const QDomElement &table)
{
    QList<IndexSpec> out;
    const QDomElement indexes = table.firstChildElement(QStringLiteral("indexes"));
    for (QDomElement ix = indexes.firstChildElement(QStringLiteral("index")); !ix.isNull();
         ix = ix.nextSiblingElement(QStringLiteral("index"))) {
        // The key's index comes with the table itself, so it is left out of the comparison.
        if (isTrue(ix.attribute(QStringLiteral("primary"))))
            continue;
        const QString name = ix.attribute(QStringLiteral("name"));
        // Rows of one index are found by name without case: two elements IX_A with the columns
        // City and Name become one spec with the columns City, Name. Uniqueness is taken from the
        // first of them.
        auto it = std::find_if(out.begin(), out.end(), [&](const IndexSpec &s) {
            return s.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == out.end()) {
            out << IndexSpec{name, {}, isTrue(ix.attribute(QStringLiteral("unique")))};
            // Appending may move the list's storage, so the iterator has to be taken again before
            // it is used below.
            it = out.end() - 1;
        }
        it->columns << ix.attribute(QStringLiteral("column"));
    }
    return out;
}

} // namespace

QString Addition::line() const
{
    switch (kind) {
    case Kind::Table: return QStringLiteral("Add Table ") + name;
    case Kind::Field: return QStringLiteral("Add field ") + table + QLatin1Char('.') + name;
    case Kind::Index: return QStringLiteral("Add index ") + table + QLatin1Char('.') + name;
    case Kind::Link: return QStringLiteral("Add link ") + table + QLatin1Char('.') + name;
    case Kind::View: return (existing ? QStringLiteral("Replace view ") : QStringLiteral("Add view ")) + name;
    }
    // Reached only if `kind` holds a value outside the enum.
    return QString();
}

// The order has to match the Step enum, so that a step's value is also the index of its caption.
QStringList DatabasePatcher::stepCaptions()
{
    return {QStringLiteral("Loading table definitions"), QStringLiteral("Loading view definitions"),
            QStringLiteral("Comparing Tables"), QStringLiteral("Comparing Views"),
            QStringLiteral("Checking for special patches")};
}

// m_mode is read through the member, because the parameter has been moved from by then. This works
// because m_connection is declared before m_mode and so is initialised first. The connection must
// not be null.
DatabasePatcher::DatabasePatcher(std::shared_ptr<db::Connection> connection, PatchOptions options)
    : m_connection(std::move(connection)), m_options(std::move(options)),
      m_mode(m_connection->sqlMode())
{
}

Result<void> DatabasePatcher::examine(const QDomDocument &reference)
{
    // Results of an earlier run are dropped first, so if the description fails, needed() answers
    // false and does not report stale items.
    m_additions.clear();
    m_specialPatches.clear();
    m_failedItem = -1;
    // QDomDocument copies share their nodes, so a deep clone is taken. The additions keep handles
    // to elements of this clone, and a later change to the caller's document does not reach them.
    m_reference = reference.cloneNode(true).toDocument();
    auto described = describeDatabase(*m_connection, DescribeMode::Examine, QString(), m_observer.progress);
    if (!described)
        return described.failure();
    m_description = *described;
    // Tables and views are described in a single call, so both loading steps can be reported only
    // once it has returned.
    if (m_observer.stepDone) {
        m_observer.stepDone(Step::LoadTables);
        m_observer.stepDone(Step::LoadViews);
    }
    const QDomElement refRoot = m_reference.documentElement();
    const QDomElement dbRoot = m_description.documentElement();
    compareTables(refRoot.firstChildElement(QStringLiteral("tables")), dbRoot.firstChildElement(QStringLiteral("tables")));
    if (m_observer.stepDone)
        m_observer.stepDone(Step::CompareTables);
    compareViews(refRoot.firstChildElement(QStringLiteral("views")), dbRoot.firstChildElement(QStringLiteral("views")));
    if (m_observer.stepDone)
        m_observer.stepDone(Step::CompareViews);
    checkSpecialPatches();
    if (m_observer.stepDone)
        m_observer.stepDone(Step::SpecialPatches);
    // Every name is checked before anything runs: a definition that names
    // something that is not a plain identifier changes nothing.
    for (const Addition &a : m_additions) {
        // The statements are thrown away here; only whether they can be built matters. The lists
        // stay filled when this fails, so a caller has to go by the result and not by needed().
        auto statements = statementsOf(a);
        if (!statements)
            return statements.failure().withContext(a.line() + QStringLiteral(": "));
    }
    return {};
}

// Lists missing tables, and for tables that exist their missing fields, then indexes, then links.
// patch() keeps this order, so an index can use a column that was added just before it.
void DatabasePatcher::compareTables(const QDomElement &reference, const QDomElement &database)
{
    const QList<QDomElement> refTables = children(reference, QStringLiteral("table"));
    const QList<QDomElement> dbTables = children(database, QStringLiteral("table"));
    int done = 0;
    walk(
        refTables, dbTables,
        [&](const QDomElement &r) {
            // A missing table is one entry. Its fields, indexes and links are not listed one by
            // one, because the whole table element goes along with it.
            m_additions << Addition{Addition::Kind::Table, r, QString(), r.attribute(QStringLiteral("name"))};
            if (m_observer.progress)
                m_observer.progress(++done, int(refTables.size()));
        },
        [&](const QDomElement &r, const QDomElement &d) {
            const QString table = r.attribute(QStringLiteral("name"));
            const QList<QDomElement> dbFields = children(d.firstChildElement(QStringLiteral("fields")), QStringLiteral("field"));
            // Fields that both sides have are not looked at further: a different type, length or
            // default leads to no entry.
            walk(
                children(r.firstChildElement(QStringLiteral("fields")), QStringLiteral("field")), dbFields,
                [&](const QDomElement &f) {
                    const QString column = f.attribute(QStringLiteral("name"));
                    // In relaxed mode the whole database list is searched before a field is added.
                    // A field the reference names twice is thus still found after walk() has used
                    // up its partner.
                    if (m_options.relaxed) {
                        const bool has = std::any_of(dbFields.begin(), dbFields.end(), [&](const QDomElement &e) {
                            return e.attribute(QStringLiteral("name")).compare(column, Qt::CaseInsensitive) == 0;
                        });
                        if (has)
                            return;
                    }
                    m_additions << Addition{Addition::Kind::Field, f, table, column};
                },
                [](const QDomElement &, const QDomElement &) {});
            // Indexes and links by name; the key's own index cannot be added
            // to a table that exists and is not compared.
            const QList<IndexSpec> dbIndexes = secondaryIndexes(d);
            for (const IndexSpec &ix : secondaryIndexes(r)) {
                const bool has = std::any_of(dbIndexes.begin(), dbIndexes.end(), [&](const IndexSpec &s) {
                    return s.name.compare(ix.name, Qt::CaseInsensitive) == 0;
                });
                // Only the name decides; an index with the same name but other columns counts as
                // present. The entry carries columns and uniqueness itself, because no single
                // element describes the whole index.
                if (!has)
                    m_additions << Addition{Addition::Kind::Index, QDomElement(), table, ix.name, ix.columns, ix.unique};
            }
            walk(children(r.firstChildElement(QStringLiteral("links")), QStringLiteral("link")),
                 children(d.firstChildElement(QStringLiteral("links")), QStringLiteral("link")),
                 [&](const QDomElement &l) {
                     m_additions << Addition{Addition::Kind::Link, l, table, l.attribute(QStringLiteral("name"))};
                 },
                 [](const QDomElement &, const QDomElement &) {});
            if (m_observer.progress)
                m_observer.progress(++done, int(refTables.size()));
        });
}

// Lists views the database lacks, and existing ones that have to be replaced because a column is
// missing or replacement is forced.
void DatabasePatcher::compareViews(const QDomElement &reference, const QDomElement &database)
{
    const QList<QDomElement> refViews = children(reference, QStringLiteral("view"));
    int done = 0;
    const auto add = [&](const QDomElement &r, bool existing) {
        Addition a{Addition::Kind::View, r, QString(), r.attribute(QStringLiteral("name"))};
        a.existing = existing;
        m_additions << a;
    };
    QList<QDomElement> dbViews = children(database, QStringLiteral("view"));
    walk(
        refViews, dbViews,
        [&](const QDomElement &r) {
            add(r, false);
            if (m_observer.progress)
                m_observer.progress(++done, int(refViews.size()));
        },
        [&](const QDomElement &r, const QDomElement &d) {
            // Column names only, in a set, so their position in the view plays no part.
            QSet<QString> have;
            for (const QDomElement &f : children(d.firstChildElement(QStringLiteral("fields")), QStringLiteral("field")))
                have.insert(definitionOrderKey(f.attribute(QStringLiteral("name"))));
            bool changed = false;
            // Only columns the database view lacks count. Reference id, name, city against id,
            // name is a change; id, name against id, name, city is not. The source text is not
            // compared.
            for (const QDomElement &f : children(r.firstChildElement(QStringLiteral("fields")), QStringLiteral("field")))
                changed = changed || !have.contains(definitionOrderKey(f.attribute(QStringLiteral("name"))));
            if (changed || m_options.forceViews)
                add(r, true);
            if (m_observer.progress)
                m_observer.progress(++done, int(refViews.size()));
        });
}

// Looks in the fresh description, not in the reference, for the table and column of each rule, and
// lets specialPatchNeeded() judge the column's length.
void DatabasePatcher::checkSpecialPatches()
{
    const QDomElement tables = m_description.documentElement().firstChildElement(QStringLiteral("tables"));
    for (const SpecialPatchRule &rule : specialPatchRules()) {
        for (QDomElement t = tables.firstChildElement(QStringLiteral("table")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("table"))) {
            if (t.attribute(QStringLiteral("name")).compare(rule.table, Qt::CaseInsensitive) != 0)
                continue;
            const QDomElement fields = t.firstChildElement(QStringLiteral("fields"));
            for (QDomElement f = fields.firstChildElement(QStringLiteral("field")); !f.isNull();
                 f = f.nextSiblingElement(QStringLiteral("field"))) {
                // An absent length attribute converts to 0, which is what the rule then gets for a
                // column without a recorded length.
                if (f.attribute(QStringLiteral("name")).compare(rule.column, Qt::CaseInsensitive) == 0
                    && specialPatchNeeded(rule, f.attribute(QStringLiteral("length")).toInt()))
                    m_specialPatches << rule.name;
            }
        }
    }
}

// The order here must stay that of patch(), since observers and failedItem() use indexes into this
// list.
QStringList DatabasePatcher::patchLines() const
{
    QStringList lines;
    for (const Addition &a : m_additions)
        lines << a.line();
    for (const QString &name : m_specialPatches)
        lines << QStringLiteral("Special Patch ") + name;
    return lines;
}

// Builds the SQL of one addition without touching the database, which lets examine() use it as a
// check and patch() use it to run.
Result<QStringList> DatabasePatcher::statementsOf(const Addition &a) const
{
    switch (a.kind) {
    case Addition::Kind::Table: return CreateTableSql(a.element, m_mode);
    case Addition::Kind::Field: {
        auto sql = AddColumnSql(a.element, m_mode);
        if (!sql)
            return sql.failure();
        return QStringList{*sql};
    }
    case Addition::Kind::Index: {
        auto sql = CreateIndexSql(a.table, a.name, a.columns, a.unique);
        if (!sql)
            return sql.failure();
        return QStringList{*sql};
    }
    case Addition::Kind::Link: {
        const QString field = a.element.attribute(QStringLiteral("field"));
        // "Customers.ID" splits into table and column; a target with no dot or with two gives
        // another count and is refused below. Names cannot be bound as parameters, so they are
        // checked before they go into the text.
        const QStringList target = a.element.attribute(QStringLiteral("linkto")).split(QLatin1Char('.'));
        if (!isPlainIdentifier(a.table) || !isPlainIdentifier(a.name) || !isPlainIdentifier(field)
            || target.size() != 2 || !isPlainIdentifier(target[0]) || !isPlainIdentifier(target[1]))
            return makeError(QStringLiteral("The definition names a link that is not made of plain names."));
        // SQLite has no ALTER TABLE form that adds a constraint. As examine() builds all
        // statements too, this error already appears there.
        if (m_mode == db::SqlMode::SQLite)
            return makeError(QStringLiteral("SQLite cannot add the link %1 to the table %2, which exists already.")
                                 .arg(a.name, a.table));
        return QStringList{QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5)")
                               .arg(a.table, a.name, field, target[0], target[1])};
    }
    case Addition::Kind::View: {
        // A view listed as existing, or any view when they are forced, is
        // dropped first; the engines of this version can drop only if present.
        const bool drop = a.existing || m_options.forceViews;
        auto sql = CreateViewSql(a.element, m_mode, drop);
        if (!sql)
            return sql;
        QStringList statements = *sql;
        // This replaces the first statement, so it counts on CreateViewSql() putting its drop at
        // the front when `drop` is set.
        if (drop && (m_mode == db::SqlMode::SQLite || m_mode == db::SqlMode::PostgreSQL))
            statements[0] = QStringLiteral("DROP VIEW IF EXISTS ") + a.name;
        return statements;
    }
    }
    return QStringList();
}

// Runs the statements of one item as a unit; nothing of it stays unless commit() is reached and
// succeeds.
Result<void> DatabasePatcher::runInTransaction(const QStringList &statements)
{
    db::Transaction transaction(*m_connection);
    if (auto ok = transaction.begin(); !ok)
        return ok;
    for (const QString &sql : statements) {
        auto done = m_connection->execute(sql);
        if (!done)
            return done.failure(); // the guard rolls back
    }
    return transaction.commit();
}

Result<void> DatabasePatcher::patch()
{
    m_failedItem = -1;
    int item = 0;
    // Runs one item and keeps the count. `item` goes up only after success, so on failure it still
    // points at the line that failed, and itemDone is not called for it.
    const auto step = [&](const QString &line, const Result<QStringList> &statements) -> Result<void> {
        if (m_observer.itemStarted)
            m_observer.itemStarted(item);
        // Statements that could not be built fail the item in the same way as SQL that fails, but
        // no transaction is opened.
        Result<void> done = statements ? runInTransaction(*statements) : Result<void>(statements.failure());
        if (!done) {
            m_failedItem = item;
            return done.failure().withContext(line + QStringLiteral(": "));
        }
        if (m_observer.itemDone)
            m_observer.itemDone(item);
        ++item;
        return {};
    };
    for (const Addition &a : m_additions) {
        if (auto ok = step(a.line(), statementsOf(a)); !ok)
            return ok;
    }
    // The special patches continue the same count: with three additions, the first of them is item
    // 3.
    for (const QString &name : m_specialPatches) {
        if (auto ok = step(QStringLiteral("Special Patch ") + name, specialPatchSql(name)); !ok)
            return ok;
    }
    return {};
}

// Needs no patcher object and no earlier examine(). The file is written only after the whole
// description has succeeded.
Result<void> DatabasePatcher::generate(db::Connection &connection, const QString &path, const QString &generated)
{
    auto doc = describeDatabase(connection, DescribeMode::Generate, generated);
    if (!doc)
        return doc.failure();
    return saveDefinition(*doc, path);
}

} // namespace kv::dbpatch
