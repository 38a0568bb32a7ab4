#pragma once

#include <QString>

namespace kv::fs {

// A safe file name from a name taken from mail or from a file (an attachment
// name, a name in a list): only the base name after the last '/' or '\';
// control and format characters (a right-to-left override, ...) removed; the
// characters Windows forbids in names
// (< > : " / \ | ? *) replaced by '_'; leading and trailing blanks and dots
// removed (so "..", ".hidden" and "name." cannot come through); Windows device
// names (CON, NUL, COM1, ...) prefixed with '_'; at most 200 characters and
// 200 bytes in UTF-8 (file systems allow 255 bytes), cut between whole
// characters, the extension kept. A name that is empty after cleaning becomes `fallback`.
// When `targetFolder` is given, the name is made unique there without regard
// to case by adding " (2)", " (3)", ... before the extension.
QString cleanFileName(const QString &name, const QString &targetFolder = {},
                      const QString &fallback = QStringLiteral("file"));

} // namespace kv::fs
