#include "linklaunch.h"

#include <tables/kelvarodm.h>

namespace kv::tables {

QString linkTokenWhere(LinkToken token)
{
    return QStringLiteral("LINKTOKEN = %1").arg(int(token));
}

std::shared_ptr<kv::data::ILINKLAUNCH> findLinkKind(kv::data::IOrvRootDM &linkLaunchModule, LinkToken token)
{
    const auto rows = linkLaunchModule.Select(linkTokenWhere(token), QString(), 0, false, QStringLiteral("*"));
    if (rows.empty())
        return nullptr;
    return kv::data::Supports<kv::data::ILINKLAUNCH>(rows.front());
}

} // namespace kv::tables
