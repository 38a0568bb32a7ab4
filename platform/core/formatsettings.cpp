/*
 * Turns a locale's date and time patterns into the letters that formatDateTime reads, and renders
 * moments with them. fromLocale finds the separators first, because fromQtPattern needs them to
 * put "/" and ":" into the converted patterns, while us() fills the same fields with fixed values.
 * formatDateTime walks a pattern run by run and calls itself for specifiers that stand for a whole
 * stored format. A stored format must therefore not contain the specifier that refers to it, or
 * the calls would not end.
 */
#include "formatsettings.h"

#include <QLocale>

namespace kv {

namespace {

// Converts a Qt date/time pattern to the original platform's letters, putting
// "/" and ":" where the locale's separators stand.
QString fromQtPattern(const QString &qt, QChar dateSep, QChar timeSep)
{
    // Works on runs of one repeated character: with "." and ":" as separators, "dd.MM.yyyy"
    // becomes "dd/mm/yyyy" and "HH:mm" becomes "hh:nn".
    QString out;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt.at(i);
        qsizetype n = 1;
        while (i + n < qt.size() && qt.at(i + n) == c)
            ++n;
        if (c == QLatin1Char('\'')) {
            // quoted text: copy through to the closing quote
            const qsizetype end = qt.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? qt.size() : end + 1;
            // stop lies one past the closing quote, so the inner text is stop - i - 2 long: for
            // 'de' at 0, stop is 4 and two characters are taken. The new quotes keep
            // formatDateTime from reading those letters as specifiers.
            out += QLatin1Char('"') + qt.mid(i + 1, stop - i - 2) + QLatin1Char('"');
            i = stop;
            continue;
        }
        // Each run is converted once, straight from the source, so a month turned into "m" is not
        // turned into "n" afterwards. Runs of d end at four, because five or six would ask
        // formatDateTime for the short or long date.
        if (c == QLatin1Char('M'))
            out += QString(n, QLatin1Char('m'));
        else if (c == QLatin1Char('m'))
            out += QString(n, QLatin1Char('n'));
        else if (c == QLatin1Char('H'))
            out += QString(n, QLatin1Char('h'));
        else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // Upper and lower case Qt markers both become AMPM, which prints timeAmString or
            // timePmString as they are stored.
            out += QStringLiteral("AMPM");
            // "AP" / "ap" is one marker
            if (i + n < qt.size() && qt.at(i + n).toUpper() == QLatin1Char('P'))
                ++n;
        }
        else if (c == QLatin1Char('t'))
            ; // time zone: not part of the original patterns
        else if (c == QLatin1Char('d') && n >= 3)
            out += QString(n == 3 ? 3 : 4, QLatin1Char('d'));
        else if (c == dateSep && !c.isLetterOrNumber())
            out += QString(n, QLatin1Char('/'));
        else if (c == timeSep && !c.isLetterOrNumber())
            out += QString(n, QLatin1Char(':'));
        else
            out += QString(n, c);
        i += n;
    }
    // A dropped time zone leaves its space behind: "h:mm:ss AP t" becomes "h:nn:ss AMPM " before
    // the trim.
    return out.trimmed();
}

// Spaces do not count as separators, and neither does anything inside quotes: "d.M.yy" gives ".",
// while "dd MMM yyyy" gives the fallback.
QChar firstSeparator(const QString &pattern, QChar fallback)
{
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetterOrNumber() && !c.isSpace())
            return c;
    }
    return fallback;
}

// 5 gives "05". A value outside 0 to 99 takes the slower path, which keeps its sign and all its
// digits.
QString twoDigits(int v)
{
    // Built by hand: arg() parses its format on every call, and a list of
    // thousands of dates formats each one.
    if (v < 0 || v > 99)
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    const QChar digits[2] = {QChar(u'0' + v / 10), QChar(u'0' + v % 10)};
    return QString(digits, 2);
}

// Day and month names come from the C locale's English names, as the
// original formatting used the installation's names. Made once: a QLocale
// looks its data up when it is made.
const QLocale &englishNames()
{
    static const QLocale names(QLocale::English, QLocale::UnitedStates);
    return names;
}

} // namespace

FormatSettings FormatSettings::system()
{
    return fromLocale(QLocale::system());
}

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings fs;
    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtLongTime = locale.timeFormat(QLocale::LongFormat);
    // If the locale uses "." for both separators, the date test in fromQtPattern wins and time
    // patterns get "/" too. The output is the same, as both separators then print alike.
    fs.dateSeparator = firstSeparator(qtShortDate, QLatin1Char('/'));
    fs.timeSeparator = firstSeparator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    fs.shortDateFormat = fromQtPattern(qtShortDate, fs.dateSeparator, fs.timeSeparator);
    fs.longDateFormat = fromQtPattern(locale.dateFormat(QLocale::LongFormat), fs.dateSeparator, fs.timeSeparator);
    fs.shortTimeFormat = fromQtPattern(locale.timeFormat(QLocale::ShortFormat), fs.dateSeparator, fs.timeSeparator);
    fs.longTimeFormat = fromQtPattern(qtLongTime, fs.dateSeparator, fs.timeSeparator);
    fs.timeAmString = locale.amText();
    fs.timePmString = locale.pmText();
    const QString decimal = locale.decimalPoint();
    // The field holds a single QChar, so a decimal point that is not exactly one character falls
    // back to ".".
    fs.decimalSeparator = decimal.size() == 1 ? decimal.at(0) : QLatin1Char('.');
    return fs;
}

