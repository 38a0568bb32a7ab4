#pragma once

#include <core/formatsettings.h>
#include <db/sqldialect.h>

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kv {

// The date literals of SQL text, in the SQL mode of the connection the
// statement goes to (db::Connection::sqlMode()): every piece of code that
// writes a date into a statement calls DateToSQL / DateTimeToSQL instead of
// formatting it. The literal forms themselves are built by db::SqlDialect.
//   1 Access/Jet, 2 SQL Server, 3 SQLite, 4 PostgreSQL
// Either builder raises db::SqlModeUndefinedError ("SQLTools: SQL mode is
// undefined.") for mode 0.

// Date literal (the time part is ignored) and date-and-time literal, with the
// process's locale values (localesettings.h) or the ones given.
QString DateToSQL(db::SqlMode mode, const QDate &Date);
QString DateToSQL(db::SqlMode mode, const QDateTime &Date);
QString DateTimeToSQL(db::SqlMode mode, const QDateTime &DateTime);
QString DateToSQL(db::SqlMode mode, const QDateTime &Date, const FormatSettings &fs);
QString DateTimeToSQL(db::SqlMode mode, const QDateTime &DateTime, const FormatSettings &fs);

} // namespace kv
