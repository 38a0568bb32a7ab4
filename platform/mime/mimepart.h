#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::mime {

// Position of a part in a message's tree: the child index at each level below
// the top part. The top part itself has the empty path. The only child of a
// message/rfc822 part is the top part of the enclosed message.
using PartPath = QList<int>;

// A read-only description of one part of a message, taken when the message
// was parsed or last changed. The decoded content is fetched on demand from
// the message (MimeMessage::content / text) by its path, so a snapshot of a
// large message stays small.
struct MimePart {
    PartPath path;
    QString contentType;     // "type/subtype", lower case; "text/plain" when the header is missing
    QString mediaType;       // lower case: "text", "multipart", "image", ...
    QString subType;         // lower case
    QString charset;         // as declared, may be empty
    QString fileName;        // decoded (RFC 2047/2231), folder parts dropped; empty when none
    QString safeFileName;    // fileName made safe to use in a folder (cleanAttachmentName); empty when none
    QString contentId;       // without angle brackets; empty when none
    QString disposition;     // lower case ("attachment", "inline") or empty
    QString transferEncoding;// lower case as declared, may be empty
    QStringList headerLines; // the part's header lines as stored, one entry per header (continuations joined with CRLF)
    qint64 encodedSize = 0;  // length of the body as it is stored in the message, before decoding
    QList<MimePart> children;

    bool isMultipart() const { return mediaType == QLatin1String("multipart"); }
    bool isMessage() const { return mediaType == QLatin1String("message") && !children.isEmpty(); }
    bool isText() const { return mediaType == QLatin1String("text"); }
    bool hasChildren() const { return !children.isEmpty(); }
    // Not text, multipart or message: application, image, audio, video, ...
    bool isBinaryType() const
    {
        return mediaType != QLatin1String("text") && mediaType != QLatin1String("multipart")
            && mediaType != QLatin1String("message");
    }
};

// A part taken out of a message by MimeMessage::takeAttachments, with its
// decoded content. `level` is 1 for a direct sub-part of the top part, 2 for a
// part inside one of those, and so on; `position` is its 1-based index among
// its siblings before anything was removed.
struct DetachedPart {
    MimePart part;
    QByteArray content;
    int level = 0;
    int position = 0;
};

} // namespace kv::mime
