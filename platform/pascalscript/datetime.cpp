/*
 * Converts between calendar fields, Qt date-times, text and one double whose whole part counts
 * days and whose fraction is the time of day. Decoding goes through split, which checks the range
 * and yields a day number and milliseconds; the encoders build the same number from checked
 * fields. Below zero the fraction still counts forward from midnight, so code that joins date and
 * time must subtract it there. Formatting decodes once and then walks the format text, calling
 * itself for the composite specifiers.
 */
#include "datetime.h"

#include "runtime.h"

#include <QRegularExpression>

#include <cmath>

namespace kv::pascalscript {

namespace {

const QDate kBase(1899, 12, 30);
constexpr qint64 kDayMs = 86400000;

// Gives the day truncated toward zero and a time that is never negative: -1.25 becomes day -1 and
// 21600000 ms, which is 06:00 on 29 December 1899. The range test is written as a negation so that
// NaN fails it too.
void split(double dt, qint64 &day, qint64 &ms)
{
    // 1 January 0001 .. 31 December 9999
    if (!(dt > -693594.0 && dt < 2958466.0))
        throwError(QStringLiteral("EConvertError"), QStringLiteral("Invalid date and time value %1").arg(dt));
    if (dt >= 0) {
        // Rounding the whole value before dividing lets a time just short of midnight carry into
        // the next day: 1.99999999999 rounds to 172800000 ms, giving day 2 and 0 ms.
        const qint64 t = std::llround(dt * double(kDayMs));
        day = t / kDayMs;
        ms = t % kDayMs;
    } else {
        day = qint64(std::trunc(dt));
        ms = std::llround(std::fabs(dt - std::trunc(dt)) * double(kDayMs));
        // Here the day is already fixed, so a fraction that rounds up to a full day is held at
        // 23:59:59.999 to keep ms a valid time of day.
        if (ms >= kDayMs)
            ms = kDayMs - 1;
    }
}

// Index 0 is Sunday, which matches Qt's dayOfWeek() % 7, where Qt numbers Monday 1 and Sunday 7.
const char *const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January", "February", "March", "April", "May", "June",
                                   "July", "August", "September", "October", "November", "December"};

// The width is a minimum: longer numbers are not cut.
QString pad(qint64 v, int width) { return QString::number(v).rightJustified(width, u'0'); }

} // namespace

double encodeDate(int y, int m, int d)
{
    // The month is checked before daysInMonth() is asked, so that call gets a real month; 29
    // February 1900 is refused because that month has 28 days.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > QDate(y, m, 1).daysInMonth())
        throwError(QStringLiteral("EConvertError"), QStringLiteral("Invalid argument to date encode"));
    return double(kBase.daysTo(QDate(y, m, d)));
}

double encodeTime(int h, int n, int s, int ms)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throwError(QStringLiteral("EConvertError"), QStringLiteral("Invalid argument to time encode"));
    // The largest accepted time gives 86399999 / 86400000, so the result stays below 1 and cannot
    // spill into the day part. 06:00 gives 0.25.
    return double(((h * 60 + n) * 60 + s) * 1000 + ms) / double(kDayMs);
}

void decodeDate(double dt, int &y, int &m, int &d)
{
    qint64 day, ms;
    split(dt, day, ms);
    const QDate date = kBase.addDays(day);
    y = date.year();
    m = date.month();
    d = date.day();
}

void decodeTime(double dt, int &h, int &n, int &s, int &ms)
{
    qint64 day, t;
    split(dt, day, t);
    // Peels off the smallest unit first: 0.75 is 64800000 ms, then 64800 s, then 1080 min, then
    // hour 18.
    ms = int(t % 1000);
    t /= 1000;
    s = int(t % 60);
    t /= 60;
    n = int(t % 60);
    h = int(t / 60);
}

double fromQDateTime(const QDateTime &dt)
{
    const qint64 day = kBase.daysTo(dt.date());
    const double frac = double(dt.time().msecsSinceStartOfDay()) / double(kDayMs);
    // Mirrors split for days before the base: 06:00 on 29 December 1899 is day -1 with fraction
    // 0.25 and must become -1.25, since -0.75 would be read back as 18:00 on day 0.
    return day >= 0 ? double(day) + frac : double(day) - frac;
}

