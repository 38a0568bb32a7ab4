#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

class QLocale;

namespace kv {

// The locale's date and time formatting values, the way the stored SQL texts
// and user-visible dates expect them: patterns use the letters of the
// original platform's date formatting (d, m, yyyy, h, n, s, z, AM/PM, ...),
// where "/" stands for dateSeparator and ":" for timeSeparator.
struct FormatSettings {
    QString shortDateFormat;
    QString longTimeFormat;
    QChar dateSeparator;
    QChar timeSeparator;
    QString timeAmString;
    QString timePmString;
    QString shortTimeFormat; // for the "t" specifier
    QString longDateFormat;  // for the "dddddd" specifier
    // Numbers shown to the user: the character between the whole part and the
    // decimals (a comma in much of Europe).
    QChar decimalSeparator = QLatin1Char('.');

    // Values of the system locale (QLocale::system()).
    static FormatSettings system();
    // Values of a given locale (Qt's patterns converted to the letters below).
    static FormatSettings fromLocale(const QLocale &locale);
    // United States: m/d/yyyy and h:nn:ss AMPM.
    static FormatSettings us();

    // Formats a moment with a date pattern of the original platform:
    //   d dd ddd dddd ddddd dddddd  day, day 2 digits, short/long day name, short/long date
    //   m mm mmm mmmm               month (minutes when right after h or hh)
    //   yy yyyy  h hh  n nn  s ss  z zzz  t tt (short/long time)  c (short date + long time)
    //   am/pm a/p ampm              12-hour clock markers; AMPM uses timeAmString/timePmString
    //   / :                         date and time separators; "text" and 'text' are literal
    QString formatDateTime(const QString &pattern, const QDateTime &moment) const;
};

} // namespace kv
