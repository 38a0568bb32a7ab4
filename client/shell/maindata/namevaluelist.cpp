/*
 * Edits "name=value" lines and most-recent-first lists held in plain string lists, and converts
 * between such lists and text. The lookups share indexOfName(), so reading and writing act on the
 * same first match.
 */
#include "namevaluelist.h"

#include <QRegularExpression>

namespace kv::maindata {

namespace {
int indexOfName(const QStringList &lines, const QString &name)
{
    for (int i = 0; i < lines.size(); ++i) {
        const int eq = lines[i].indexOf(QLatin1Char('='));
        // A line without "=" never matches, and blanks around the name count as part of it.
        if (eq >= 0 && QStringView(lines[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

QString nameValue(const QStringList &lines, const QString &name)
{
    const int i = indexOfName(lines, name);
    // Cuts at the first "=" only, so "a=b=c" yields "b=c".
    return i < 0 ? QString() : lines[i].mid(lines[i].indexOf(QLatin1Char('=')) + 1);
}

void setNameValue(QStringList &lines, const QString &name, const QString &value)
{
    const int i = indexOfName(lines, name);
    // An empty value removes the entry instead of storing "name=".
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        lines[i] = line;
    else
        lines.append(line);
}

void moveToTop(QStringList &lines, const QString &item)
{
    // Removing every copy first keeps the item unique; the match is case-sensitive.
    lines.removeAll(item);
    lines.prepend(item);
}

void cutToLimit(QStringList &lines, int limit)
{
    // The oldest entries sit at the end: adding 9 to 5, 8, 2 with limit 3 leaves 9, 5, 8. A
    // negative limit empties the list.
    while (lines.size() > qMax(0, limit))
        lines.removeLast();
}

void moveToTop(QStringList &lines, const QString &item, int limit)
{
    moveToTop(lines, item);
    cutToLimit(lines, limit);
}

QStringList splitLines(const QString &text)
{
    // CR LF comes first in the pattern so that the pair counts as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // Drops just one empty tail, so text written by joinLines() splits back into the same lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString joinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace kv::maindata
