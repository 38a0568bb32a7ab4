#pragma once

#include <core/result.h>

#include <QList>
#include <QString>

#include <optional>

namespace kv::tools {

// The file name of one of the system's programs on this platform: the name
// itself here ("KvClient"), with ".exe" on Windows.
QString programFileName(const QString &baseName);

// A program's file version. Programs here carry no version resource: the
// version lies beside the program in a text file of the same name with
// ".version" appended ("KvClient.version"), whose first line is the version
// text, such as "5.0.0.1389". Empty optional when that file is missing.
QString versionFilePath(const QString &programPath);
std::optional<QString> readFileVersion(const QString &programPath);
// Writes the version file (temporary file and rename).
bool writeFileVersion(const QString &programPath, const QString &version);

// A version text as numbers: "."-separated decimal numbers; the last one ends
// at its first blank ("5.0.0.1389 beta" is 5,0,0,1389). Empty optional when a
// part is not a number.
std::optional<QList<qint64>> parseVersion(const QString &text);
// -1, 0 or 1 comparing number by number from the first; a missing number counts 0.
int compareVersions(const QList<qint64> &a, const QList<qint64> &b);

} // namespace kv::tools

namespace kv::tools {

// Copies `from` over `to` through a temporary file in the target's folder that
// is written whole, given `mode` (e.g. 0755 for a program), synced and renamed
// into place: a reader sees the old file or the new one, and an interrupted
// copy leaves the old one. Fails with the reason.
Result<void> replaceFile(const QString &from, const QString &to, int mode = 0644);
// The same from bytes in memory.
Result<void> replaceFileWith(const QByteArray &content, const QString &to, int mode = 0644);

} // namespace kv::tools
