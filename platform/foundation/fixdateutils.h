#pragma once

#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>

namespace kv {

// Tolerant date readers: "-" and "/" both act as the locale's date separator,
// and the first month name after the leading numbers ("15-Jan-2024",
// "15/JANUARY/2024") is replaced by the month's number before the text goes to
// the locale's conversion. A three-letter word is matched against the short
// month names, any other word against the long names, ignoring case; a word
// that names no month reads as January. Only the first word is replaced; the
// order of day, month and year is the locale's.
//
// Month names are the English ones, the same names that FormatSettings
// writes, so that a date written by the program reads back.
//
// The non-Def variants raise EConvertError for a text that is no date; the
// Def variants return Default instead.
QDate FixStrToDate(const QString &Text);
QDate FixStrToDateDef(const QString &Text, const QDate &Default);
QDateTime FixStrToDateTime(const QString &Text);
QDateTime FixStrToDateTimeDef(const QString &Text, const QDateTime &Default);

QDate FixStrToDate(const QString &Text, const FormatSettings &fs, const QDateTime &now);
QDate FixStrToDateDef(const QString &Text, const QDate &Default, const FormatSettings &fs, const QDateTime &now);
QDateTime FixStrToDateTime(const QString &Text, const FormatSettings &fs, const QDateTime &now);
QDateTime FixStrToDateTimeDef(const QString &Text, const QDateTime &Default, const FormatSettings &fs,
                              const QDateTime &now);

// The text after the separator and month-name rewriting, before conversion.
QString FixDateText(const QString &Text, const FormatSettings &fs);

} // namespace kv
