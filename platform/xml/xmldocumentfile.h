#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QString>

// Documents of the XML model kept in files. The model itself reads and writes
// strings only; these two functions are the one place where that text meets a file.
//
// Reading: a byte-order mark selects the encoding (UTF-8, UTF-16 LE or BE);
// without one the bytes are taken as UTF-8 when they are valid UTF-8, else as
// Windows-1252, the "ANSI" code page older installations wrote them in.
// Writing: UTF-8 with a byte-order mark (so that readers that go by the mark, the
// older programs included, decode it right), under a temporary name in the same
// folder and renamed into place.

QString DecodeXMLDocumentText(const QByteArray &bytes);
kv::Result<QString> ReadXMLDocumentText(const QString &path);
kv::Result<void> WriteXMLDocumentText(const QString &path, const QString &text);
