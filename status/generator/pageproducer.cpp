/*
 * Makes a data value fit for HTML text or a double-quoted attribute in a single pass over its
 * characters, so the "&" of an entity just written is not escaped again.
 */
#include "pageproducer.h"

namespace kv::status {

QString escapeHtml(const QString &value)
{
    QString out;
    out.reserve(value.size() + 16);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // The line feed of a CR LF pair is skipped, so "a\r\nb" gets one break; a lone carriage
        // return gets one too.
        case '\r':
            if (i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("<br>");
            break;
        case '\n': out += QLatin1String("<br>"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace kv::status
