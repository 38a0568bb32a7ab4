/*
 * Turns locale-formatted text into dates and times by moving one cursor over it. scanDate and
 * scanTime each read as far as their pattern goes, and the Try functions then decide whether the
 * whole text was used up. The throwing variants wrap those and raise EConvertError when they come
 * back empty. The current moment is passed in, since it supplies missing years and the century.
 */
#include "dateconvert.h"

#include <QCoreApplication>

namespace kv {

namespace {

enum class DateOrder { MDY, DMY, YMD };

// The order of day, month and year: the first of the letters Y, M and D in the
// short date format; month-day-year when the format names none.
DateOrder dateOrder(const QString &shortDateFormat)
{
    for (QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'Y':
            return DateOrder::YMD;
        case 'M':
            return DateOrder::MDY;
        case 'D':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

// A cursor over the text with the scanning steps of the locale conversion.
class Scanner {
public:
    explicit Scanner(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype pos() const { return m_pos; }
    void setPos(qsizetype pos) { m_pos = pos; }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
    }

    // Up to four digits after optional blanks; `length` is the number of digits read.
    bool number(int &value, int &length)
    {
        skipBlanks();
        const qsizetype start = m_pos;
        value = 0;
        // The test on the value before each digit keeps it below 10000: of "20245" it takes 2024
        // and leaves the 5 unread.
        while (m_pos < m_text.size() && m_text.at(m_pos).isDigit() && m_text.at(m_pos).unicode() < 128
               && value < 1000) {
            value = value * 10 + m_text.at(m_pos).digitValue();
            ++m_pos;
        }
        length = int(m_pos - start);
        return length > 0;
    }

    bool character(QChar ch)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == ch) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool word(const QString &what)
    {
        skipBlanks();
        // An empty text would match everywhere, and a locale without an AM marker would then turn
        // each time into a morning one.
        if (what.isEmpty() || m_text.mid(m_pos, what.size()).compare(what, Qt::CaseInsensitive) != 0)
            return false;
        m_pos += what.size();
        return true;
    }

private:
    // Held by reference, so the text must outlive the scanner.
    const QString &m_text;
    qsizetype m_pos = 0;
};

bool scanDate(Scanner &s, const FormatSettings &fs, const QDateTime &now, QDate &date)
{
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(s.number(n1, l1) && s.character(fs.dateSeparator) && s.number(n2, l2)))
        return false;
    const DateOrder order = dateOrder(fs.shortDateFormat);
    int y = 0, m = 0, d = 0;
    // This separator decides the form: without it the two numbers are day and month of the current
    // year, and a year-first locale reads them as month, then day.
    if (s.character(fs.dateSeparator)) {
        if (!s.number(n3, l3))
            return false;
        int yearLength = 0;
        switch (order) {
        case DateOrder::MDY:
            y = n3, yearLength = l3, m = n1, d = n2;
            break;
        case DateOrder::DMY:
            y = n3, yearLength = l3, m = n2, d = n1;
            break;
        case DateOrder::YMD:
            y = n1, yearLength = l1, m = n2, d = n3;
            break;
        }
        if (y <= 99 && yearLength <= 2) {
            // Two-digit years land within 50 years of now.
            constexpr int window = 50;
            // With 2024 as the current year the pivot is 1974: 73 becomes 1973, falls short and
            // moves to 2073, while 74 stays 1974. A year typed with more digits, such as 0024, is
            // not shifted.
            const int pivot = now.date().year() - window;
            y += pivot / 100 * 100;
            if (y < pivot)
                y += 100;
        }
    } else {
        y = now.date().year();
        if (order == DateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    // One separator may close a three-number date, as in "15.01.2024."; after two numbers it calls
    // for a third.
    s.character(fs.dateSeparator);
    s.skipBlanks();
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

// Gives the hours to add, 0 or 12, or -1 when no marker stands here, which leaves the hour on the
// 24-hour clock.
int meridiem(Scanner &s, const FormatSettings &fs)
{
    if (s.word(fs.timeAmString) || s.word(QStringLiteral("AM")))
        return 0;
    if (s.word(fs.timePmString) || s.word(QStringLiteral("PM")))
        return 12;
    return -1;
}

bool scanTime(Scanner &s, const FormatSettings &fs, QTime &time)
{
    int baseHour = meridiem(s, fs);
    if (baseHour >= 0)
        s.skipBlanks();
    int hour = 0, minute = 0, second = 0, msec = 0, length = 0;
    if (!s.number(hour, length))
        return false;
    if (s.character(fs.timeSeparator)) {
        if (!s.number(minute, length))
            return false;
        if (s.character(fs.timeSeparator)) {
            if (!s.number(second, length))
                return false;
            // The digits count milliseconds and are no decimal fraction: ".5" is 5 ms.
            if (s.character(QLatin1Char('.')) && !s.number(msec, length))
                return false;
        }
    }
    if (baseHour < 0)
        baseHour = meridiem(s, fs);
    if (baseHour >= 0) {
        // With a marker, 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13; hours 0 and 13 are
        // refused.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    s.skipBlanks();
    if (!QTime::isValid(hour, minute, second, msec))
        return false;
    time = QTime(hour, minute, second, msec);
    return true;
}

QString conversionMessage(const char *source, const QString &text)
{
    return QCoreApplication::translate("DateConvert", source).arg(text);
}

} // namespace

QDate DateSystemDayZero() { return QDate(1899, 12, 30); }

std::optional<QDate> TryLocaleStrToDate(const QString &text, const FormatSettings &fs, const QDateTime &now)
{
    Scanner s(text);
    QDate date;
    // Text left over after the date is a failure, so a date followed by a time is refused here.
    if (!scanDate(s, fs, now, date) || !s.atEnd())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> TryLocaleStrToDateTime(const QString &text, const FormatSettings &fs, const QDateTime &now)
{
    Scanner s(text);
    QDate date;
    QTime time(0, 0);
    // A date that uses up the text keeps midnight; otherwise the rest must be a time with nothing
    // after it.
    if (scanDate(s, fs, now, date) && (s.atEnd() || (scanTime(s, fs, time) && s.atEnd())))
        return QDateTime(date, time);
    // Not a date (with a time): perhaps a time alone.
    s.setPos(0);
    // The cursor had to go back to the start because the failed date scan may have read the first
    // number already, as it does with the 10 of "10:30".
    if (scanTime(s, fs, time) && s.atEnd())
        return QDateTime(DateSystemDayZero(), time);
    return std::nullopt;
}

QDate LocaleStrToDate(const QString &text, const FormatSettings &fs, const QDateTime &now)
{
    if (const auto date = TryLocaleStrToDate(text, fs, now))
        return *date;
    throw EConvertError(conversionMessage("'%1' is not a valid date", text));
}

QDateTime LocaleStrToDateTime(const QString &text, const FormatSettings &fs, const QDateTime &now)
{
    if (const auto moment = TryLocaleStrToDateTime(text, fs, now))
        return *moment;
    throw EConvertError(conversionMessage("'%1' is not a valid date and time", text));
}

int StrToIntStrict(const QString &text)
{
    bool ok = false;
    // QString::toInt tolerates surrounding white space; the locale conversion
    // does not, so such a text is refused before it gets there.
    const int value = text.trimmed() == text ? text.toInt(&ok, 10) : 0;
    // The flag is still false for padded text, and toInt clears it for empty, non-numeric or
    // overflowing text such as "2147483648", so all of these raise the same error.
    if (!ok)
        throw EConvertError(conversionMessage("'%1' is not a valid integer value", text));
    return value;
}

} // namespace kv
