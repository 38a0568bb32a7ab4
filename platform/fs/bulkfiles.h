#pragma once

#include <core/result.h>

#include <QString>

namespace kv::fs {

// Pieces for writing many files at once and making them durable with one
// sync instead of one per file: a folder of thousands of small files costs
// about a plain copy that way.

// Copies the content of `from` into the new file `to` (created exclusively;
// an existing `to` is an error). Nothing is synced: the caller syncs once
// for the whole batch (syncFileSystemOf).
Result<void> copyNewFile(const QString &from, const QString &to);

// Writes to disk what is pending for the file system that holds `path`
// (every file written into it so far), and the folder's own entry list.
Result<void> syncFileSystemOf(const QString &path);

// Swaps two folders of one file system in one step: each name then names
// the other's content, and no reader ever sees neither. Gives false (and
// changes nothing) where the file system cannot swap in one step; the
// caller then takes a slower way.
Result<bool> exchangeFolders(const QString &a, const QString &b);

// Removes a folder with everything in it (links are removed, never
// followed), quickly: one unlink per entry. Fails with the first entry that
// cannot be removed.
Result<void> removeFolderTree(const QString &path);

} // namespace kv::fs
