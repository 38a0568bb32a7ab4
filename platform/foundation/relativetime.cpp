/*
 * Turns a period text such as "2 Days" into the moment it ends, and a length in days into a text
 * of days, hours and minutes. The parser takes the words apart with GetToken and adds the amount
 * to the given time.
 */
#include "relativetime.h"

#include "formattext.h"
#include "parsertools.h"

#include <core/exception.h>

namespace kv {

QDateTime ParseRelativeTime(const QString &Text)
{
    return ParseRelativeTime(Text, QDateTime::currentDateTime());
}

QDateTime ParseRelativeTime(const QString &Text, const QDateTime &now)
{
    // Each single blank separates, so two blanks in a row leave the second piece empty and the
    // result is no date.
    const QString first = GetToken(Text, QStringLiteral(" "), 1);
    if (first.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0 || !Text.contains(QLatin1Char(' ')))
        return {};
    bool ok = false;
    const int n = first.toInt(&ok);
    // The value -1 is refused along with text that is not a number.
    if (!ok || n == -1 || first.trimmed() != first)
        throw Exception(QStringLiteral("I is equal to -1"));
    const QString unit = GetToken(Text, QStringLiteral(" "), 2).trimmed();
    if (unit.isEmpty())
        return {};
    switch (unit.at(0).toUpper().unicode()) {
    case 'D':
        return now.addDays(n);
    case 'H':
        return now.addSecs(qint64(n) * 3600);
    case 'M':
        return now.addSecs(qint64(n) * 60);
    case 'W':
        return now.addDays(qint64(n) * 7);
    default:
        return {};
    }
}

QString FormatElapsedTime(double Days)
{
    // Counted in whole minutes; the small allowance keeps a value such as one
    // hour (1/24 of a day, not exact in binary) from showing as 59 minutes.
    const double minutes = Days * 1440.0;
    // The cast cuts toward zero, so the allowance is added away from zero on either side.
    const auto total = static_cast<long long>(minutes + (minutes >= 0 ? 1e-6 : -1e-6));
    // 0.26 days are 374.4 minutes, cut to 374, which gives 0 days, 6 hours and 14 minutes.
    const long long d = total / 1440;
    const long long h = (total % 1440) / 60;
    const long long m = total % 60;
    return formatText(QStringLiteral("%.2d:%.2d:%.2d"), {d, h, m});
}

} // namespace kv
