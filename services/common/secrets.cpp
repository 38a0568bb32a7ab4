#include "secrets.h"

#include <db/datalink.h>

namespace kv::services {

QString revealSecret(const QString &stored) { return db::revealSecret(stored); }

SecretRevealer defaultSecretRevealer() { return &revealSecret; }

} // namespace kv::services
