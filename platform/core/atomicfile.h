#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

namespace kv {

// Writes a whole file under a temporary name in the same folder and renames it
// into place, so a reader sees the old content or the new one, never a torn file.
Result<void> writeFileAtomically(const QString &path, const QByteArray &content);

} // namespace kv
