#pragma once

#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>

namespace kv {

// The Index-th piece (from 1) of Source cut at every occurrence of Delimiter
// (case-sensitive, any length, occurrences found left to right without
// overlap). Empty pieces count; an Index of 0 or less, or beyond the last
// piece, gives an empty text; an empty Delimiter is never found.
QString GetToken(const QString &Source, const QString &Delimiter, int Index);

// 1 plus the number of non-overlapping occurrences of Delimiter; an empty
// Source or an empty Delimiter counts 1.
int CountTokens(const QString &Source, const QString &Delimiter);

// A relative date keyword (TODAY, THISWEEK, LASTWEEK, THISMONTH, LASTMONTH,
// THISQUARTER, LASTQUARTER, THISYEAR, LASTYEAR; any case), optionally
// followed by a signed number of days ("THISMONTH+1", "today - 7"), as a date
// at midnight. A text with "/" is a date in the locale's short date format.
// An unknown keyword counts from day zero of the date system (30 December
// 1899). A number or date that does not convert raises EConvertError.
QDateTime ParseDateMacro(const QString &Text);
QDateTime ParseDateMacro(const QString &Text, const QDateTime &now, const FormatSettings &fs);

} // namespace kv
