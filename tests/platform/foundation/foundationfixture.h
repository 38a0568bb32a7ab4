#pragma once

#include <core/formatsettings.h>

#include <QDateTime>

#include <ostream>

// Readable values in GoogleTest messages (found by argument-dependent lookup:
// the Qt types live in the global namespace).
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QDate &d, std::ostream *os) { *os << d.toString(Qt::ISODate).toStdString(); }
inline void PrintTo(const QDateTime &d, std::ostream *os) { *os << d.toString(Qt::ISODateWithMs).toStdString(); }

// Locale values the date tests run under, independent of the machine's locale.
namespace fixture {

inline kv::FormatSettings dayMonthYear(QChar separator = QLatin1Char('/'))
{
    kv::FormatSettings fs = kv::FormatSettings::us();
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.dateSeparator = separator;
    return fs;
}

inline kv::FormatSettings german()
{
    kv::FormatSettings fs = dayMonthYear(QLatin1Char('.'));
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    return fs;
}

inline kv::FormatSettings yearMonthDay()
{
    kv::FormatSettings fs = kv::FormatSettings::us();
    fs.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    fs.dateSeparator = QLatin1Char('-');
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

inline QDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, n, s));
}

} // namespace fixture
