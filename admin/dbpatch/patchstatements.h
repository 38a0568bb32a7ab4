#pragma once

// The statements that bring a database up to the definition file: column
// types, CREATE TABLE, ADD column, CREATE INDEX, views and the two fixed
// column-widening patches. Access and SQL Server texts are kept exactly as
// earlier versions wrote them; SQLite and PostgreSQL get the declarations a
// new database of this version has, so a patched table equals a new one.
//
// Every table, column, index and view name is checked as a plain identifier
// before it becomes part of a statement, and every default as a literal: a
// definition file cannot smuggle a statement in.

#include <core/result.h>
#include <db/sqldialect.h>

#include <QDomElement>
#include <QString>
#include <QStringList>

namespace kv::dbpatch {

// A letter or '_' followed by letters, digits and '_' (at most 128).
bool isPlainIdentifier(const QString &name);
// A default the statements may carry: a number, a quoted text without a
// lone quote, NULL or Now() (case ignored).
bool isPlainDefault(const QString &value);

// The ADO data type name of a type number ("adVarWChar"), or "<Unknown>".
QString adoTypeName(int type);

// The declaration after a column's name. Errors: "Unknown type N:adName";
// a name or default that is not plain.
Result<QString> ColumnTypeSql(const QDomElement &field, db::SqlMode mode);

// The statements that create the table (SQLite and PostgreSQL: with its
// secondary indexes), in order.
Result<QStringList> CreateTableSql(const QDomElement &table, db::SqlMode mode);

// "ALTER TABLE <table> ADD <name> <type>"; the field's table is its
// grandparent element. A column that may not be NULL and has no default gets
// the zero of its type as default on SQLite and PostgreSQL, so it can be
// added to a table that holds rows.
Result<QString> AddColumnSql(const QDomElement &field, db::SqlMode mode);

// "CREATE [UNIQUE] INDEX <name> ON <table> (<columns>)" for the index
// elements of one index name.
Result<QString> CreateIndexSql(const QString &table, const QString &index, const QStringList &columns, bool unique);

// The view's defining query for this engine: the `source` child whose
// `engine` attribute names it, else the first without one. A trailing ";"
// is left off; semicolons inside the query (in a literal) stay.
QString viewSource(const QDomElement &view, db::SqlMode mode);

// DROP VIEW (when `dropFirst`) and "CREATE VIEW <name> as <source>".
Result<QStringList> CreateViewSql(const QDomElement &view, db::SqlMode mode, bool dropFirst);

// The fixed patches by name ("Email Inbox From Field Size", "Email Inbox
// Subject Field Size") and the widths below which each is needed.
QStringList specialPatchNames();
QStringList specialPatchSql(const QString &name);
// The column whose declared width decides a patch, and the least width it
// must have. A column without a declared width (SQLite TEXT, PostgreSQL
// citext) holds any length and needs no patch.
struct SpecialPatchRule {
    QString name;
    QString table;
    QString column;
    int minimumWidth;
};
QList<SpecialPatchRule> specialPatchRules();
bool specialPatchNeeded(const SpecialPatchRule &rule, int declaredWidth);

} // namespace kv::dbpatch
