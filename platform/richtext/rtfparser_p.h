#pragma once

#include "rtfreader.h"

#include <QByteArrayView>

class QTextDocument;

namespace kv::richtext::detail {

// Reads RTF that starts at its opening brace into an empty document. Throws
// only std::bad_alloc; readRtf is the edge that turns that into an error.
RtfReadInfo parseRtf(QByteArrayView rtf, QTextDocument &document, const RtfReadOptions &options);

} // namespace kv::richtext::detail
