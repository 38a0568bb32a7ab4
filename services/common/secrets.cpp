/*
 * Passes stored values on to the secrets library; the revealer holds its own copy of the folder
 * path.
 */
#include "secrets.h"

#include <secrets/secretbox.h>

namespace kv::services {

Result<QString> revealSecret(const QString &serverDir, const QString &stored)
{
    return secrets::revealSecret(serverDir, stored);
}

SecretRevealer secretRevealerFor(const QString &serverDir)
{
    return [serverDir](const QString &stored) { return revealSecret(serverDir, stored); };
}

} // namespace kv::services
