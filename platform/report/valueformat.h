#pragma once

#include <core/formatsettings.h>

#include <QString>
#include <QVariant>

namespace kv::report {

// The text of a value in a report. `format` is either a number format in the
// printf style ("%2.2f", "%d", "%.3f") or a date mask with the letters of the
// date formatting of the whole system ("dd/mm/yyyy", "mmm dd, yy",
// "hh:nn am/pm", "dddd mmmm d, yyyy"). Without a format: dates in the short
// date format, moments as short date and long time (the time left out at
// midnight), numbers without trailing zeros, Booleans "True"/"False".
// A date mask on a text that is not a date, or a number format on a text
// that is not a number, leaves the text as it is.
QString formatValue(const QVariant &value, const QString &format, const FormatSettings &fs);

} // namespace kv::report
