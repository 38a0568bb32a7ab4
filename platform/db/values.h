#pragma once

#include <QDateTime>
#include <QVariant>

namespace kv::db {

// A date-time read from a column: accepts QDateTime, QDate and ISO text with
// ' ' or 'T' between date and time (fractions of seconds optional). Invalid
// QDateTime for NULL, unassigned or unreadable values.
QDateTime toDateTime(const QVariant &value);

// The text a date-time is stored as in SQLite: 'yyyy-MM-dd hh:mm:ss', with
// '.zzz' only when the milliseconds are not 0.
QString dateTimeToStorageText(const QDateTime &value);

// True when the value is unassigned (invalid QVariant) or SQL NULL.
inline bool isNullOrUnassigned(const QVariant &value) { return !value.isValid() || value.isNull(); }

} // namespace kv::db
