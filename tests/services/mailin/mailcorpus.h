#pragma once

#include <QByteArray>
#include <QString>

namespace kvtest::mailin {

// Kinds of test messages, in the order messageFor() cycles through them.
enum class Kind {
    Plain,          // one text/plain part
    Html,           // one text/html part
    Alternative,    // text and HTML bodies only
    PdfAttachment,  // body + application/pdf attachment
    Nested,         // alternative bodies, a nested multipart holding a picture, a text file attachment
    EncodedHeaders, // RFC 2047 subject (longer than its column), names, many recipients
    RelatedInline,  // HTML with an inline picture (Content-ID) + attachments with hostile names
    Broken,         // no To, no closing boundary, damaged base64, 8-bit header text
    Count
};

Kind kindOf(int seq);
// Message number `seq`: carries "X-Kv-Seq: <seq as 5 digits>" and a unique
// Message-ID; `padding` adds that many bytes of attachment to the kinds that
// have one (for slower transfers).
QByteArray messageFor(int seq, int padding = 0);
// The marker line that identifies message `seq` in any file made from it.
QByteArray seqMarker(int seq);
// The attachments (name as cleaned) the splitter takes out of message `seq`.
int attachmentCount(int seq);

} // namespace kvtest::mailin
