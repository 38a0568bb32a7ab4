#pragma once

// The database schema as data: every table and view with its columns, keys,
// registration names and the DDL of both engines. Generated at build time from
// the schema source; this header is the hand-written contract around it.

#include <QString>
#include <QStringList>

#include <span>

namespace kv::schema {

enum class ColumnType { Integer, SmallInt, Word, Boolean, Float, Decimal, DateTime, Bytes, Text, Memo };

enum class Engine { SQLite, PostgreSQL };

struct Column {
    const char *name;
    ColumnType type;
    int fieldType;  // the field-type code the record metadata reports
    int size;       // the size the record metadata reports (text length, 0 for memo, 2 for yes/no)
    int storedSize; // the database column's text length (may be wider than `size`)
    bool added;     // added by this version beside an older column
    const char *sqliteDecl;   // declaration after the name (tables only)
    const char *postgresDecl; // declaration after the name (tables only)
    const char *defaultValue; // schema default ("now" or a literal), or nullptr
};

// A secondary index; the key's index comes with the key.
struct Index {
    const char *name;
    const char *columns; // "A, B"
    bool unique;
};

struct Table {
    const char *name;
    const char *key;
    const char *objectType; // the client's object-type name, or nullptr
    bool config;            // registered by the configuration utility
    const char *interfaceId;
    std::span<const Column> columns;
    const char *sqliteCreate;
    const char *postgresCreate;
    std::span<const Index> indexes;

    const Column *column(QAnyStringView columnName) const;
    const char *create(Engine engine) const { return engine == Engine::SQLite ? sqliteCreate : postgresCreate; }
};

struct View {
    const char *name;
    const char *key;
    const char *joinType; // nullptr for a view without a module
    std::span<const Column> columns; // empty until the view's definition is known
    const char *sqliteSql;   // the defining query, or nullptr
    const char *postgresSql; // the defining query, or nullptr

    bool defined() const { return sqliteSql != nullptr; }
};

// In the order of the schema source.
std::span<const Table> tables();
std::span<const View> views();

// Case-insensitive look-ups; nullptr when absent.
const Table *findTable(QAnyStringView name);
const View *findView(QAnyStringView name);
// The table of a client object-type name (case ignored).
const Table *tableOfObjectType(QAnyStringView objectType);

// Registration orders.
std::span<const char *const> clientObjectTypes();
std::span<const char *const> clientJoinTypes();
std::span<const char *const> configObjectTypes();

// Every statement that creates an empty database of this version, in order.
QStringList createStatements(Engine engine);
// "CREATE [UNIQUE] INDEX <name> ON <table> (<columns>)", the same on both engines.
QString createIndexStatement(const Table &table, const Index &index);
// "ALTER TABLE <table> ADD <column> <declaration>" for a column of the schema.
QString addColumnStatement(Engine engine, const Table &table, const Column &column);

// The name a column type has in messages and in the schema source.
const char *columnTypeName(ColumnType type);

} // namespace kv::schema
