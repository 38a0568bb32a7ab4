#pragma once

// GoldMine's XML API object, as KvGmxLink reaches it: one call takes a
// request document and returns the response document. The object comes from
// the module registered for its class id (an in-process module, like a link
// module); a failed call is an error result.

#include <contract/orvunknown.h>

#include <core/result.h>

#include <QString>
#include <QUuid>

namespace kv::registry {
class Registry;
}

namespace kv::cmlinks::gmx {

inline QUuid goldMineDataClassId() { return QUuid::fromString(u"{B92C7DC6-5072-4CC3-B8F3-45831508F3B5}"); }

class IGoldMineData {
public:
    static QUuid iid() { return QUuid::fromString(u"{878A7DF8-D95B-40A9-AC5B-ECF639635CB8}"); }
    virtual ~IGoldMineData() = default;
    virtual Result<QString> ExecuteCommand(const QString &request) = 0;
};

// A new API object, from the module the registry names for its class.
Result<LinkRef> createGoldMineData(const registry::Registry &registry);

} // namespace kv::cmlinks::gmx
