#pragma once

#include "richtextstyles.h"

#include <core/result.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace kv::richtext {

struct RtfReadOptions {
    // The content of groups nested deeper than this is dropped (the braces
    // are still counted). Bounds the state the reader keeps per group.
    int maxGroupDepth = 200;
};

// What a read found besides the text: the named styles of the stylesheet and
// the document's code page.
struct RtfReadInfo {
    StyleSheet styles;
    int codePage = 1252;
};

// True when `data` starts (after blanks) with "{\rtf".
bool looksLikeRtf(QByteArrayView data);

// Replaces the content of `document` with the RTF in `rtf`. Unknown control
// words and groups are skipped. Malformed input (unbalanced braces, truncated
// escapes, absurd numbers, deep nesting) still gives what could be read; only
// input that is not RTF at all is an error, and the document is then left
// empty. Pictures become image resources of the document named "rtfimage:N".
[[nodiscard]] Result<RtfReadInfo> readRtf(QByteArrayView rtf, QTextDocument &document,
                                          const RtfReadOptions &options = {});

// What a rich edit does with a stored memo: RTF is read as RTF, anything
// else becomes the document's plain text (ANSI, that is Windows-1252, with
// CR LF, CR or LF ending lines). Never fails.
RtfReadInfo readRtfOrPlainText(QByteArrayView data, QTextDocument &document, const RtfReadOptions &options = {});

// Inserts the RTF at the cursor as one editing operation (a template body
// dropped into an editor).
[[nodiscard]] Result<RtfReadInfo> insertRtf(QByteArrayView rtf, QTextCursor &cursor,
                                            const RtfReadOptions &options = {});

// RTF kept in a text column comes back from the database as a QString. RTF is
// a byte format whose 8-bit bytes were ANSI, so each character goes back to
// its Windows-1252 byte, and one the page cannot hold becomes \uN.
QByteArray rtfBytesFromStoredText(const QString &text);

} // namespace kv::richtext
