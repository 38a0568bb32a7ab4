// The KvActLink module: the link object, with the ACT! proxy named in the
// machine's registry.

#include "kvactlink.h"

#include <contract/linkplugin.h>
#include <registry/iniregistry.h>

namespace {

class KvActLinkModuleObject final : public kv::cmlinks::IOrvUnknown {
public:
    KvActLinkModuleObject()
        : m_link(kv::cmlinks::act::createActProxy(kv::registry::IniRegistry()), QStringLiteral(KV_VERSION_TEXT))
    {
    }
    void *QueryInterface(const QUuid &iid) override { return m_link.QueryInterface(iid); }

private:
    kv::cmlinks::act::TKvActLink m_link;
};

} // namespace

KV_LINK_MODULE("{B2F0F832-BC00-478B-BCC7-B314B5441F85}", KvActLinkModuleObject)
