#pragma once

#include <QByteArray>
#include <QString>

namespace kv::text {

// "ANSI" text of the stored files is Windows-1252. Decoding never fails: the
// five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control
// characters of the same number, as Windows itself maps them, so that decoding
// and encoding again gives the bytes back unchanged.
QString fromWindows1252(const QByteArray &bytes);

// Characters without a Windows-1252 byte become '?'.
QByteArray toWindows1252(const QString &text);

// Whether every character of `text` has a Windows-1252 byte, so that
// toWindows1252() gives it back unchanged.
bool fitsWindows1252(const QString &text);

} // namespace kv::text
