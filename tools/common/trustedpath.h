#pragma once

#include <core/result.h>
#include <launcher/trustedpath.h>

#include <QString>

namespace kv::tools {

// The check of launcher/trustedpath.h, under the names the helpers use.
using launch::checkNotReplaceable;
using launch::Owners;

// A new folder that only this user can enter, made exclusively (mkdtemp) in the
// temporary folder with `prefix` in its name; what a helper writes there for a
// program to run cannot be swapped by anyone else. The caller owns the folder.
Result<QString> makePrivateFolder(const QString &prefix);

} // namespace kv::tools
