/*
 * Converts between date-time text, its numeric parts, one packed number and QDateTime. One
 * template parser serves 8-bit and UTF-16 text alike and checks everything before it fills the
 * result; the public readers are thin layers over it. Values are wall-clock time: a zone offset is
 * read past, and the storage text carries none. The time zone setup at the end stands apart and
 * concerns the cost of local-time conversion.
 */
#include "values.h"

#include <QDate>
#include <QFileInfo>

#include <cstdlib>
#include <mutex>

namespace kv::db {

namespace {

// Reads exactly `count` digits at `p` (advancing it); -1 when they are not there.
template <typename Char>
int digits(const Char *&p, const Char *end, int count)
{
    // On failure p may already have moved past some digits, so the caller has to give up rather
    // than try another form from there.
    int v = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p >= end || *p < '0' || *p > '9')
            return -1;
        v = v * 10 + int(*p - '0');
    }
    return v;
}

// One or two digits (hours, months and days may come without a leading zero).
template <typename Char>
int oneOrTwoDigits(const Char *&p, const Char *end)
{
    const int first = digits(p, end, 1);
    if (first < 0)
        return -1;
    if (p < end && *p >= '0' && *p <= '9')
        return first * 10 + int(*p++ - '0');
    return first;
}

// "2024-3-7 9:05" gives 2024, 3, 7, 9, 5 and zeros for the rest; minutes and seconds need two
// digits. out is written only on success, so a failed call leaves the caller's parts as they were.
template <typename Char>
bool parseParts(const Char *p, const Char *end, DateTimeParts &out)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    const int year = digits(p, end, 4);
    if (year < 0 || p >= end || *p++ != '-')
        return false;
    const int month = oneOrTwoDigits(p, end);
    if (month < 0 || p >= end || *p++ != '-')
        return false;
    const int day = oneOrTwoDigits(p, end);
    if (day < 0)
        return false;
    if (!QDate::isValid(year, month, day))
        return false;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (p < end && (*p == ' ' || *p == 'T')) {
        ++p;
        hour = oneOrTwoDigits(p, end);
        if (hour < 0 || p >= end || *p++ != ':')
            return false;
        minute = digits(p, end, 2);
        if (minute < 0)
            return false;
        if (p < end && *p == ':') {
            ++p;
            second = digits(p, end, 2);
            if (second < 0)
                return false;
            if (p < end && (*p == '.' || *p == ',')) {
                ++p;
                // The digits count as hundreds, tens and units of milliseconds: .25 gives 200 + 50
                // = 250. From the fourth digit on scale is 0, so .1239 is cut to 123, not rounded.
                int scale = 100, count = 0;
                for (; p < end && *p >= '0' && *p <= '9'; ++p, ++count) {
                    ms += int(*p - '0') * scale;
                    scale /= 10;
                }
                if (count == 0)
                    return false;
            }
        }
        // A zone offset after the time is skipped: the value is wall-clock time.
        if (p < end && (*p == '+' || *p == '-' || *p == 'Z')) {
            if (*p == 'Z') {
                ++p;
            } else {
                ++p;
                // Two digits of hours are required; minutes may follow with or without a colon, so
                // +0530 and -05:30 both pass.
                if (digits(p, end, 2) < 0)
                    return false;
                if (p < end && *p == ':')
                    ++p;
                while (p < end && *p >= '0' && *p <= '9')
                    ++p;
                if (p < end && *p == ':') // seconds of an old offset
                    for (++p; p < end && *p >= '0' && *p <= '9';)
                        ++p;
            }
        }
    }
    // Anything left over makes the whole text unreadable: "2024-03-07x" is refused, not cut down
    // to its date.
    if (p != end)
        return false;
    if (!QTime::isValid(hour, minute, second, ms))
        return false;
    out = DateTimeParts{year, month, day, hour, minute, second, ms};
    return true;
}

template <typename Char>
QDateTime parse(const Char *p, const Char *end)
{
    DateTimeParts parts;
    return parseParts(p, end, parts) ? toDateTime(parts) : QDateTime();
}

} // namespace

QDateTime parseDateTimeText(const char *text, qsizetype size)
{
    return parse(text, text + size);
}

bool parseDateTimeParts(const char *text, qsizetype size, DateTimeParts &out)
{
    return parseParts(text, text + size, out);
}

QDateTime toDateTime(const DateTimeParts &parts)
{
    return QDateTime(QDate(parts.year, parts.month, parts.day),
                     QTime(parts.hour, parts.minute, parts.second, parts.ms));
}

// From the lowest bit up: 10 bits for milliseconds, 6 for seconds, 6 for minutes, 5 for hours, 5
// for days, 4 for months, and the year above them. Larger units sit higher, so packed values
// compare in order of time. unpacked relies on the same shifts and widths.
qint64 DateTimeParts::packed() const
{
    return qint64(year) << 36 | qint64(month) << 32 | qint64(day) << 27 | qint64(hour) << 22 | qint64(minute) << 16
           | qint64(second) << 10 | qint64(ms);
}

DateTimeParts DateTimeParts::unpacked(qint64 packed)
{
    return DateTimeParts{int(packed >> 36), int(packed >> 32 & 0xf), int(packed >> 27 & 0x1f),
                         int(packed >> 22 & 0x1f), int(packed >> 16 & 0x3f), int(packed >> 10 & 0x3f),
                         int(packed & 0x3ff)};
}

QDateTime parseDateTimeText(QStringView text)
{
    return parse(text.utf16(), text.utf16() + text.size());
}

QDateTime toDateTime(const QVariant &value)
{
    if (isNullOrUnassigned(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return parseDateTimeText(QStringView(*static_cast<const QString *>(value.constData())));
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        return parseDateTimeText(bytes.constData(), bytes.size());
    }
    default:
        break;
    }
    // Other types go through their text form: the integer 5 becomes "5", which is no date, so the
    // result is invalid.
    return parseDateTimeText(value.toString());
}

QString dateTimeToStorageText(const QDateTime &value)
{
    // Built by hand: QDateTime::toString parses its format text on every call.
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    // The longest text for a four-digit year, such as 2024-03-07 09:05:00.250, takes 23 characters
    // and the terminating zero.
    char buffer[32];
    const int year = d.year();
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, d.month(), d.day(), t.hour(),
                          t.minute(), t.second());
    // Padded to three digits, so 7 ms is written as .007 and parseParts reads it back as 7.
    if (t.msec() != 0)
        n += std::snprintf(buffer + n, sizeof buffer - size_t(n), ".%03d", t.msec());
    return QString::fromLatin1(buffer, n);
}

void settleLocalTimeZone()
{
    static std::once_flag once;
    // The first call decides for the whole process; a TZ that is already set, even to an empty
    // text, is left alone.
    std::call_once(once, [] {
        if (std::getenv("TZ"))
            return;
        // ":/etc/localtime" is the C library's own default zone; Qt reads it
        // as "the system zone" too, so nothing else changes meaning.
        if (QFileInfo::exists(QStringLiteral("/etc/localtime")))
            ::setenv("TZ", ":/etc/localtime", 0);
        ::tzset();
    });
}

} // namespace kv::db
