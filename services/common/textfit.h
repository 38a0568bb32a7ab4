#pragma once

#include <QString>

namespace kv::services {

// `text` cut to at most `width` UTF-16 units, never in the middle of a
// character: a surrogate pair that would be split is dropped whole. A width
// of 0 or less leaves the text as it is.
QString cutToWidth(const QString &text, int width);

} // namespace kv::services
