/*
 * Rewrites loosely typed dates so that the stricter conversions in dateconvert accept them.
 * FixDateText unifies the separators and swaps the first month name for its number; each reader
 * then passes the result to a throwing or an optional-returning conversion. The overloads without
 * settings supply the current format settings and clock and call the full ones.
 */
#include "fixdateutils.h"

#include "dateconvert.h"
#include "localesettings.h"

#include <QLocale>

namespace kv {

namespace {

// The length picks the list: "Jan" is looked up among the short names and "June" among the long
// ones, so "Sept" is in neither and gives 1.
int monthNumber(const QString &word)
{
    const QLocale names(QLocale::English, QLocale::UnitedStates);
    const QLocale::FormatType type = word.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
    for (int m = 1; m <= 12; ++m) {
        if (word.compare(names.monthName(m, type), Qt::CaseInsensitive) == 0)
            return m;
    }
    return 1;
}

} // namespace

QString FixDateText(const QString &Text, const FormatSettings &fs)
{
    const QChar sep = fs.dateSeparator;
    QString s = Text;
    if (sep != QLatin1Char('-'))
        s.replace(QLatin1Char('-'), sep);
    if (sep != QLatin1Char('/'))
        s.replace(QLatin1Char('/'), sep);

    qsizetype start = 0;
    while (start < s.size()) {
        // Passes over what can stand before a month name; in "15/Jan/2024" it stops at index 3.
        const QChar c = s.at(start);
        const bool leading = c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('/')
                             || (c.isDigit() && c.unicode() < 128) || c == sep || c == fs.timeSeparator;
        if (!leading)
            break;
        ++start;
    }
    // Nothing but digits, blanks and separators: an all-numeric date keeps its text apart from the
    // unified separators.
    if (start >= s.size())
        return s;
    qsizetype end = s.indexOf(sep, start + 1);
    if (end < 0)
        end = s.size();
    // The word runs up to the next date separator, blanks included; in "15/Jan/2024" it is "Jan",
    // and the result is "15/1/2024".
    const QString word = s.mid(start, end - start);
    return s.left(start) + QString::number(monthNumber(word)) + s.mid(end);
}

QDate FixStrToDate(const QString &Text, const FormatSettings &fs, const QDateTime &now)
{
    return LocaleStrToDate(FixDateText(Text, fs), fs, now);
}

QDate FixStrToDateDef(const QString &Text, const QDate &Default, const FormatSettings &fs, const QDateTime &now)
{
    return TryLocaleStrToDate(FixDateText(Text, fs), fs, now).value_or(Default);
}

QDateTime FixStrToDateTime(const QString &Text, const FormatSettings &fs, const QDateTime &now)
{
    return LocaleStrToDateTime(FixDateText(Text, fs), fs, now);
}

QDateTime FixStrToDateTimeDef(const QString &Text, const QDateTime &Default, const FormatSettings &fs,
                              const QDateTime &now)
{
    return TryLocaleStrToDateTime(FixDateText(Text, fs), fs, now).value_or(Default);
}

QDate FixStrToDate(const QString &Text)
{
    return FixStrToDate(Text, CurrentFormatSettings(), QDateTime::currentDateTime());
}

QDate FixStrToDateDef(const QString &Text, const QDate &Default)
{
    return FixStrToDateDef(Text, Default, CurrentFormatSettings(), QDateTime::currentDateTime());
}

QDateTime FixStrToDateTime(const QString &Text)
{
    return FixStrToDateTime(Text, CurrentFormatSettings(), QDateTime::currentDateTime());
}

QDateTime FixStrToDateTimeDef(const QString &Text, const QDateTime &Default)
{
    return FixStrToDateTimeDef(Text, Default, CurrentFormatSettings(), QDateTime::currentDateTime());
}

} // namespace kv
