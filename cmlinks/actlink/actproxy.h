#pragma once

// The ACT! proxy: the outside object through which KvActLink reaches ACT!.
// It is found by its ProgID "KvActBridge.OrvActProxy" in the registry
// (value "CLSID" of "\SOFTWARE\Classes\<ProgID>" names its class, whose module is
// registered like a link module) and answers the calls below. Collections
// come back as lists; a failed call is an error result.

#include <contract/orvunknown.h>

#include <core/result.h>

#include <QStringList>
#include <QUuid>

namespace kv::registry {
class Registry;
}

namespace kv::cmlinks::act {

inline QString actProxyProgId() { return QStringLiteral("KvActBridge.OrvActProxy"); }

class IOrvActProxy {
public:
    static QUuid iid() { return QUuid::fromString(u"{3E5D1B7A-2C4F-4E8B-9A61-7F0C2D3B4A55}"); }
    virtual ~IOrvActProxy() = default;

    virtual Result<bool> SetPadFile(const QString &path) = 0;
    virtual Result<bool> Login(const QString &user, const QString &password) = 0;
    virtual Result<bool> Logout() = 0;
    virtual Result<QStringList> GetFieldList() = 0;
    virtual Result<QStringList> GetSearchMethods() = 0;
    // Contact ids.
    virtual Result<QStringList> SearchContacts(const QString &fieldId, int methodIndex, const QString &value) = 0;
    virtual Result<QStringList> SearchEmail(const QString &address) = 0;
    virtual Result<QString> LoadContact(const QString &contactId, const QString &fieldId) = 0;
    virtual Result<bool> UpdateContact(const QString &contactId, const QString &fieldId, const QString &value) = 0;
    virtual Result<bool> FieldIsCompanyField(const QString &fieldId) = 0;
    // Company ids separated by ";".
    virtual Result<QString> GetLinkedCompanyList(const QString &contactId) = 0;
};

// Registers the proxy's ProgID for `classId` (as the proxy's installer does).
Result<void> registerActProxy(registry::Registry &registry, const QUuid &classId, const QString &modulePath);
// A new proxy object; the error names the ProgID when it is not registered.
Result<LinkRef> createActProxy(const registry::Registry &registry);

} // namespace kv::cmlinks::act
