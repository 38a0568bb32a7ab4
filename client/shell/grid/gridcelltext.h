#pragma once

// The texts a grid shows for column values, in the user's formats (the
// process's locale settings, or those a grid is made with): a date-time as
// short date and long time, a yes/no value as True or False, a decimal with
// the user's decimal separator. Every grid family (query and dataset grids,
// record grids, the data-view decorator) shows values through these, so a
// value looks the same in each of them. Sort keys never use these texts for
// numbers and dates (see gridsortkeys.h).

#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kv::grid {

// Short date, a blank, long time; the time left out when it is midnight.
QString defaultDateTimeText(const FormatSettings &format, const QDateTime &moment);

// A floating-point number with 15 significant digits, the exponent written as
// 1E20 or 1.5E-7, and `decimalSeparator` between the whole part and the decimals.
QString floatText(double value, QChar decimalSeparator);

// The text shown for a value: empty for NULL and unassigned; True or False for
// a Boolean; a date, date-time or time in the default date-time form; a
// floating-point number as floatText; whole numbers and texts as they are.
QString displayText(const QVariant &value, const FormatSettings &format);

} // namespace kv::grid
