#pragma once

#include "contract.h"
#include "contacttransaction.h"

#include <contract/linkinterfaces.h>

#include <core/exception.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {
class IKelvaroSettings;
}
namespace kv::registry {
class Registry;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::launch {
class Launcher;
}

namespace kv::cmlinks {

class LinkObjectFactory;

// A broken precondition of the link client (a programming error); the text
// names the condition.
class ELinkAssertion : public Exception {
public:
    using Exception::Exception;
};

// The logged-in operator as the link configuration needs it.
struct CMUser {
    QString operId;      // USERS.OPERID
    QString cmUserId;    // USERS.OP_CM_USERID
};

// What TCMLinks works with; all pointers are borrowed and must outlive it.
struct CMLinksServices {
    IKelvaroSettings *settings = nullptr;           // required
    const registry::Registry *registry = nullptr;   // the Modules key; needed for outside links
    LinkObjectFactory *factory = nullptr;           // registered link modules; required for outside links
    std::function<LinkRef()> createStandAlone;      // the built-in contact manager
    prompt::Prompter *prompter = nullptr;           // warnings; none: not shown
    launch::Launcher *launcher = nullptr;           // starts the configuration utility
    std::function<void()> terminate;                // asks the program to end
    ContractFactory *contracts = nullptr;           // none: the contract classes over the link's fields
    std::function<QDateTime()> clock;               // for the contracts; none: the current time
    QString connectionString;                       // CMDB_Path of the built-in manager
    std::function<std::optional<CMUser>()> currentUser; // the logged-in operator, if any
};

// The program's single door to its contact-manager link: chooses the link
// module from the configured code, creates, configures and logs into it,
// reads and writes mapped contact fields (for the contact or its linked
// company record), buffers a contact's fields while an inquiry is open
// (contact transactions) and builds a contact's support contract.
//
// Failures are raised: EFatalConfigurationError for a configuration that
// cannot work, EContactManagerException for a failed link call, kv::Exception
// for the other texts, ELinkAssertion for broken preconditions. Single
// threaded: use it on the thread that made it.
class TCMLinks {
public:
    // Creation: reads the code and the link's registration. A code that is
    // missing or unknown shows the configuration warning, starts the
    // configuration utility's link wizard and asks the program to end (the
    // object is then terminating); registry faults are raised.
    explicit TCMLinks(CMLinksServices services);
    ~TCMLinks();

    TCMLinks(const TCMLinks &) = delete;
    TCMLinks &operator=(const TCMLinks &) = delete;

    // The link module name of a contact-manager code (exact comparison);
    // empty for an unknown code. For GMC, `gmxValue` is the registry value
    // KvGmxLink under the modules key.
    static QString linkNameForCode(const QString &code, const QString &gmxValue);
    static TContractKind ContractTypeStringToEnumeration(const QString &text);

    QString CMLinkName() const { return m_linkName; }
    QUuid linkClassId() const { return m_classId; }
    bool terminating() const { return m_terminating; }

    void Initialize();
    void Login(const QString &user, const QString &password);
    LinkRef CMLink() const { return m_link; }

    QString GetSetting(const QString &name);
    QString GetSettingDef(const QString &name, const QString &defaultValue);
    QString GetContactMapping(const QString &mapName) { return GetSetting(mapName); }
    bool RequireAltContacts();
    bool UseAltContacts();

    QString GetMappedField(const QString &contactId, const QString &altContactId, const QString &fieldName);
    // GetMappedField of each name, in that order; a link that reads several
    // fields of a contact at once (IOrvContactFields) is asked once for all
    // the contact's own fields.
    QStringList GetMappedFields(const QString &contactId, const QString &altContactId, const QStringList &fieldNames);
    // GetMappedFields that also keeps each value in the contact's open
    // transaction (if any), so a later GetContactField of it reads nothing.
    QStringList ReadContactFields(const QString &contactId, const QString &altContactId, const QStringList &fieldNames);
    QString GetContactField(const QString &contactId, const QString &altContactId, const QString &fieldName);
    void PutContactField(const QString &contactId, const QString &altContactId, const QString &fieldName,
                         const QString &value);

    void StartContactTransaction(const QString &contactId, const QString &altContactId);
    void CommitContactTransaction(const QString &contactId);
    void AbortContactTransaction(const QString &contactId);
    // The open transaction of a contact (case ignored), or nullptr.
    TContactTransaction *findTransaction(const QString &contactId) const;

    void IgnoreContact(const QString &contactId) { m_ignoredContactId = contactId; }
    bool StableContactId(const QString &contactId) const { return contactId != m_ignoredContactId; }

    ContractRef GetContract(const QString &contactId, const QString &altContactId, bool showWarnings);

    TContractKind contractType() const { return m_contractType; }
    TContractKind defaultContractType() const { return m_defaultContractType; }
    QString moduleDataKey() const { return m_dataKey; }

    // The text every configuration hint ends with.
    static QString configurationHint();

private:
    void create();
    void startConfigurationWizard();
    IOrvContactManager *contactManager(const char *assertionText) const;
    IOrvModuleConfiguration *moduleConfiguration() const;
    bool isAlternateMapping(const QString &fieldName);
    bool hasFieldRecord(IOrvContactMultiLevel *multi, const QString &contactId, const QString &mapping);
    void warn(const QString &text);
    QString contractSetting(const QString &name);

    CMLinksServices m_services;
    std::unique_ptr<TrackedContractFactory> m_trackedContracts;
    QString m_linkName;
    QUuid m_classId;
    bool m_terminating = false;
    LinkRef m_link;
    QString m_dataKey;
    TContractKind m_contractType = TContractKind::None;
    TContractKind m_defaultContractType = TContractKind::None;
    std::vector<std::unique_ptr<TContactTransaction>> m_transactions;
    QString m_ignoredContactId;
};

} // namespace kv::cmlinks
