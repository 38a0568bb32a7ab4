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

// The parts of a date-time as that text gives them, checked to name a real
// date and time, before any QDateTime is made: making one settles its local
// time offset, which costs more than the parsing, so a reader can keep the
// parts and make the QDateTime only when the value is asked for.
struct DateTimeParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    // The parts in one number (years 0-9999) and back.
    qint64 packed() const;
    static DateTimeParts unpacked(qint64 packed);
};
// False when parseDateTimeText would answer an invalid QDateTime.
bool parseDateTimeParts(const char *text, qsizetype size, DateTimeParts &out);
// What parseDateTimeText answers for the text these parts came from.
QDateTime toDateTime(const DateTimeParts &parts);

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
