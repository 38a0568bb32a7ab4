#pragma once

#include <QDateTime>
#include <QVariant>

namespace kv::db {

// A date-time read from a column: accepts QDateTime, QDate and ISO text with
// ' ' or 'T' between date and time (fractions of seconds optional, a trailing
// zone offset ignored). Invalid QDateTime for NULL, unassigned or unreadable values.
QDateTime toDateTime(const QVariant &value);

// Parses "yyyy-MM-dd[( |T)hh:mm[:ss[.fraction]]][offset]" in one pass (no
// regular expression); the offset ("Z", "+01", "-05:30") is skipped, since
// stored date-times are local wall-clock values. Invalid when the text is not
// of that form or names no real date or time.
QDateTime parseDateTimeText(const char *text, qsizetype size);
QDateTime parseDateTimeText(QStringView text);

// The text a date-time is stored as in SQLite: 'yyyy-MM-dd hh:mm:ss', with
// '.zzz' only when the milliseconds are not 0.
QString dateTimeToStorageText(const QDateTime &value);

// True when the value is unassigned (invalid QVariant) or SQL NULL.
inline bool isNullOrUnassigned(const QVariant &value) { return !value.isValid() || value.isNull(); }

// Makes local-time conversion cheap: with TZ unset, the C library looks at
// /etc/localtime again on every conversion from local time (a file system
// call per date value read). When TZ is unset this names that same file in
// TZ once, so the zone is read once and again only when TZ changes. Called
// when a connection opens; harmless to call again.
void settleLocalTimeZone();

} // namespace kv::db
