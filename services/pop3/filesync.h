#pragma once

#include <core/result.h>

#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>

#include <fs/fileops.h>

namespace kv::services {

// Makes the given files of `folder` (their data and size) and the folder's
// entries durable; fails, flushing nothing, when one of them cannot be
// opened. Used at the commit points of the mail programs: a batch of message
// files is written, flushed here, and only then recorded and renamed into
// place. The writing of every file is started first. A batch of many files is
// then flushed with one flush of the folder's file system when little else
// waits to be written system-wide (that flush would also wait for every other
// program's writes); otherwise, and when that flush fails, the files are
// flushed side by side, then the folder. The data of files handed to
// startWriteback() earlier is mostly on the disk already.
Result<void> syncFiles(const QStringList &paths, const QString &folder);
// Starts writing a just-written file's data to the disk without waiting, so
// that a later syncFiles() finds little left to do.
void startWriteback(int fd);
// The entries of a folder only (names made by renames or links).
Result<void> syncFolderEntries(const QString &folder);

// Renames a batch of files into `folder` (each pair: source path, target
// file name in `folder`), reading the folder once instead of once a file.
// Names stay unique without regard to case: with Keep a target whose name is
// taken in any spelling is left alone (its source stays); with Replace other
// spellings of the name are removed. A source that is the target already
// (a second name of the same file) only loses its second name. Returns how
// many were renamed.
int renameBatch(const QList<QPair<QString, QString>> &moves, const QString &folder, fs::Existing existing);

// Copies `from` to a new file `to` (which must not exist) without syncing it;
// the caller makes it durable with syncFiles() at its commit point.
Result<void> copyUnsynced(const QString &from, const QString &to);

// Gives `from` the second name `to` (which must not exist) when both are on
// one file system: no byte is copied, and the content is as durable as
// `from` already is. Fails (nothing made) otherwise; `taken`, when given, is
// set when the failure was a file named `to` that exists already.
Result<void> linkFile(const QString &from, const QString &to, bool *taken = nullptr);

} // namespace kv::services
