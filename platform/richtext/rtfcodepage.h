#pragma once

#include <QByteArray>
#include <QString>

namespace kv::richtext {

// Windows code pages as RTF names them (\ansicpg, \cpg, \fcharset). 1252 is
// decoded from a built-in table; every other page goes through iconv, and a
// page iconv does not know falls back to 1252 so text is never lost.
inline constexpr int DefaultCodePage = 1252;

// Appends `bytes` decoded in code page `codePage` to `out`. Bytes that are
// invalid in the page become U+FFFD.
void appendDecoded(QString &out, int codePage, const char *bytes, qsizetype size);

// The code page a font's \fcharset selects, or 0 when the charset means "the
// document's own page" (default, symbol and unknown charsets). Charset 0
// (ANSI) is Windows-1252 even in a document of another page.
int codePageForCharset(int charset);

// True for the double-byte pages (932, 936, 949, 950, 1361), where a lead byte
// may be followed by a literal trail byte.
bool isDoubleByteCodePage(int codePage);

// The Windows-1252 byte for `c`, or -1 when the page cannot hold it.
int windows1252Byte(char16_t c);

} // namespace kv::richtext