FormatSettings FormatSettings::us()
{
    FormatSettings fs;
    // With these patterns 14:05:09 is shown as "2:05:09 PM".
    fs.shortDateFormat = QStringLiteral("m/d/yyyy");
    fs.longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    fs.shortTimeFormat = QStringLiteral("h:nn AMPM");
    fs.longTimeFormat = QStringLiteral("h:nn:ss AMPM");
    fs.dateSeparator = QLatin1Char('/');
    fs.timeSeparator = QLatin1Char(':');
    fs.timeAmString = QStringLiteral("AM");
    fs.timePmString = QStringLiteral("PM");
    fs.decimalSeparator = QLatin1Char('.');
    return fs;
}

QString FormatSettings::formatDateTime(const QString &pattern, const QDateTime &moment) const
{
    const QLocale &names = englishNames();
    const QDate date = moment.date();
    // A moment without a valid time is formatted as midnight.
    const QTime time = moment.time().isValid() ? moment.time() : QTime(0, 0);
    QString out;
    // The last ASCII letter specifier seen. Separators and quoted text leave it alone, which is
    // how the "mm" in "h:mm" is still known to follow an hour.
    QChar lastToken;
    const qsizetype n = pattern.size();
    // Near the end of the pattern mid() returns a shorter piece, which compares unequal, so
    // callers need no range check.
    auto startsWith = [&](qsizetype at, QLatin1StringView what) {
        return QStringView(pattern).mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
    };
    // Whether an hour at `from` is shown on a 12-hour clock: an AM/PM marker
    // follows before the next hour specifier.
    auto twelveHour = [&](qsizetype from) {
        // Quoted text is skipped, so an "h" in a literal does not end the search. At 14:00 the
        // pattern "h - h ampm" gives "14 - 2 PM": the first hour meets another hour before the
        // marker, the second meets the marker.
        QChar quote;
        for (qsizetype p = from; p < n; ++p) {
            const QChar c = pattern.at(p);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                quote = c;
            else if (c.toUpper() == QLatin1Char('H'))
                return false;
            else if (startsWith(p, QLatin1StringView("am/pm")) || startsWith(p, QLatin1StringView("a/p"))
                     || startsWith(p, QLatin1StringView("ampm")))
                return true;
        }
        return false;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Only the same kind of quote closes the text, so an apostrophe may stand inside
            // double quotes. Without a closing quote the rest of the pattern is literal.
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Runs are counted without regard to case, so "Mm" is one run of two.
        QChar token = c.toUpper();
        qsizetype count = 1;
        while (i + count < n && pattern.at(i + count).toUpper() == token)
            ++count;
        if (token.isLetter() && token.unicode() < 128) {
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
        }
        switch (token.unicode()) {
        case 'Y':
            // 2024 gives "24" for one or two letters and "2024" for three or more.
            out += count <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            break;
        case 'M':
            if (count == 1)
                out += QString::number(date.month());
            else if (count == 2)
                out += twoDigits(date.month());
            else if (count == 3)
                out += names.monthName(date.month(), QLocale::ShortFormat);
            else
                out += names.monthName(date.month(), QLocale::LongFormat);
            break;
        case 'D':
            if (count == 1)
                out += QString::number(date.day());
            else if (count == 2)
                out += twoDigits(date.day());
            else if (count == 3)
                out += names.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (count == 4)
                out += names.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (count == 5)
                out += formatDateTime(shortDateFormat, moment);
            else
                out += formatDateTime(longDateFormat, moment);
            break;
        case 'H': {
            int h = time.hour();
            if (twelveHour(i + count)) {
                // Hours 0 and 12 both leave a remainder of 0 and are shown as 12; 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += count == 1 ? QString::number(h) : twoDigits(h);
            break;
        }
        case 'N':
            out += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case 'S':
            out += count == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case 'Z':
            // 7 milliseconds give "007" for three or more letters and "7" for fewer.
            out += count >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                              : QString::number(time.msec());
            break;
        case 'T':
            out += formatDateTime(count == 1 ? shortTimeFormat : longTimeFormat, moment);
            break;
        case 'C':
            out += formatDateTime(shortDateFormat, moment);
            // At exactly midnight the time is left out and only the date appears.
            if (time != QTime(0, 0))
                out += QLatin1Char(' ') + formatDateTime(longTimeFormat, moment);
            break;
        // Each branch steps over its own marker length, so the continue below must bypass the
        // shared i += count.
        case 'A': {
            const bool pm = time.hour() >= 12;
            if (startsWith(i, QLatin1StringView("ampm"))) {
                out += pm ? timePmString : timeAmString;
                i += 4;
            } else if (startsWith(i, QLatin1StringView("am/pm"))) {
                // The letters are copied from the pattern in their own case; the afternoon half
                // starts three characters in, after "am/".
                const QString marker = pattern.mid(pm ? i + 3 : i, 2);
                out += marker;
                i += 5;
            } else if (startsWith(i, QLatin1StringView("a/p"))) {
                out += pattern.at(pm ? i + 2 : i);
                i += 3;
            } else {
                out += c;
                i += 1;
            }
            continue;
        }
        case '/':
            out += QString(count, dateSeparator);
            break;
        case ':':
            out += QString(count, timeSeparator);
            break;
        default:
            // Copied from the pattern rather than from token, which was put in upper case.
            out += pattern.mid(i, count);
            break;
        }
        i += count;
    }
    return out;
}

} // namespace kv
