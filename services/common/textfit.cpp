/*
 * Shortens text to a width limit, dropping a surrogate pair the cut would halve.
 */
#include "textfit.h"

namespace kv::services {

QString cutToWidth(const QString &text, int width)
{
    if (width <= 0 || text.size() <= width)
        return text;
    QString cut = text.left(width);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

} // namespace kv::services
