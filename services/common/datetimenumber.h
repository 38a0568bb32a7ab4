#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kv::services {

// Date-times as the stored formats write them as numbers: days since
// 30 December 1899, the fraction being the time of day (local time).
double toDateTimeNumber(const QDateTime &local);
QDateTime fromDateTimeNumber(double number);

// The number as text, with '.' as the decimal separator on every machine
// (the readers of these values take either separator).
QString formatDateTimeNumber(double number);
// Accepts '.' or ',' as the decimal separator; empty optional for other text.
std::optional<double> parseDateTimeNumber(const QString &text);

// The whole number of the day (the integer part of a date-time number).
int dayNumber(const QDate &date);
QDate dateFromDayNumber(int day);

} // namespace kv::services