QDateTime toQDateTime(double dt)
{
    qint64 day, ms;
    split(dt, day, ms);
    return QDateTime(kBase.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

int dayOfWeek(double dt)
{
    qint64 day, ms;
    split(dt, day, ms);
    // The modulo turns Qt's Sunday from 7 into 0 before 1 is added; Saturday goes from 6 to 7.
    return kBase.addDays(day).dayOfWeek() % 7 + 1;
}

QString dateToStr(double dt) { return formatDateTime(QStringLiteral("yyyy-mm-dd"), dt); }
QString timeToStr(double dt) { return formatDateTime(QStringLiteral("hh:nn:ss"), dt); }
QString dateTimeToStr(double dt) { return formatDateTime(QStringLiteral("c"), dt); }

QString formatDateTime(const QString &fmt, double dt)
{
    int y, mo, d, h, mi, s, ms;
    decodeDate(dt, y, mo, d);
    decodeTime(dt, h, mi, s, ms);
    const int dow = QDate(y, mo, d).dayOfWeek() % 7;
    const QString lower = fmt.toLower();
    // Decided from the whole format before the walk, because the hour usually stands ahead of the
    // marker that makes it a 12-hour one.
    const bool twelve = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p")) || lower.contains(QLatin1String("ampm"));
    QString out;
    // Lets m mean minutes after an hour. Literal characters leave it set, so the mm in "hh:mm" is
    // minutes, while any other specifier clears it and the mm in "hh:nn mm" is the month.
    bool lastWasHour = false;
    qsizetype p = 0;
    // Counts the repeats of one letter from p, ignoring case, and moves p past them; the count
    // selects the form of output.
    auto run = [&](QChar ch) {
        qsizetype n = 0;
        while (p + n < fmt.size() && fmt[p + n].toLower() == ch)
            ++n;
        p += n;
        return int(n);
    };
    while (p < fmt.size()) {
        const QChar ch = fmt[p];
        const QChar lc = ch.toLower();
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = fmt.indexOf(ch, p + 1);
            // Without a closing quote, the rest of the format is taken as literal text.
            const qsizetype stop = end < 0 ? fmt.size() : end;
            out += fmt.mid(p + 1, stop - p - 1);
            p = stop + 1;
            continue;
        }
        // The markers are tested before the single letters; otherwise the m in "am/pm" would be
        // taken for a month or minute specifier. The output follows the case used in the format.
        if (lower.mid(p, 5) == QLatin1String("am/pm")) {
            out += h < 12 ? fmt.mid(p, 2) : (fmt[p].isUpper() ? QStringLiteral("PM") : QStringLiteral("pm"));
            p += 5;
            continue;
        }
        if (lower.mid(p, 3) == QLatin1String("a/p")) {
            out += h < 12 ? fmt.mid(p, 1) : (fmt[p].isUpper() ? QStringLiteral("P") : QStringLiteral("p"));
            p += 3;
            continue;
        }
        if (lower.mid(p, 4) == QLatin1String("ampm")) {
            out += h < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            p += 4;
            continue;
        }
        // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
        const int hour = twelve ? (h % 12 == 0 ? 12 : h % 12) : h;
        if (lc == u'c') {
            p += 1;
            out += formatDateTime(QStringLiteral("yyyy-mm-dd"), dt);
            if (h || mi || s || ms)
                out += QLatin1Char(' ') + formatDateTime(QStringLiteral("hh:nn:ss"), dt);
            lastWasHour = false;
        } else if (lc == u'd') {
            const int n = run(u'd');
            if (n == 1) out += QString::number(d);
            else if (n == 2) out += pad(d, 2);
            else if (n == 3) out += QLatin1String(kShortDays[dow]);
            else if (n == 4) out += QLatin1String(kLongDays[dow]);
            else if (n == 5) out += formatDateTime(QStringLiteral("yyyy-mm-dd"), dt);
            else out += formatDateTime(QStringLiteral("dddd, d mmmm yyyy"), dt);
            lastWasHour = false;
        } else if (lc == u'm') {
            const int n = run(u'm');
            // Only one or two letters can be minutes; mmm and longer give the month name even
            // right after an hour.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(mi) : pad(mi, 2);
            } else if (n == 1) out += QString::number(mo);
            else if (n == 2) out += pad(mo, 2);
            else if (n == 3) out += QLatin1String(kShortMonths[mo - 1]);
            else out += QLatin1String(kLongMonths[mo - 1]);
            lastWasHour = false;
        } else if (lc == u'y') {
            const int n = run(u'y');
            out += n <= 2 ? pad(y % 100, 2) : pad(y, 4);
            lastWasHour = false;
        } else if (lc == u'h') {
            const int n = run(u'h');
            out += n == 1 ? QString::number(hour) : pad(hour, 2);
            lastWasHour = true;
        } else if (lc == u'n') {
            const int n = run(u'n');
            out += n == 1 ? QString::number(mi) : pad(mi, 2);
            lastWasHour = false;
        } else if (lc == u's') {
            const int n = run(u's');
            out += n == 1 ? QString::number(s) : pad(s, 2);
            lastWasHour = false;
        } else if (lc == u'z') {
            const int n = run(u'z');
            out += n >= 3 ? pad(ms, 3) : QString::number(ms);
            lastWasHour = false;
        } else if (lc == u't') {
            const int n = run(u't');
            out += formatDateTime(n == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"), dt);
            lastWasHour = false;
        } else {
            out += ch;
            ++p;
        }
    }
    return out;
}

bool parseDateTime(const QString &text, double &out)
{
    static const QRegularExpression full(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?)?\s*$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?\s*$)"));
    // Optional groups that did not take part in the match count as 0, so a date alone gets
    // midnight.
    auto num = [](const QRegularExpressionMatch &m, int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt(); };
    try {
        QRegularExpressionMatch m = full.match(text);
        if (m.hasMatch()) {
            const double d = encodeDate(num(m, 1), num(m, 2), num(m, 3));
            const double t = encodeTime(num(m, 4), num(m, 5), num(m, 6), num(m, 7));
            // Both encoders have succeeded by now, so out is untouched when a field is out of
            // range. The time is subtracted for days before the base, as split expects.
            out = d >= 0 ? d + t : d - t;
            return true;
        }
        m = timeOnly.match(text);
        if (m.hasMatch()) {
            // A time alone lands on day 0, giving a value from 0 up to but not including 1.
            out = encodeTime(num(m, 1), num(m, 2), num(m, 3), num(m, 4));
            return true;
        }
    } catch (const ScriptError &) {
    }
    return false;
}

} // namespace kv::pascalscript
