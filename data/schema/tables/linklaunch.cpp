/*
 * Selects the rows bearing a link token through the given module and returns the front one as
 * ILINKLAUNCH, or null when none matches.
 */
#include "linklaunch.h"

#include <tables/kelvarodm.h>

namespace kv::tables {

std::shared_ptr<kv::data::ILINKLAUNCH> findLinkKind(kv::data::IOrvRootDM &linkLaunchModule, LinkToken token)
{
    const auto rows = linkLaunchModule.SelectWithParams(QStringLiteral("LINKTOKEN = :token"),
                                                        {{QStringLiteral(":token"), int(token)}});
    if (rows.empty())
        return nullptr;
    return kv::data::Supports<kv::data::ILINKLAUNCH>(rows.front());
}

} // namespace kv::tables
