#pragma once

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::services {

// The queue of messages waiting to be split, kept in the Inbox beside them:
// the importer writes one small file per batch it imports (the full paths of
// the batch's Inbox files, one a line) before it deletes their drop files,
// and a splitter removes the file once it has worked on every message in it.
// A message whose splitter was killed, or never ran, is so split by a later
// run. Splitting a message twice changes nothing (after the first time it has
// no attachments left), so a queue is never split "too often".
//
// Names: ".kvsplit-todo.<pid>-<random>"; the file is written under a
// temporary name and renamed into place (see writeFileAtomically).

// Adds a queue file listing `paths` to `folder`.
Result<void> queueForSplitting(const QString &folder, const QStringList &paths);
// The queue files in `folder` (complete ones only).
QStringList splitQueuesIn(const QString &folder);
// The paths listed in a queue file.
QStringList readSplitQueue(const QString &queuePath);

} // namespace kv::services
