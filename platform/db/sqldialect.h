#pragma once

#include "datalink.h"

#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace kv::db {

// The SQL dialect of the database: 1 and 2 are the original engines, 3 and 4
// the engines this platform runs on.
enum class SqlMode { Undefined = 0, Access = 1, SqlServer = 2, SQLite = 3, PostgreSQL = 4 };

// The mode of a data link: the provider name "Microsoft.Jet.OLEDB.4.0"
// (case ignored) gives Access, any other original provider SqlServer, SQLite
// and PostgreSQL their own modes.
SqlMode sqlModeFor(const DataLink &link);

// Raised by the literal builders in mode Undefined.
class SqlModeUndefinedError : public std::runtime_error {
public:
    SqlModeUndefinedError() : std::runtime_error("SQLTools: SQL mode is undefined.") {}
    static QString text() { return QStringLiteral("SQLTools: SQL mode is undefined."); }
};

// The one place where engine-specific SQL fragments are built.
class SqlDialect {
public:
    explicit SqlDialect(SqlMode mode, FormatSettings fmt = FormatSettings::system());

    SqlMode mode() const { return m_mode; }
    const FormatSettings &formatSettings() const { return m_fmt; }

    // Date and date-time literals:
    //   1: DateValue('<short date>') and DateValue('<short date>')+TimeValue('<long time>')
    //   2: Convert(DateTime,'mm/dd/yyyy',101) and Convert(DateTime,'yyyy-mm-dd hh:nn:ss',120)
    //      ("/" and ":" are the locale's separators in modes 1 and 2)
    //   3: 'yyyy-MM-dd' and 'yyyy-MM-dd hh:mm:ss'
    //   4: DATE 'yyyy-MM-dd' and TIMESTAMP 'yyyy-MM-dd hh:mm:ss'
    // Throw SqlModeUndefinedError in mode Undefined.
    QString dateLiteral(const QDateTime &value) const;
    QString dateTimeLiteral(const QDateTime &value) const;

    // What follows "select ": "DISTINCT " when distinct, and in modes 1 and 2
    // "top N " when top > 0.
    QString selectHead(bool distinct, int top) const;
    // What ends a select: " LIMIT N" in modes 3 and 4 when top > 0, else "".
    QString selectTail(int top) const;

    // Standard SQL string literal: enclosed in single quotes, ' doubled.
    static QString quoteString(const QString &text);

    // Current local date and time.
    QString now() const;
    // The date-time expression `expr` moved by `days` days.
    QString addDays(const QString &expr, int days) const;
    // Whole days from a to b (date boundaries crossed, like DATEDIFF(day, a, b)).
    QString daysBetween(const QString &a, const QString &b) const;

    // Mode 4: [name] -> name outside quoted literals (a name that is not a
    // plain identifier becomes "name"); other modes: unchanged.
    QString rewrite(const QString &sql) const;

private:
    SqlMode m_mode;
    FormatSettings m_fmt;
};

} // namespace kv::db
