#pragma once
// Pictures the composer links by their web address ("&Picture..."): the
// address as typed, the local copy downloaded into the temporary folder under
// the address's last piece, the picture placed at the cursor with its border
// width and alternative text, and those attributes written into the body's
// HTML, so the message's tag carries the address, the border and the text.
#include <core/result.h>

#include <QString>

class QTextCursor;
class QTextDocument;

namespace kv::authoring {
class PictureFetcher;
}

namespace kv::mail {

struct ImageLink {
    QString address;   // http or https
    int border = 0;    // 0 to 9
    QString altText;
};

// "HTTP://" in front of a typed address that does not begin with it (compared
// upper-cased; an https address stays as it is).
QString completeImageAddress(const QString &typed);

// The local name of the picture: the last "/"-separated piece of the address's
// path. Only http and https are taken; a piece that is empty, "." or "..", or
// that holds a path separator, a drive colon or a control character, is
// refused, so the download never lands outside the temporary folder.
Result<QString> imageLocalName(const QString &address);

// Downloads the picture into `folder` (created if missing) under its local
// name (made unique there) and returns the file's path. Nothing is left behind
// when the download fails or the bytes are not a picture.
Result<QString> downloadImageLink(authoring::PictureFetcher &fetcher, const QString &address, const QString &folder);

// Places the picture read from `file` at the cursor: its source is the link's
// address, its border and alternative text go with it.
Result<void> insertImageLink(QTextCursor &cursor, const QString &file, const ImageLink &link);

// The document as HTML with the border and alternative text of its linked
// pictures in their tags.
QString htmlWithImageAttributes(const QTextDocument &document);

} // namespace kv::mail
