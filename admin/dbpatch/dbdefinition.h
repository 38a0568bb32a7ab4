#pragma once

// The database definition file: the structure of a database (tables with
// their fields, indexes and links; views with their columns and query) as
// XML. The programs ship one for the structure they need; the patcher
// describes the database it is given in the same form and compares the two.

#include <core/result.h>

#include <QDomDocument>
#include <QString>

#include <functional>

namespace kv::db {
class Connection;
}

namespace kv::dbpatch {

// Examine describes a database to patch; Generate writes the reference file
// and adds what only the catalogue knows (nullability and column defaults as
// attributes).
enum class DescribeMode { Examine, Generate };

// Called once per table described: (tables done, tables in all).
using DescribeProgress = std::function<void(int done, int total)>;

// The description of the open database (SQLite or PostgreSQL, read from the
// engine's catalogue). In examine mode a table whose name holds a "$" is
// left out. Tables, each table's fields and the views stand in the order of
// definitionOrder().
Result<QDomDocument> describeDatabase(db::Connection &connection, DescribeMode mode, const QString &generated,
                                      const DescribeProgress &progress = {});

// The one order in which both sides of a comparison are walked: names lower
// cased, then compared by character code.
QString definitionOrderKey(const QString &name);

// Reads a definition file; the error names the file and the XML fault.
Result<QDomDocument> loadDefinition(const QString &path);
// Writes it whole under a temporary name and renames it into place.
Result<void> saveDefinition(const QDomDocument &document, const QString &path);

} // namespace kv::dbpatch
