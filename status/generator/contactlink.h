#pragma once

#include "contactfilter.h"

#include <core/result.h>

#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::registry {
class Registry;
}

namespace kv::status {

// The contact manager as the generator reads it: the link client (TCMLinks)
// over the settings store of the database, created, configured and logged in
// as the settings' contact-manager user. A refused login is an error of kind
// Refused; the reader keeps the link alive as long as it exists.
Result<ContactFieldReader> openLinkClientContacts(std::shared_ptr<db::Connection> connection,
                                                  const registry::Registry *registry, const QString &serverPath,
                                                  const QString &user, const QString &password);

} // namespace kv::status
