#pragma once

#include "actproxy.h"

#include <contract/linkinterfaces.h>

#include <QStringList>

namespace kv::cmlinks::act {

inline QUuid kvActLinkClassId() { return QUuid::fromString(u"{B2F0F832-BC00-478B-BCC7-B314B5441F85}"); }
inline QUuid iKvActLinkIid() { return QUuid::fromString(u"{01145DDD-B63A-41CD-8F3D-1AE7C94D732C}"); }
inline QString kvActLinkName() { return QStringLiteral("KVACTLINK"); }

// The ACT! link: a thin adapter that forwards every contact operation to the
// ACT! proxy and turns its answers into the contract's lists and texts.
class TKvActLink final
    : public LinkObject<IOrvContactManager, IOrvContactEmailSearch, IOrvModuleInfo, IOrvModuleConfiguration> {
public:
    // The proxy, or why there is none (every call then fails with that text).
    explicit TKvActLink(Result<LinkRef> proxy, QString version = QString());

    void *QueryInterface(const QUuid &iid) override;

    Result<bool> Login(const QString &user, const QString &password) override;
    Result<bool> Logout() override;
    Result<QString> ErrorResultString() override { return m_errorMessage; }
    Result<StringsRef> GetFieldList() override;
    Result<StringsRef> GetSearchResultFields() override;
    Result<StringsRef> GetSearchableFields() override;
    Result<StringsRef> GetSearchMethods() override;
    Result<StringsRef> SearchContacts(int fieldIndex, int methodIndex, const QString &value) override;
    Result<QString> LoadContact(const QString &contactId, const QString &fieldId) override;
    Result<bool> UpdateContact(const QString &contactId, const QString &fieldId, const QString &value) override;
    Result<QString> KVConnect(LinkWord, LinkWord) override { return QString(); }
    Result<LinkRef> Get_ConversionList(LinkWord, LinkWord) override { return LinkRef(); }

    Result<StringsRef> SearchEmailAddress(const QString &address) override;

    Result<QString> Get_ModuleVersion() override;
    Result<QString> Get_ModuleName() override { return kvActLinkName(); }
    Result<QString> Get_ModuleUpdateUrl() override;
    Result<QString> Get_ModuleDescription() override { return QStringLiteral("Contact Manager Link for ACT! 2013+"); }

    Result<QString> Get_ModuleDataKey() override { return QStringLiteral("CMLINK.ADN"); }
    Result<bool> SetModuleConfiguration(const QString &config) override;

private:
    Result<IOrvActProxy *> proxy();
    QString setting(const QString &name) const;
    Result<void> buildSearchableFields();
    // Each found id, followed by its value of every searchable field.
    Result<StringsRef> expand(const Result<QStringList> &ids);

    Result<LinkRef> m_proxy;
    QString m_version;
    QString m_errorMessage;
    QStringList m_settings; // "Name=Value", sorted
    QStringList m_fieldList;
    QStringList m_searchableFields;
};

} // namespace kv::cmlinks::act
