#pragma once

#include <core/result.h>

#include <QString>

#include <functional>

namespace kv::services {

// Passwords in settings groups and job files are kept in their protected
// (sealed) form everywhere: the scheduler copies them into job files as
// stored, and a job program turns one into plain text only to log in, through
// this seam. Never print, log or report either form.
using SecretRevealer = std::function<Result<QString>(const QString &stored)>;

// Opens a stored value with the key of the server folder; a legacy value
// stored in the clear comes back as it stands.
Result<QString> revealSecret(const QString &serverDir, const QString &stored);

// The revealer of a server folder, for programs that are handed one.
SecretRevealer secretRevealerFor(const QString &serverDir);

} // namespace kv::services
