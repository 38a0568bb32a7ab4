/*
 * Cuts texts into pieces at a delimiter and turns date keywords into dates. ParseDateMacro splits
 * its text into a keyword and a day offset, finds the keyword's base date from the given day and
 * adds the offset. Weeks start on Sunday, and results are set to midnight.
 */
#include "parsertools.h"

#include "dateconvert.h"
#include "localesettings.h"

namespace kv {

QString GetToken(const QString &Source, const QString &Delimiter, int Index)
{
    if (Index < 1)
        return {};
    if (Delimiter.isEmpty())
        return Index == 1 ? Source : QString();
    // Skips Index - 1 delimiters, then reads up to the next one or the end. In "a,,b" piece 2
    // starts and ends at position 2 and is empty, while piece 3 is "b".
    qsizetype start = 0;
    for (int i = 1; i < Index; ++i) {
        const qsizetype found = Source.indexOf(Delimiter, start, Qt::CaseSensitive);
        if (found < 0)
            return {};
        start = found + Delimiter.size();
    }
    const qsizetype end = Source.indexOf(Delimiter, start, Qt::CaseSensitive);
    return end < 0 ? Source.mid(start) : Source.mid(start, end - start);
}

int CountTokens(const QString &Source, const QString &Delimiter)
{
    if (Delimiter.isEmpty())
        return 1;
    // Agrees with GetToken: for a delimiter that is not empty, the valid indexes run from 1 to
    // this count.
    int count = 1;
    qsizetype start = 0;
    for (;;) {
        const qsizetype found = Source.indexOf(Delimiter, start, Qt::CaseSensitive);
        if (found < 0)
            return count;
        ++count;
        start = found + Delimiter.size();
    }
}

namespace {

QDate firstOfQuarter(const QDate &date)
{
    // Whole-number division drops the month within the quarter: August gives 7 / 3 * 3 + 1 = 7, so
    // July.
    return QDate(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
}

// The base date of a keyword; day zero of the date system for any other word.
QDate keywordBase(const QString &keyword, const QDate &today)
{
    // Day of the week counted 1 = Sunday to 7 = Saturday.
    const int dayOfWeek = today.dayOfWeek() % 7 + 1;
    // Qt counts Monday as 1 and Sunday as 7. A Wednesday becomes 4 here and goes back 3 days to
    // Sunday; a Sunday stays where it is.
    const QDate thisWeek = today.addDays(-(dayOfWeek - 1));
    const QDate thisMonth(today.year(), today.month(), 1);
    const QString k = keyword.toUpper();
    if (k == QLatin1String("TODAY"))
        return today;
    if (k == QLatin1String("THISWEEK"))
        return thisWeek;
    if (k == QLatin1String("LASTWEEK"))
        return thisWeek.addDays(-7);
    if (k == QLatin1String("THISMONTH"))
        return thisMonth;
    // Starting from the first of the month, the step back needs no day adjustment, and January
    // leads to December of the year before.
    if (k == QLatin1String("LASTMONTH"))
        return thisMonth.addMonths(-1);
    if (k == QLatin1String("THISQUARTER"))
        return firstOfQuarter(today);
    if (k == QLatin1String("LASTQUARTER"))
        return firstOfQuarter(today).addMonths(-3);
    if (k == QLatin1String("THISYEAR"))
        return QDate(today.year(), 1, 1);
    if (k == QLatin1String("LASTYEAR"))
        return QDate(today.year() - 1, 1, 1);
    return DateSystemDayZero();
}

} // namespace

QDateTime ParseDateMacro(const QString &Text)
{
    return ParseDateMacro(Text, QDateTime::currentDateTime(), CurrentFormatSettings());
}

QDateTime ParseDateMacro(const QString &Text, const QDateTime &now, const FormatSettings &fs)
{
    // A slash decides first, so such a text is never looked up as a keyword.
    if (Text.contains(QLatin1Char('/')))
        return QDateTime(LocaleStrToDate(Text, fs, now), QTime(0, 0));
    qsizetype sign = Text.indexOf(QLatin1Char('+'));
    if (sign < 0)
        sign = Text.indexOf(QLatin1Char('-'));
    QString keyword = Text.trimmed();
    int offset = 0;
    if (sign >= 0) {
        keyword = Text.left(sign).trimmed();
        // The sign stays with the number: "TODAY-7" splits into "TODAY" and -7.
        offset = StrToIntStrict(Text.mid(sign).trimmed());
    }
    return QDateTime(keywordBase(keyword, now.date()).addDays(offset), QTime(0, 0));
}

} // namespace kv
