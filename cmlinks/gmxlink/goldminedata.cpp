/*
 * Creates the API object through the link module factory and checks that it supports IGoldMineData
 * before handing it out. Either failure comes back as NotConfigured, so callers handle one kind of
 * error.
 */
#include "goldminedata.h"

#include <contract/linkmodules.h>

namespace kv::cmlinks::gmx {

Result<LinkRef> createGoldMineData(const registry::Registry &registry)
{
    LinkObjectFactory factory(registry);
    auto object = factory.createObject(goldMineDataClassId());
    if (!object)
        return object.failure().reworded(QStringLiteral("GoldMine's XML API is not available: %1").arg(object.error()))
            .as(ErrorKind::NotConfigured);
    if (!queryInterface<IGoldMineData>(*object))
        return Error{QStringLiteral("The registered GoldMine XML API object does not support IGoldMineData."),
                     ErrorKind::NotConfigured};
    return object;
}

} // namespace kv::cmlinks::gmx
