#pragma once

#include <QString>

namespace kv::mime {

// Makes a name taken from a message safe to use as a file name in a folder,
// by the rules of fs::cleanFileName (base name only, no control or format
// characters, no characters Windows forbids, no leading or trailing dots or
// blanks, no device names, at most 200 characters with the extension kept).
// An empty result becomes `fallback`.
QString cleanAttachmentName(const QString &name, const QString &fallback = QStringLiteral("Attachment"));

// A cleaned name that no file in `folder` has yet (compared without regard to
// case): "name.ext", then "name (2).ext", "name (3).ext", ...
QString uniqueFileName(const QString &folder, const QString &name);

} // namespace kv::mime
