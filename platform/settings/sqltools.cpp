/*
 * Turns dates into SQL literals for a given SQL mode: the overloads without format settings read
 * the process's current ones on each call, and the two that take them build a db::SqlDialect just
 * for that one literal.
 */
#include "sqltools.h"

#include <foundation/localesettings.h>

namespace kv {

QString DateToSQL(db::SqlMode mode, const QDate &Date)
{
    return DateToSQL(mode, QDateTime(Date, QTime(0, 0)), CurrentFormatSettings());
}

QString DateToSQL(db::SqlMode mode, const QDateTime &Date)
{
    return DateToSQL(mode, Date, CurrentFormatSettings());
}

QString DateTimeToSQL(db::SqlMode mode, const QDateTime &DateTime)
{
    return DateTimeToSQL(mode, DateTime, CurrentFormatSettings());
}

QString DateToSQL(db::SqlMode mode, const QDateTime &Date, const FormatSettings &fs)
{
    return db::SqlDialect(mode, fs).dateLiteral(Date);
}

QString DateTimeToSQL(db::SqlMode mode, const QDateTime &DateTime, const FormatSettings &fs)
{
    return db::SqlDialect(mode, fs).dateTimeLiteral(DateTime);
}

} // namespace kv
