/*
 * Rewrites SQL text by scanning it from left to right, without parsing it. A shared helper
 * measures the quoted or commented section at the current position; the scanners copy such a
 * section unchanged and look for parameters or bracketed names only outside it. Parameter names
 * are collected in the order of their markers, which is what ties a marker to its value later.
 */
#include "sqlscan_p.h"

namespace kv::db::detail {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Length of the quoted or commented section that starts at `i`, or 0 when
// none starts there. `brackets` treats [...] as a section.
qsizetype skippedSection(const QString &s, qsizetype i, bool brackets)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    // For 'it''s' the doubled quote is stepped over as a pair and the length is 7, outer quotes
    // included. Without a closing quote the section runs to the end of the text.
    auto closeQuote = [&](QChar q) {
        qsizetype j = i + 1;
        while (j < n) {
            if (s.at(j) == q) {
                if (j + 1 < n && s.at(j + 1) == q) { // doubled quote inside
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    };
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
        return closeQuote(c);
    if (brackets && c == QLatin1Char('[')) {
        const qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
        return (end < 0 ? n : end + 1) - i;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
        const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
        return (end < 0 ? n : end + 1) - i;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return (end < 0 ? n : end + 2) - i;
    }
    // A $ after a name character belongs to that name and opens nothing, and $1 is no tag because
    // a tag cannot start with a digit. For $q$it's$q$ the tag $q$ is found again at index 7, so
    // the length is 10.
    if (c == QLatin1Char('$') && (i == 0 || !isNameChar(s.at(i - 1)))) {
        // dollar-quoted string: $$...$$ or $tag$...$tag$
        qsizetype j = i + 1;
        while (j < n && isNameChar(s.at(j)) && !(j == i + 1 && s.at(j).isDigit()))
            ++j;
        if (j < n && s.at(j) == QLatin1Char('$')) {
            const QString tag = s.mid(i, j - i + 1);
            const qsizetype end = s.indexOf(tag, j + 1);
            return (end < 0 ? n : end + tag.size()) - i;
        }
    }
    return 0;
}

} // namespace

bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || !isNameStart(name.at(0)) || name.at(0).unicode() > 127)
        return false;
    for (QChar c : name)
        if (c.unicode() > 127 || !isNameChar(c))
            return false;
    return true;
}

namespace {

// Marker writes the replacement and gets the count after the name was added, so numbers start at
// 1: "a = :x OR b = :x" becomes "a = $1 OR b = $2" with the names x, x. A colon that no name
// follows is copied as it is.
template <typename Marker>
PositionalSql replaceParameters(const QString &sql, Marker marker)
{
    PositionalSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        if (const qsizetype skip = skippedSection(sql, i, true)) {
            out.text += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == QLatin1Char(':')) {
            // Both colons are taken together; otherwise the second one in "n::text" would start a
            // parameter called text.
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) { // "::" cast
                out.text += QLatin1String("::");
                i += 2;
                continue;
            }
            if (i + 1 < n && isNameStart(sql.at(i + 1))) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql.at(j)))
                    ++j;
                out.names << sql.mid(i + 1, j - i - 1);
                marker(out.text, out.names.size());
                i = j;
                continue;
            }
        }
        out.text += c;
        ++i;
    }
    return out;
}

} // namespace

PositionalSql toPositional(const QString &sql)
{
    return replaceParameters(sql, [](QString &text, qsizetype) { text += QLatin1Char('?'); });
}

PositionalSql toNumbered(const QString &sql)
{
    return replaceParameters(sql, [](QString &text, qsizetype number) {
        text += QLatin1Char('$');
        text += QString::number(number);
    });
}

QString unbracketNames(const QString &sql)
{
    if (!sql.contains(QLatin1Char('[')))
        return sql;
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        // Brackets are not skipped as a section here, since they are what gets replaced.
        if (const qsizetype skip = skippedSection(sql, i, false)) {
            out += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == QLatin1Char('[')) {
            const qsizetype end = sql.indexOf(QLatin1Char(']'), i + 1);
            // An empty [], a [ that is never closed and an index such as [1] stay as they are.
            // [Order Date] becomes "Order Date", [Id] becomes Id, and a double quote inside a name
            // is doubled.
            if (end > i + 1 && !sql.at(i + 1).isDigit()) {
                const QString name = sql.mid(i + 1, end - i - 1);
                if (!name.contains(QLatin1Char('['))) {
                    if (isPlainIdentifier(name))
                        out += name;
                    else
                        out += QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\""))
                               + QLatin1Char('"');
                    i = end + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace kv::db::detail
