#pragma once

#include <QString>
#include <QStringList>

namespace kv::maindata {

// "Name=Value" lines with the usual rules: the first '=' splits, names match
// without regard to case, the first line of a name answers, and setting an
// empty value removes the line.
QString nameValue(const QStringList &lines, const QString &name);
void setNameValue(QStringList &lines, const QString &name, const QString &value);

// Moves `item` to the top of a most-recent-first list (no duplicate), then
// cuts the list to `limit` lines (a limit below 1 empties it).
void moveToTop(QStringList &lines, const QString &item);
void cutToLimit(QStringList &lines, int limit);
void moveToTop(QStringList &lines, const QString &item, int limit);

// Lines of a stored text (CR LF, LF or CR) and back (each line ends in CR LF).
QStringList splitLines(const QString &text);
QString joinLines(const QStringList &lines);

} // namespace kv::maindata
