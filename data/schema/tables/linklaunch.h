#pragma once

// The built-in kinds of link (LINKLAUNCH rows), found by their fixed
// LINKTOKEN numbers rather than by key.

#include <framework/uIOrvDMFramework.h>

#include <QString>

#include <memory>
#include <span>

namespace kv::data {
class ILINKLAUNCH;
}

namespace kv::tables {

enum class LinkToken : int {
    ReceivedEmail = 2,
    ReceivedEmailWithAttachments = 3,
    PostOfficeEmail = 4,
    PostOfficeEmailWithAttachments = 5,
    MapiEmail = 6,
    MapiEmailWithAttachments = 7,
};

struct BuiltInLinkKind {
    LinkToken token;
    const char *description;
};

// The built-in kinds a new database holds, in token order.
std::span<const BuiltInLinkKind> builtInLinkKinds();

// The selection text of the rows of one token: "LINKTOKEN = <n>".
QString linkTokenWhere(LinkToken token);

// The first LINKLAUNCH row with that token, read through the LINKLAUNCH
// module; empty when the database has none.
std::shared_ptr<kv::data::ILINKLAUNCH> findLinkKind(kv::data::IOrvRootDM &linkLaunchModule, LinkToken token);

} // namespace kv::tables
