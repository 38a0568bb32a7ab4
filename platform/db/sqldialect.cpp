/*
 * Builds the SQL fragments that differ between engines, choosing each by the mode the dialect
 * object was made with. sqlModeFor derives that mode from a data link. The methods return text and
 * do not contact a database; expressions passed in are inserted as they are, while literal text
 * goes through quoteString. A row limit is split over selectHead and selectTail, so a caller needs
 * both to get it in each mode. In mode Undefined the literal and date functions throw, while the
 * select parts and rewrite still answer.
 */
#include "sqldialect.h"

#include "sqlscan_p.h"

namespace kv::db {

SqlMode sqlModeFor(const DataLink &link)
{
    // The provider name is tested before the provider value, so this name gives Access whatever
    // link.provider says. A Jet link with another name is treated as SqlServer below.
    if (link.providerName.trimmed().compare(QLatin1String("Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) == 0)
        return SqlMode::Access;
    switch (link.provider) {
    case Provider::SQLite: return SqlMode::SQLite;
    case Provider::PostgreSQL: return SqlMode::PostgreSQL;
    case Provider::Jet:
    case Provider::SqlServer: return SqlMode::SqlServer;
    }
    return SqlMode::Undefined;
}

// Within this class the format settings matter only for Access and SqlServer literals; the other
// two engines get fixed ISO patterns.
SqlDialect::SqlDialect(SqlMode mode, FormatSettings fmt) : m_mode(mode), m_fmt(std::move(fmt)) {}

QString SqlDialect::quoteString(const QString &text)
{
    // Works on a copy because replace() changes the string in place. O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
}

QString SqlDialect::dateLiteral(const QDateTime &value) const
{
    switch (m_mode) {
    case SqlMode::Undefined: throw SqlModeUndefinedError();
    case SqlMode::Access:
        return QStringLiteral("DateValue(") + quoteString(m_fmt.formatDateTime(m_fmt.shortDateFormat, value))
               + QLatin1Char(')');
    case SqlMode::SqlServer:
        // Style 101 tells SQL Server to read the text as month/day/year, whatever the session's
        // date format is.
        return QStringLiteral("Convert(DateTime,") + quoteString(m_fmt.formatDateTime(QStringLiteral("mm/dd/yyyy"), value))
               + QStringLiteral(",101)");
    case SqlMode::SQLite: return quoteString(value.date().toString(QStringLiteral("yyyy-MM-dd")));
    case SqlMode::PostgreSQL:
        return QStringLiteral("DATE ") + quoteString(value.date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    return {};
}

QString SqlDialect::dateTimeLiteral(const QDateTime &value) const
{
    // In this Qt pattern MM is the month and mm the minutes, whereas the formatDateTime patterns
    // below write mm and nn, so the two kinds cannot be exchanged.
    const QString iso = value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    switch (m_mode) {
    case SqlMode::Undefined: throw SqlModeUndefinedError();
    case SqlMode::Access:
        return QStringLiteral("DateValue(") + quoteString(m_fmt.formatDateTime(m_fmt.shortDateFormat, value))
               + QStringLiteral(")+TimeValue(") + quoteString(m_fmt.formatDateTime(m_fmt.longTimeFormat, value))
               + QLatin1Char(')');
    case SqlMode::SqlServer:
        return QStringLiteral("Convert(DateTime,")
               + quoteString(m_fmt.formatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value)) + QStringLiteral(",120)");
    case SqlMode::SQLite: return quoteString(iso);
    case SqlMode::PostgreSQL: return QStringLiteral("TIMESTAMP ") + quoteString(iso);
    }
    return {};
}

QString SqlDialect::selectHead(bool distinct, int top) const
{
    QString head = distinct ? QStringLiteral("DISTINCT ") : QString();
    // Undefined gets the same "top" as Access and does not throw. DISTINCT must come first:
    // distinct with top 5 gives "DISTINCT top 5 ".
    if ((m_mode == SqlMode::Access || m_mode == SqlMode::SqlServer || m_mode == SqlMode::Undefined) && top > 0)
        head += QStringLiteral("top ") + QString::number(top) + QLatin1Char(' ');
    return head;
}

QString SqlDialect::selectTail(int top) const
{
    if ((m_mode == SqlMode::SQLite || m_mode == SqlMode::PostgreSQL) && top > 0)
        return QStringLiteral(" LIMIT ") + QString::number(top);
    return {};
}

QString SqlDialect::now() const
{
    switch (m_mode) {
    case SqlMode::Access: return QStringLiteral("Now()");
    case SqlMode::SqlServer: return QStringLiteral("GETDATE()");
    // SQLite's 'now' is UTC, so the 'localtime' modifier is what makes this local time.
    case SqlMode::SQLite: return QStringLiteral("datetime('now','localtime')");
    // Precision 0 drops fractional seconds, and the result carries no time zone.
    case SqlMode::PostgreSQL: return QStringLiteral("LOCALTIMESTAMP(0)");
    case SqlMode::Undefined: break;
    }
    throw SqlModeUndefinedError();
}

QString SqlDialect::addDays(const QString &expr, int days) const
{
    const QString n = QString::number(days);
    switch (m_mode) {
    case SqlMode::Access: return QStringLiteral("DateAdd('d',%1,%2)").arg(n, expr);
    case SqlMode::SqlServer: return QStringLiteral("DATEADD(day,%1,%2)").arg(n, expr);
    case SqlMode::SQLite:
        // A negative number brings its own minus, so only the plus is added: 3 gives '+3 days' and
        // -3 gives '-3 days'. Passing the values in one arg() call keeps a "%2" inside expr from
        // being replaced.
        return QStringLiteral("datetime(%1,'%2%3 days')").arg(expr, days >= 0 ? QStringLiteral("+") : QString(), n);
    case SqlMode::PostgreSQL: return QStringLiteral("(%1 + INTERVAL '%2 days')").arg(expr, n);
    case SqlMode::Undefined: break;
    }
    throw SqlModeUndefinedError();
}

QString SqlDialect::daysBetween(const QString &a, const QString &b) const
{
    switch (m_mode) {
    case SqlMode::Access: return QStringLiteral("DateDiff('d',%1,%2)").arg(a, b);
    case SqlMode::SqlServer: return QStringLiteral("DATEDIFF(day,%1,%2)").arg(a, b);
    case SqlMode::SQLite:
        // date() cuts off the time first, so 23:00 to 01:00 the next day counts as 1. The markers
        // are swapped because the result is b minus a, and the cast turns julianday's real number
        // into an integer.
        return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(a, b);
    case SqlMode::PostgreSQL: return QStringLiteral("(CAST(%2 AS date) - CAST(%1 AS date))").arg(a, b);
    case SqlMode::Undefined: break;
    }
    throw SqlModeUndefinedError();
}

QString SqlDialect::rewrite(const QString &sql) const
{
    // The other engines accept [name] themselves, so their text passes through unchanged.
    return m_mode == SqlMode::PostgreSQL ? detail::unbracketNames(sql) : sql;
}

} // namespace kv::db
