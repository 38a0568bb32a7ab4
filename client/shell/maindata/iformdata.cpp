/*
 * Turns the mail text into an ordered list of names with their value lines. Load() reads line by
 * line and carries an open "[[" value across lines until "]]" closes it; Value() then searches
 * that list from the front.
 */
#include "iformdata.h"

#include "namevaluelist.h"

namespace kv::maindata {

void TIFormData::Load(const QString &text)
{
    m_values.clear();
    bool continuing = false;
    QString name;
    QString value;
    for (const QString &line : splitLines(text)) {
        if (continuing) {
            const int end = line.indexOf(QStringLiteral("]]"));
            QString part = end >= 0 ? line.left(end) : line;
            // Pieces are joined without a separator, so only a written "\n" breaks the value:
            // "[[ab" followed by "c\nd]]" gives the lines "abc" and "d".
            part.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
            value += part;
            continuing = end < 0;
        } else {
            const int eq = line.indexOf(QLatin1Char('='));
            name = (eq >= 0 ? line.left(eq) : line).trimmed();
            value.clear();
            if (eq >= 0) {
                // A second "=" ends the value, so "A = b = c" stores "b".
                const int eq2 = line.indexOf(QLatin1Char('='), eq + 1);
                value = (eq2 >= 0 ? line.mid(eq + 1, eq2 - eq - 1) : line.mid(eq + 1)).trimmed();
            }
            if (value.startsWith(QStringLiteral("[["))) {
                value = value.mid(2);
                const int again = value.indexOf(QStringLiteral("[["));
                if (again >= 0)
                    value = value.left(again);
                const int end = value.indexOf(QStringLiteral("]]"));
                if (end >= 0)
                    value = value.left(end);
                else
                    continuing = true;
            }
        }
        // An entry is added once its value is complete; one still open when the text ends is not
        // kept.
        if (!continuing)
            m_values.append({name, splitLines(value)});
    }
}

QString TIFormData::Value(const QString &name) const
{
    for (const Entry &entry : m_values)
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return joinLines(entry.lines);
    return QString();
}

} // namespace kv::maindata
