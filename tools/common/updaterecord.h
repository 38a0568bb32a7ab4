#pragma once

#include <core/result.h>

#include <QString>

#include <optional>

namespace kv::tools {

// What the server folder's "updatedata.ini" records of what is installed, so
// that an update list signed long ago cannot be applied again:
//   [sequence] List=<n>   the sequence number of the last update list whose
//                         files were installed, or of the release the
//                         installation wrapper installed (never lowered);
//   [versions] <item>=<v> the version each "version" item was installed at,
//                         for files that have no version file beside them.
// Section "filedates" of the same file keeps the dates of "filedate" items.
QString updateRecordPath(const QString &serverFolder);

// The sequence number of the last update list published before this release:
// a list older than the installed release is refused.
constexpr qint64 kReleaseListSequence = 1;

// The recorded sequence; nullopt when none is recorded.
std::optional<qint64> recordedListSequence(const QString &serverFolder);
// Raises the recorded sequence to `sequence`; a higher one recorded stays.
[[nodiscard]] Result<void> recordListSequence(const QString &serverFolder, qint64 sequence);

std::optional<QString> recordedVersion(const QString &serverFolder, const QString &item);
[[nodiscard]] Result<void> recordVersion(const QString &serverFolder, const QString &item, const QString &version);

} // namespace kv::tools
