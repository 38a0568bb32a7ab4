#pragma once

#include "richtextstyles.h"

#include <QByteArray>

class QTextDocument;

namespace kv::richtext {

struct RtfWriteOptions {
    // Formats of named styles for the stylesheet. A style name used in the
    // document but missing here is described by the first run that uses it.
    StyleSheet styles;
};

// Writes the document as RTF 1 (7-bit, Windows-1252 with \uN for the rest):
// fonts, sizes, bold/italic/underline/strike, super/subscript, colours and
// highlight, paragraph alignment, indents, spacing and tabs, lists (with a
// \listtext fallback for readers without list support), tables, hyperlinks
// as HYPERLINK fields, PNG and JPEG pictures, and named styles.
QByteArray writeRtf(const QTextDocument &document, const RtfWriteOptions &options = {});

} // namespace kv::richtext
