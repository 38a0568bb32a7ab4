#pragma once

#include <core/exception.h>
#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace kv {

// A text that is no valid number or date; the message quotes the text.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The locale's own date conversions, which the tolerant converters and the
// date keywords hand their text to. A date is numbers separated by the
// locale's date separator in the order of its short date format (day, month,
// year); blanks around the numbers are allowed; a missing year is the current
// one and a two-digit year falls in the 100 years that end 50 years after
// `now`. A time is hours[:minutes[:seconds[.milliseconds]]] with the locale's
// time separator and an optional AM/PM marker before or after it.
// The date of a time-only text is the day zero of the date system, 30 December 1899.
std::optional<QDate> TryLocaleStrToDate(const QString &text, const FormatSettings &fs, const QDateTime &now);
std::optional<QDateTime> TryLocaleStrToDateTime(const QString &text, const FormatSettings &fs, const QDateTime &now);

// As above; EConvertError "'<text>' is not a valid date" (or "... date and time").
QDate LocaleStrToDate(const QString &text, const FormatSettings &fs, const QDateTime &now);
QDateTime LocaleStrToDateTime(const QString &text, const FormatSettings &fs, const QDateTime &now);

// A signed whole number ("+3", "-7", "12"); EConvertError "'<text>' is not a valid integer value".
int StrToIntStrict(const QString &text);

// Day zero of the date system: 30 December 1899.
QDate DateSystemDayZero();

} // namespace kv
