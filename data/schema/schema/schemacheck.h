#pragma once

// Compares a live database with the schema and names what it lacks: tables,
// columns of existing tables, and views whose definition the schema holds.
// Extra tables and columns of the database are not reported; names match
// without regard to case (PostgreSQL folds unquoted names to lower case).

#include "catalog.h"

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::db {
class Connection;
}

namespace kv::schema {

// A name as a double-quoted SQL identifier (an embedded '"' doubled), for
// statements that cannot take it as a parameter.
QString quoteIdentifier(const QString &name);

struct MissingColumn {
    QString table;
    QString column;
};

struct SchemaDifference {
    QStringList missingTables;
    QList<MissingColumn> missingColumns;
    QStringList missingViews;
    // Columns of defined views that the database's view does not return.
    QList<MissingColumn> missingViewColumns;

    bool isEmpty() const
    {
        return missingTables.isEmpty() && missingColumns.isEmpty() && missingViews.isEmpty()
               && missingViewColumns.isEmpty();
    }
    // One line per finding: "missing table X", "missing column T.C",
    // "missing view V", "missing view column V.C".
    QStringList lines() const;
};

// The tables and views of the database with their column names.
struct LiveRelation {
    QString name;
    bool isView = false;
    QStringList columns;
};
Result<QList<LiveRelation>> describeDatabase(db::Connection &connection);

Result<SchemaDifference> compareWithSchema(db::Connection &connection);

// Names of every table, view and column of the schema: the spellings that
// result sets report (see db::addCanonicalNames).
QStringList canonicalNames();
// Names of the schema's yes/no columns (tables and views).
QStringList yesNoColumnNames();
// Adds canonicalNames() to the process-wide canonical spellings, and
// yesNoColumnNames() to the yes/no columns (db::addYesNoColumns).
void installCanonicalNames();

} // namespace kv::schema
