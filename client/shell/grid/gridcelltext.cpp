/*
 * Turns a column value into the text a grid cell shows, with the caller's format settings.
 * displayText picks the form by the value's stored type: dates and times all go through
 * defaultDateTimeText, floating-point numbers through floatText, and types it has no case for
 * through a data-layer field. Nothing is kept between calls.
 */
#include "gridcelltext.h"

#include <framework/orvdmframework.h>

#include <charconv>
#include <cstring>

namespace kv::grid {

QString defaultDateTimeText(const FormatSettings &format, const QDateTime &moment)
{
    QString out = format.formatDateTime(format.shortDateFormat, moment);
    if (moment.time() != QTime(0, 0))
        out += QLatin1Char(' ') + format.formatDateTime(format.longTimeFormat, moment);
    return out;
}

QString floatText(double value, QChar decimalSeparator)
{
    char text[64];
    // With 15 digits, 0.1 + 0.2 reads 0.3 rather than 0.30000000000000004. to_chars ignores the
    // locale, so the point is known to be '.' and is swapped below.
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    const int n = int(res.ptr - text);
    QString out;
    out.reserve(n);
    const char *e = static_cast<const char *>(std::memchr(text, 'e', size_t(n)));
    const char *mantissaEnd = e ? e : res.ptr;
    for (const char *p = text; p < mantissaEnd; ++p)
        out += *p == '.' ? decimalSeparator : QChar(QLatin1Char(*p));
    if (e) {
        // 1e+20 -> 1E20, 1.5e-07 -> 1.5E-7
        out += QLatin1Char('E');
        const char *p = e + 1;
        if (*p == '-')
            out += QLatin1Char('-');
        if (*p == '-' || *p == '+')
            ++p;
        // Stops before the last digit, so an exponent of only zeros would still leave one.
        while (p < res.ptr - 1 && *p == '0')
            ++p;
        out += QLatin1StringView(p, res.ptr - p);
    }
    return out;
}

QString displayText(const QVariant &value, const FormatSettings &format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(value.toLongLong());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatText(value.toDouble(), format.decimalSeparator);
    case QMetaType::QDateTime:
        return defaultDateTimeText(format, value.toDateTime());
    case QMetaType::QDate:
        return defaultDateTimeText(format, QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        // A bare time needs a date to be formatted, so it takes the day of TDateTime 0, and that
        // date appears in the text.
        return defaultDateTimeText(format, QDateTime(data::fromTDateTime(0).date(), value.toTime()));
    default: {
        data::TPDField f;
        f.InitValue(value, true);
        return f.AsString();
    }
    }
}

} // namespace kv::grid
