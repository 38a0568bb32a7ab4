#pragma once

#include "tablecolumns.h"

#include <contract/linkinterfaces.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
}

namespace kv::cmlinks {

// The built-in contact manager (link module name KvStandAloneLink, settings
// group "CMLINK.SA"): the table Contacts of the help desk's own database
// behind the link interfaces. It is created directly by the link client, not
// through the registry, and works on the program's own connection.
//
// Every table and column name that reaches SQL comes from the live
// database's column list (TableColumns); values are always bound.
// Refusals (an unknown field, a missing contact, a value the column cannot
// take) are false results with the reason in ErrorResultString.
class TOrvStandAloneCMLink final
    : public LinkObject<IOrvContactEditing, IOrvEditedContact, IOrvModuleInfo, IOrvModuleConfiguration,
                        IOrvContactManager, IOrvContactEmailSearch, IOrvContactCounters, IOrvContactFields> {
public:
    // Opens the contact edit dialog for a new contact (no id) or for `contactId`;
    // returns the saved contact's CONTACTS_ID, or an empty optional when the
    // user cancelled. The client installs it; without one, editing fails.
    using ContactEditor = std::function<Result<std::optional<qint64>>(std::optional<qint64> contactId)>;

    static QString linkName() { return QStringLiteral("KvStandAloneLink"); }
    static QString dataKey() { return QStringLiteral("CMLINK.SA"); }
    // Searches return at most this many contacts.
    static constexpr int searchLimit = 100;

    explicit TOrvStandAloneCMLink(std::shared_ptr<db::Connection> connection);
    ~TOrvStandAloneCMLink() override;

    void setContactEditor(ContactEditor editor) { m_editor = std::move(editor); }

    // IOrvContactEditing / IOrvEditedContact
    Result<bool> NewContact() override;
    Result<bool> EditContact(const QString &contactId) override;
    Result<QString> GetLastContactId() override;

    // IOrvModuleInfo
    Result<QString> Get_ModuleVersion() override;
    Result<QString> Get_ModuleName() override;
    Result<QString> Get_ModuleUpdateUrl() override;
    Result<QString> Get_ModuleDescription() override;

    // IOrvModuleConfiguration
    Result<QString> Get_ModuleDataKey() override;
    Result<bool> SetModuleConfiguration(const QString &config) override;

    // IOrvContactManager
    Result<bool> Login(const QString &user, const QString &password) override;
    Result<bool> Logout() override;
    Result<QString> ErrorResultString() override;
    Result<StringsRef> GetFieldList() override;
    Result<StringsRef> GetSearchResultFields() override;
    Result<StringsRef> GetSearchableFields() override;
    Result<StringsRef> GetSearchMethods() override;
    Result<StringsRef> SearchContacts(int fieldIndex, int methodIndex, const QString &value) override;
    Result<QString> LoadContact(const QString &contactId, const QString &fieldId) override;
    Result<bool> UpdateContact(const QString &contactId, const QString &fieldId, const QString &value) override;
    Result<QString> KVConnect(LinkWord first, LinkWord second) override;
    Result<LinkRef> Get_ConversionList(LinkWord first, LinkWord second) override;

    // IOrvContactEmailSearch
    Result<StringsRef> SearchEmailAddress(const QString &address) override;

    // IOrvContactFields: one SELECT of the named columns per table.
    Result<QStringList> LoadContactFields(const QString &contactId, const QStringList &fieldIds) override;

    // IOrvContactCounters: one UPDATE col = col + delta, so concurrent
    // charges add up (the row stays locked until the caller's transaction ends).
    Result<QString> AddToContactField(const QString &contactId, const QString &fieldId, int delta) override;

    // The mapping values in mapped-field order and searchable-field order.
    const QStringList &mappedFields() const { return m_mapped; }
    const QStringList &searchableFields() const { return m_searchable; }

private:
    struct FieldRef {
        QString table;     // database spelling
        TableColumn column;
    };
    // "Table.Field" or "Field" (table Contacts), checked against the live columns.
    Result<FieldRef> resolve(const QString &fieldId);
    Result<FieldRef> contactIdColumn();
    Result<QString> descriptionLine(const QString &fieldId);
    Result<bool> refuse(const QString &reason);
    struct SearchPlan {
        FieldRef id;
        QList<FieldRef> fields;
        QStringList sql; // per searchable field: the whole statement with :Value
    };
    // The searchable fields checked once per configuration.
    Result<const SearchPlan *> searchPlan();

    std::shared_ptr<db::Connection> m_connection;
    TableColumns m_columns;
    ContactEditor m_editor;
    QStringList m_mapped;
    QStringList m_searchable;
    int m_contactIdPosition = -1;
    int m_emailPosition = 0;
    qint64 m_lastContactId = -1;
    QString m_updateUrl;
    QString m_lastError;
    std::optional<SearchPlan> m_searchPlan;
};

} // namespace kv::cmlinks
