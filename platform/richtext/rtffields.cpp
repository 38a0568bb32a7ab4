/*
 * Finds the link address in a field instruction by cutting it into quoted or space-separated
 * pieces and telling switches from targets. The first target becomes the address, and one that
 * follows \l becomes a fragment.
 */
#include "rtffields_p.h"

namespace kv::richtext::detail {

QString hyperlinkTarget(const QString &instruction)
{
    const QString inst = instruction.trimmed();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return QString();
    QString rest = inst.mid(9).trimmed();
    QString href;
    bool local = false;
    while (!rest.isEmpty()) {
        QString piece;
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
            // A missing closing quote takes all the remaining text and ends the loop.
            piece = end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        } else {
            const qsizetype end = rest.indexOf(QLatin1Char(' '));
            piece = end < 0 ? rest : rest.left(end);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        }
        if (piece == QLatin1String("\\l")) {
            local = true;
            continue;
        }
        if (piece.startsWith(QLatin1Char('\\')) && piece.size() == 2) {
            // a switch with an argument we do not use (\o tip, \t target)
            if (rest.startsWith(QLatin1Char('"'))) {
                const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
                rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
            }
            continue;
        }
        // Once an address is set, another target counts only as its fragment. An address that
        // already has one keeps it: page#x followed by \l "y" stays page#x.
        if (href.isEmpty())
            href = local ? QLatin1Char('#') + piece : piece;
        else if (local && !href.contains(QLatin1Char('#')))
            href += QLatin1Char('#') + piece;
    }
    return href;
}

} // namespace kv::richtext::detail
