#pragma once

// ZIP files of report archives, read and written whole in memory through
// libzip. Entry names are kept exactly as stored: what an entry name may
// become on disk is decided by the reader of the archive (entryBaseName).

#include <core/result.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace kv::reportarchive {

struct ArchiveEntry {
    QString name;
    QByteArray bytes;
};

// Every file entry, uncompressed, in the archive's order. An error carries
// libzip's text.
[[nodiscard]] Result<QList<ArchiveEntry>> readZipFile(const QString &path);

// Writes the entries (deflate) under a temporary name in the target's folder
// and renames it into place, replacing a file of that name; a failed write
// leaves an existing file untouched. An entry whose name was already added
// is left out (two reports sharing one layout file).
[[nodiscard]] Result<void> writeZipFile(const QString &path, const QList<ArchiveEntry> &entries);

// The file-name part of an entry name, cut at both "\" and "/" (archives
// written on Windows use "\"): "REPORTS\..\..\x" gives "x".
QString entryBaseName(const QString &name);

// True for a base name that may become a file in the reports folder: not
// empty, not "." or "..", no control characters, no separators.
bool isUsableFileName(const QString &name);

} // namespace kv::reportarchive
