#include "sqltools.h"

#include <foundation/localesettings.h>

#include <atomic>

namespace kv {

namespace {

std::atomic<int> g_sqlMode{int(db::SqlMode::Undefined)};

} // namespace

void SetSQLMode(db::SqlMode mode) { g_sqlMode.store(int(mode)); }
void SetSQLModeAccess() { SetSQLMode(db::SqlMode::Access); }
void SetSQLModeServer() { SetSQLMode(db::SqlMode::SqlServer); }
void SetSQLModeSQLite() { SetSQLMode(db::SqlMode::SQLite); }
void SetSQLModePostgreSQL() { SetSQLMode(db::SqlMode::PostgreSQL); }
void SetSQLModeFor(const db::DataLink &link) { SetSQLMode(db::sqlModeFor(link)); }
int GetSQLMode() { return g_sqlMode.load(); }

db::SqlDialect CurrentSqlDialect()
{
    return db::SqlDialect(db::SqlMode(GetSQLMode()), CurrentFormatSettings());
}

QString DateToSQL(const QDate &Date)
{
    return DateToSQL(QDateTime(Date, QTime(0, 0)), CurrentFormatSettings());
}

QString DateToSQL(const QDateTime &Date)
{
    return DateToSQL(Date, CurrentFormatSettings());
}

QString DateTimeToSQL(const QDateTime &DateTime)
{
    return DateTimeToSQL(DateTime, CurrentFormatSettings());
}

QString DateToSQL(const QDateTime &Date, const FormatSettings &fs)
{
    return db::SqlDialect(db::SqlMode(GetSQLMode()), fs).dateLiteral(Date);
}

QString DateTimeToSQL(const QDateTime &DateTime, const FormatSettings &fs)
{
    return db::SqlDialect(db::SqlMode(GetSQLMode()), fs).dateTimeLiteral(DateTime);
}

} // namespace kv
