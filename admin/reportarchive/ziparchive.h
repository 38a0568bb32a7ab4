#pragma once

// ZIP files of report archives, read (within limits) and written in memory through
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

// What an archive from outside may unpack to. Entries are streamed and
// counted as they unpack (the sizes an archive declares are not trusted), so
// a small archive that unpacks to gigabytes is refused after a few megabytes
// and never held in memory.
struct ZipLimits {
    qint64 entryBytes = 16 * 1024 * 1024;  // one entry, unpacked
    qint64 totalBytes = 64 * 1024 * 1024;  // all entries together
    qint64 ratio = 100;                    // unpacked : packed, for entries past ratioFrom
    qint64 ratioFrom = 1024 * 1024;        // small entries may pack better (a page of blanks)
    qint64 entries = 10000;
};

// Every file entry, uncompressed, in the archive's order. An error carries
// libzip's text, or names the entry that goes past a limit.
[[nodiscard]] Result<QList<ArchiveEntry>> readZipFile(const QString &path, const ZipLimits &limits = {});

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
