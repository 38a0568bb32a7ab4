/*
 * Swaps unquoted commas for semicolons in one pass over a copy, leaving the caller's text alone.
 */
#include "addresslist.h"

namespace kv::mail {

QString FixupEmailCommas(const QString &text)
{
    QString out = text;
    // An unclosed quote shields the commas after it to the end.
    bool quoted = false;
    for (QChar &c : out) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            c = QLatin1Char(';');
    }
    return out;
}

} // namespace kv::mail
