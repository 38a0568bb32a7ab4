#pragma once

#include <core/result.h>

#include <QString>

namespace kv::launch {

// A file that is run, or whose content decides what runs (a program in the
// server folder, a job script, the environment file it reads), must not be
// one that another user could have put there. Fails (naming the culprit) when
// the file or any folder above it is writable by its group or by everyone
// (a folder with the sticky bit, such as /tmp, protects files of their owner
// and counts as safe for files owned by the user or by root), or when the file
// or a folder is owned by someone other than the user or root.
// With Owners::Any the owners are not checked, only the write rights (a file
// in the server folder belongs to its administrator, whoever that is).
enum class Owners { UserOrRoot, Any };
Result<void> checkNotReplaceable(const QString &path, Owners owners = Owners::UserOrRoot);

} // namespace kv::launch
