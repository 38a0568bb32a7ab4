#pragma once

// The built-in kinds of link (LINKLAUNCH rows), found by their fixed
// LINKTOKEN numbers rather than by key.

#include <schema/builtins.h>

#include <framework/orvdmframework.h>

#include <QString>

#include <memory>

namespace kv::data {
class ILINKLAUNCH;
}

namespace kv::tables {

using kv::schema::BuiltInLinkKind;
using kv::schema::builtInLinkKinds;
using kv::schema::LinkToken;

// The first LINKLAUNCH row with that token, read through the LINKLAUNCH
// module; empty when the database has none.
std::shared_ptr<kv::data::ILINKLAUNCH> findLinkKind(kv::data::IOrvRootDM &linkLaunchModule, LinkToken token);

} // namespace kv::tables
