/*
 * Copies link lists into Qt lists and takes their text lines apart, first at the "=" and then, for
 * field descriptions, at the commas.
 */
#include "istrings.h"

namespace kv::cmlinks {

std::optional<QStringList> copyStrings(const StringsRef &list)
{
    if (!list)
        return std::nullopt;
    QStringList out;
    const int count = list->Count();
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << list->Item(i);
    return out;
}

QString lineName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString lineValue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Later "=" signs stay in the value: "A=B=C" gives "B=C".
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString fieldPiece(const QString &value, int index)
{
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype comma = value.indexOf(QLatin1Char(','), start);
        if (comma < 0)
            return QString();
        start = comma + 1;
    }
    // For "Text,30,Name, full" and index 2, start is 8 and the result is "Name, full".
    if (index >= 2)
        return value.mid(start);
    const qsizetype comma = value.indexOf(QLatin1Char(','), start);
    return comma < 0 ? value.mid(start) : value.mid(start, comma - start);
}

} // namespace kv::cmlinks
