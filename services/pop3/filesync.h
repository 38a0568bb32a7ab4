#pragma once

#include <core/result.h>

#include <QString>

namespace kv::services {

// Makes every file written so far in `folder` (and the folder's entries)
// durable with one flush of its file system, instead of one sync per file.
// Used at the commit points of the mail programs: a batch of message files
// is written, flushed once, and only then recorded and renamed into place.
Result<void> syncFolder(const QString &folder);

// Copies `from` to a new file `to` (which must not exist) without syncing it;
// the caller makes it durable with syncFolder() at its commit point.
Result<void> copyUnsynced(const QString &from, const QString &to);

} // namespace kv::services
