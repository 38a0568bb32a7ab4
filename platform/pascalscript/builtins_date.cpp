// Date and time routines (TDateTime: days since 30 December 1899).
#include "builtins.h"

#include "datetime.h"

#include <cmath>

namespace kv::pascalscript {

namespace {

// The macro gives each routine the BuiltinFn signature, which is what lets it sit in kTable.
// Arguments in a follow the order of the letters in the table entry, and n is how many were
// passed.
#define BI(name) Value name(Ctx &c, Value *a, int n)

// A clock set in the context takes the place of the system clock, and the routines below that
// depend on the current moment read it through here.
double now(Ctx &c) { return fromQDateTime(c.clock ? c.clock() : QDateTime::currentDateTime()); }
Value dt(double d) { return Value::ofFloat(d); }
[[noreturn]] void convertError(const QString &msg) { throwError(QStringLiteral("EConvertError"), msg); }

BI(bNow) { return dt(now(c)); }
BI(bDate) { return dt(std::floor(now(c))); }
// Takes the part above the floor, the same floor Date uses, so Date plus Time gives back one
// reading of the clock.
BI(bTime) { const double d = now(c); return dt(d - std::floor(d)); }
BI(bTomorrow) { return dt(std::floor(now(c)) + 1); }
BI(bYesterday) { return dt(std::floor(now(c)) - 1); }
BI(bEncodeDate) { return dt(encodeDate(int(a[0].i), int(a[1].i), int(a[2].i))); }
BI(bEncodeTime) { return dt(encodeTime(int(a[0].i), int(a[1].i), int(a[2].i), int(a[3].i))); }
BI(bEncodeDateTime)
{
    return dt(encodeDate(int(a[0].i), int(a[1].i), int(a[2].i)) + encodeTime(int(a[3].i), int(a[4].i), int(a[5].i), int(a[6].i)));
}
BI(bDecodeDate)
{
    // Decodes into plain ints first, because the three targets are script variables reached
    // through ref and must receive Values converted to the integer type.
    int y, m, d;
    decodeDate(a[0].d, y, m, d);
    *a[1].ref = convertTo(Value::ofInt(y), intType());
    *a[2].ref = convertTo(Value::ofInt(m), intType());
    *a[3].ref = convertTo(Value::ofInt(d), intType());
    return Value();
}
BI(bDecodeTime)
{
    int h, mi, s, ms;
    decodeTime(a[0].d, h, mi, s, ms);
    *a[1].ref = Value::ofInt(h);
    *a[2].ref = Value::ofInt(mi);
    *a[3].ref = Value::ofInt(s);
    *a[4].ref = Value::ofInt(ms);
    return Value();
}
// Splits d into all seven fields and picks one by index: 0 to 2 are year, month and day, 3 to 6
// are hour, minute, second and millisecond.
int part(double d, int which)
{
    int v[7];
    decodeDate(d, v[0], v[1], v[2]);
    decodeTime(d, v[3], v[4], v[5], v[6]);
    return v[which];
}
BI(bYearOf) { return Value::ofInt(part(a[0].d, 0)); }
BI(bMonthOf) { return Value::ofInt(part(a[0].d, 1)); }
BI(bDayOf) { return Value::ofInt(part(a[0].d, 2)); }
BI(bHourOf) { return Value::ofInt(part(a[0].d, 3)); }
BI(bMinuteOf) { return Value::ofInt(part(a[0].d, 4)); }
BI(bSecondOf) { return Value::ofInt(part(a[0].d, 5)); }
BI(bMilliSecondOf) { return Value::ofInt(part(a[0].d, 6)); }
BI(bDayOfWeek) { return Value::ofInt(dayOfWeek(a[0].d)); }
// Moves the start of the week by one day while staying in 1 to 7: 1 becomes 7, 2 becomes 1 and 7
// becomes 6.
BI(bDayOfTheWeek) { return Value::ofInt((dayOfWeek(a[0].d) + 5) % 7 + 1); }
BI(bDateOf) { return dt(std::trunc(a[0].d)); }
// The time is the size of the fraction whatever the sign of the value, so both 1.25 and -1.25 give
// 0.25, which is 06:00.
BI(bTimeOf) { return dt(std::fabs(a[0].d - std::trunc(a[0].d))); }
// The step is optional in the Inc entries ("D\|I:D") and counts as 1 when left out.
double by(Value *a, int n) { return n > 1 ? double(a[1].i) : 1.0; }
BI(bIncDay) { return dt(a[0].d + by(a, n)); }
BI(bIncWeek) { return dt(a[0].d + 7 * by(a, n)); }
// A day is 1.0, so smaller units are added as fractions of it: 36 hours add 36 / 24 = 1.5.
BI(bIncHour) { return dt(a[0].d + by(a, n) / 24.0); }
BI(bIncMinute) { return dt(a[0].d + by(a, n) / 1440.0); }
BI(bIncSecond) { return dt(a[0].d + by(a, n) / 86400.0); }
BI(bIncMilliSecond) { return dt(a[0].d + by(a, n) / 86400000.0); }
double addMonths(double d, qint64 months)
{
    int y, m, day;
    decodeDate(d, y, m, day);
    // Counts months from year 0 with January as 0, so that division carries into the year.
    // November 2023 plus 3 is 2023 * 12 + 10 + 3 = 24289, which splits into year 2024 and
    // remainder 1, February.
    qint64 total = qint64(y) * 12 + (m - 1) + months;
    const int ny = int(total / 12), nm = int(total % 12) + 1;
    // The day is cut to the length of the target month, so 31 January plus one month lands on the
    // last day of February.
    const int dim = QDate(ny, nm, 1).daysInMonth();
    const double date = encodeDate(ny, nm, std::min(day, dim));
    const double time = std::fabs(d - std::trunc(d));
    // Before day zero the fraction points away from zero, so the time is subtracted: date -2 with
    // time 0.25 becomes -2.25.
    return date >= 0 ? date + time : date - time;
}
BI(bIncMonth) { return dt(addMonths(a[0].d, n > 1 ? a[1].i : 1)); }
// Goes through months, so 29 February plus one year is cut to 28 February in the same way.
BI(bIncYear) { return dt(addMonths(a[0].d, 12 * (n > 1 ? a[1].i : 1))); }
qint64 spanMs(double x, double y)
{
    const double span = std::fabs(x - y);
    // Written as a negated comparison so that NaN is rejected along with large spans. Below 1e7
    // days the result stays under 8.64e14 milliseconds, which fits a qint64.
    if (!(span < 1e7))
        convertError(QStringLiteral("Invalid date and time span"));
    // Rounds to whole milliseconds before the callers divide. Two times an hour apart may differ
    // by slightly less than 1/24 in binary, and plain truncation would then count 0 hours.
    return std::llround(span * 86400000.0);
}
// Integer division counts complete units only, so 47 hours make 1 day. The order of the two dates
// does not matter, since the span is absolute.
BI(bDaysBetween) { return Value::ofInt(spanMs(a[0].d, a[1].d) / 86400000); }
BI(bHoursBetween) { return Value::ofInt(spanMs(a[0].d, a[1].d) / 3600000); }
BI(bMinutesBetween) { return Value::ofInt(spanMs(a[0].d, a[1].d) / 60000); }
BI(bSecondsBetween) { return Value::ofInt(spanMs(a[0].d, a[1].d) / 1000); }
BI(bIsLeapYear) { return Value::ofBool(QDate::isLeapYear(int(a[0].i))); }
BI(bDaysInAMonth)
{
    // The month is checked while still 64 bits wide, before it is narrowed to int for QDate.
    if (a[1].i < 1 || a[1].i > 12)
        convertError(QStringLiteral("Invalid month %1").arg(a[1].i));
    return Value::ofInt(QDate(int(a[0].i), int(a[1].i), 1).daysInMonth());
}
BI(bDaysInMonth) { return Value::ofInt(QDate(part(a[0].d, 0), part(a[0].d, 1), 1).daysInMonth()); }
BI(bFormatDateTime) { return Value::ofStr(formatDateTime(a[0].s, a[1].d)); }
BI(bDateToStr) { return Value::ofStr(dateToStr(a[0].d)); }
BI(bTimeToStr) { return Value::ofStr(timeToStr(a[0].d)); }
BI(bDateTimeToStr) { return Value::ofStr(dateTimeToStr(a[0].d)); }
BI(bStrToDateTime)
{
    double d = 0;
    if (!parseDateTime(a[0].s, d))
        convertError(QStringLiteral("'%1' is not a valid date and time").arg(a[0].s));
    return dt(d);
}
BI(bStrToDateTimeDef)
{
    double d = 0;
    // A failed parse yields the caller's default instead of an exception. Two table names share
    // this routine.
    return dt(parseDateTime(a[0].s, d) ? d : a[1].d);
}
BI(bStrToDate)
{
    double d = 0;
    if (!parseDateTime(a[0].s, d))
        convertError(QStringLiteral("'%1' is not a valid date").arg(a[0].s));
    return dt(d);
}
BI(bStrToTime)
{
    double d = 0;
    if (!parseDateTime(a[0].s, d))
        convertError(QStringLiteral("'%1' is not a valid time").arg(a[0].s));
    return dt(d);
}

// The routines read a[k].d, .i or .s without looking at the value's tag, so each signature must
// match the fields its function uses: "SD:S" goes with a[0].s and a[1].d.
const Builtin kTable[] = {
    {"Now", ":D", bNow},
    {"Date", ":D", bDate},
    {"Today", ":D", bDate},
    {"Time", ":D", bTime},
    {"GetTime", ":D", bTime},
    {"Tomorrow", ":D", bTomorrow},
    {"Yesterday", ":D", bYesterday},
    {"EncodeDate", "III:D", bEncodeDate},
    {"EncodeTime", "IIII:D", bEncodeTime},
    {"EncodeDateTime", "IIIIIII:D", bEncodeDateTime},
    {"DecodeDate", "DRRR", bDecodeDate},
    {"DecodeTime", "DRRRR", bDecodeTime},
    {"YearOf", "D:I", bYearOf},
    {"MonthOf", "D:I", bMonthOf},
    {"DayOf", "D:I", bDayOf},
    {"HourOf", "D:I", bHourOf},
    {"MinuteOf", "D:I", bMinuteOf},
    {"SecondOf", "D:I", bSecondOf},
    {"MilliSecondOf", "D:I", bMilliSecondOf},
    {"DayOfWeek", "D:I", bDayOfWeek},
    {"DayOfTheWeek", "D:I", bDayOfTheWeek},
    {"DateOf", "D:D", bDateOf},
    {"TimeOf", "D:D", bTimeOf},
    {"IncDay", "D|I:D", bIncDay},
    {"IncWeek", "D|I:D", bIncWeek},
    {"IncHour", "D|I:D", bIncHour},
    {"IncMinute", "D|I:D", bIncMinute},
    {"IncSecond", "D|I:D", bIncSecond},
    {"IncMilliSecond", "D|I:D", bIncMilliSecond},
    {"IncMonth", "D|I:D", bIncMonth},
    {"IncYear", "D|I:D", bIncYear},
    {"DaysBetween", "DD:I", bDaysBetween},
    {"HoursBetween", "DD:I", bHoursBetween},
    {"MinutesBetween", "DD:I", bMinutesBetween},
    {"SecondsBetween", "DD:I", bSecondsBetween},
    {"IsLeapYear", "I:B", bIsLeapYear},
    {"DaysInAMonth", "II:I", bDaysInAMonth},
    {"DaysInMonth", "D:I", bDaysInMonth},
    {"FormatDateTime", "SD:S", bFormatDateTime},
    {"DateToStr", "D:S", bDateToStr},
    {"TimeToStr", "D:S", bTimeToStr},
    {"DateTimeToStr", "D:S", bDateTimeToStr},
    {"StrToDate", "S:D", bStrToDate},
    {"StrToTime", "S:D", bStrToTime},
    {"StrToDateTime", "S:D", bStrToDateTime},
    {"StrToDateTimeDef", "SD:D", bStrToDateTimeDef},
    {"StrToDateDef", "SD:D", bStrToDateTimeDef},
};

} // namespace

const Builtin *dateBuiltins(int &count)
{
    count = int(std::size(kTable));
    return kTable;
}

} // namespace kv::pascalscript
