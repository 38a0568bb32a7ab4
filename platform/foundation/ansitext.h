#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// Text in the Windows-1252 ("ANSI") code page, one byte per character, as the
// stored scrambled passwords are defined. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same value, as Windows maps them, so that every byte sequence survives
// the round trip through text: a scrambled value can hold any byte.
// A character outside the code page becomes "?".
QByteArray toAnsi(const QString &text);
QString fromAnsi(const QByteArray &bytes);

} // namespace kv
