#pragma once

// The database the data-layer benchmarks read and write: the schema's
// INQUIRY table with 20,000 rows, on SQLite (a file in a temporary folder) or
// on PostgreSQL (a database made on the KV_TEST_PG server, "host=..;port=..;
// user=.."; dropped at exit). Also the engines' own client libraries, used the
// way a program would use them directly, as the comparison.

#include <db/connection.h>

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct pg_conn;

namespace kvbench {

enum class Engine { SQLite, PostgreSQL };

constexpr int kInquiryRows = 20000;

struct BenchDatabase {
    Engine engine;
    kv::db::DataLink link;
    std::shared_ptr<kv::db::Connection> db;
    sqlite3 *rawSqlite = nullptr; // a second, plain sqlite3 connection to the same file
    pg_conn *rawPg = nullptr;     // a second, plain libpq connection to the same database
};

// Made on first use, with its rows; nullptr (and `why` set) when the engine is
// not available.
BenchDatabase *benchDatabase(Engine engine, QString *why);

// Reads every row of `sql` with the engine's own library, keeping each value
// as a QVariant of what the library hands out (SQLite: integer, double, text,
// blob; libpq: text), the least a Qt program keeps of a row. Returns the
// number of rows.
int rawSqliteRead(sqlite3 *db, const char *sql, QList<QVariant> &values);
int rawPgRead(pg_conn *db, const char *sql, QList<QVariant> &values);

// The same reads keeping each value in a plain typed cell, no Qt type in
// between: null, integer, double or the UTF-8 bytes as the library hands them
// out (SQLite by the value's own type; libpq by the column's type, integers and
// floating-point columns converted from their text, the rest kept as text).
using PlainCell = std::variant<std::monostate, qint64, double, std::string>;
int plainSqliteRead(sqlite3 *db, const char *sql, std::vector<PlainCell> &values);
int plainPgRead(pg_conn *db, const char *sql, std::vector<PlainCell> &values);

} // namespace kvbench
