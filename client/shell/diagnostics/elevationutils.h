#pragma once

// Privileged operations. This platform has no user-account-control prompt:
// a privileged copy is a plain copy that fails with a clear message when the
// user lacks the permission, and an elevated start is a plain start.

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::elevation {

// True when the process runs with administrator rights (effective user root).
bool IsElevated();
// The platform has no elevation prompt, so the prompt-based paths never apply.
bool IsVistaOrLater();

enum class IfExists { Overwrite, Fail };

// Copies Source to Dest (through a temporary file in Dest's folder, renamed
// over Dest, or with Fail linked to its name so that a file another process
// made in the meantime is never replaced). Fails when Source does not exist,
// when Dest exists and `ifExists` is Fail, or when the user may not write
// there; the message says which.
Result<void> PrivilegedCopyFile(const QString &source, const QString &dest, IfExists ifExists);

// Starts a program with its parameters, detached.
Result<void> ShellExecuteElevated(const QString &fileName, const QStringList &parameters);

} // namespace kv::elevation
