#pragma once

#include <QDateTime>
#include <QString>

namespace kv {

// The escalation period of a priority ("Never", "4 Hours", "2 Days",
// "30 Minutes", "1 Weeks") as the moment it ends, counted from `now`; an
// invalid QDateTime (no date) for Never, a text without a blank, an empty or
// unknown unit. "M" means minutes. A first word that is no whole number is a
// broken setting and raises kv::Exception "I is equal to -1".
QDateTime ParseRelativeTime(const QString &Text);
QDateTime ParseRelativeTime(const QString &Text, const QDateTime &now);

// A duration in days as "days:hours:minutes", each at least two digits;
// whole minutes are cut, not rounded ("01:12:00" for 1.5).
QString FormatElapsedTime(double Days);

} // namespace kv
