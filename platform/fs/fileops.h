#pragma once

#include <core/result.h>

#include <QString>

namespace kv::fs {

enum class Existing { Keep, Replace };

// Renames within one file system. With Existing::Keep an existing target is
// never overwritten (the rename fails instead, also when a file of the same
// name in another letter case exists); with Existing::Replace the target is
// replaced in one step and other letter-case spellings of it are removed, so
// the folder holds the name once.
Result<void> renameFile(const QString &from, const QString &to, Existing existing);

// Copies through a temporary file in the target folder that is synced and
// renamed into place, so a reader never sees a half-written copy.
Result<void> copyFile(const QString &from, const QString &to, Existing existing);

// Renames when possible, otherwise copies (as above) and deletes the source
// only after the copy is complete.
Result<void> moveFile(const QString &from, const QString &to, Existing existing);

} // namespace kv::fs
