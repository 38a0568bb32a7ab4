#pragma once

#include <core/formatsettings.h>
#include <db/sqldialect.h>

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kv {

// The process-wide SQL mode and the date literals of SQL text. The mode is set
// once, right after the main connection has opened; every piece of code that
// writes a date into a statement calls DateToSQL / DateTimeToSQL instead of
// formatting it. The literal forms themselves are built by db::SqlDialect.
//   0 undefined (at load), 1 Access/Jet, 2 SQL Server, 3 SQLite, 4 PostgreSQL
// Either builder raises db::SqlModeUndefinedError ("SQLTools: SQL mode is
// undefined.") while the mode is 0.
void SetSQLModeAccess();
void SetSQLModeServer();
void SetSQLModeSQLite();
void SetSQLModePostgreSQL();
void SetSQLMode(db::SqlMode mode);
// The mode of the connection's data link (see db::sqlModeFor).
void SetSQLModeFor(const db::DataLink &link);
int GetSQLMode();

// Date literal (the time part is ignored) and date-and-time literal, with the
// process's locale values (localesettings.h) or the ones given.
QString DateToSQL(const QDate &Date);
QString DateToSQL(const QDateTime &Date);
QString DateTimeToSQL(const QDateTime &DateTime);
QString DateToSQL(const QDateTime &Date, const FormatSettings &fs);
QString DateTimeToSQL(const QDateTime &DateTime, const FormatSettings &fs);

// The dialect of the current mode, for the other engine-specific fragments
// (row limits, date arithmetic, "now").
db::SqlDialect CurrentSqlDialect();

} // namespace kv
