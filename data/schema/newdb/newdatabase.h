#pragma once

// A new, empty database of this version: every table of the schema and the
// rows a new installation needs (counters, priorities, link kinds, settings
// groups, one department and one supervisor account). The supervisor's first
// password is given by whoever creates the database; it is stored only as a
// salted Argon2id hash.

#include <core/result.h>

#include <QString>

#include <memory>

namespace kv::db {
class Connection;
struct DataLink;
} // namespace kv::db

namespace kv::newdb {

// The name a new database's first rows are stamped with.
inline QString newDatabaseProgram() { return QStringLiteral("KvNewDatabase"); }

struct NewDatabaseOptions {
    QString supervisorId = QStringLiteral("ADMIN"); // OPERID, at most 8 characters
    QString supervisorName = QStringLiteral("Administrator");
    QString supervisorPassword; // required
    QString departmentId = QStringLiteral("SUPPORT");
    QString departmentName = QStringLiteral("Support");
};

// Creates the schema and the first rows on an open connection to a database
// that holds no table yet, in one transaction (nothing is left half-made).
Result<void> createSchema(db::Connection &connection, const NewDatabaseOptions &options);

// Opens (SQLite: creates the file; PostgreSQL: creates the database when the
// server lacks it) the database of the data link and creates the schema in it.
Result<std::shared_ptr<db::Connection>> createDatabase(const db::DataLink &link, const NewDatabaseOptions &options);

// The first rows alone (used by createSchema).
Result<void> insertInitialRows(db::Connection &connection, const NewDatabaseOptions &options);

} // namespace kv::newdb
