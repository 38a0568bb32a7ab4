#pragma once

// The contact-manager link contract: every program that needs contacts holds
// one link object and talks to it only through these interfaces.
//
// Call convention (the same for in-process modules and for a host that
// serves a link from another process):
// - Every operation returns kv::Result. An error result is a failed call: the
//   link could not do the work (the contact manager is missing, a request
//   failed midway); its message is the text the caller raises. A link never
//   lets an exception out of an operation.
// - An expected refusal (wrong password, unusable settings, a field that
//   cannot be written) is a successful call with the value false; the reason
//   is then in ErrorResultString.
// - A list result may be a null reference ("no list", for example when the
//   list could not be built); callers check for it before reading.
// - Calls other than the module information, Get_ModuleDataKey and
//   SetModuleConfiguration need a logged-in link.
//
// List formats:
//   field list, searchable fields, search result fields: "FieldId=Type,Length,Label"
//   search methods: one caption per line; the index is the MethodIndex
//   search results: flat, per contact its id then one value per search result field
//   database list: "Name=Path"; secondary contacts: 7 values per person
//   linked company records: flat, per record its id then one value per alternate result field
//   configuration text: "Name=Value" lines separated by CR LF

#include "istrings.h"
#include "orvunknown.h"

#include <core/result.h>

#include <QString>
#include <QUuid>

namespace kv::cmlinks {

// Type-library identities, kept for programs that name them.
inline QUuid orvCmLinkLibraryId() { return QUuid::fromString(u"{CD4E6063-B101-472E-9978-FA8990FC9519}"); }
inline QUuid orvModInfoLibraryId() { return QUuid::fromString(u"{A4EA8470-21D8-4651-A16B-6D8595DD0D78}"); }

// The two reserved arguments of KVConnect and ConversionList: one machine word each.
using LinkWord = qintptr;

class IOrvContactManager {
public:
    static QUuid iid() { return QUuid::fromString(u"{CB7585B7-AA80-4007-AFAB-2D1714A8EBD6}"); }
    virtual ~IOrvContactManager() = default;

    // Opens the contact manager as that user (and, for a link with several
    // databases, its configured default database). false: refused.
    virtual Result<bool> Login(const QString &user, const QString &password) = 0;
    virtual Result<bool> Logout() = 0;
    // The text of the last refusal or failure.
    virtual Result<QString> ErrorResultString() = 0;
    virtual Result<StringsRef> GetFieldList() = 0;
    virtual Result<StringsRef> GetSearchResultFields() = 0;
    virtual Result<StringsRef> GetSearchableFields() = 0;
    virtual Result<StringsRef> GetSearchMethods() = 0;
    // Contacts whose searchable field `fieldIndex` matches `value` by method
    // `methodIndex`; a search that finds nothing is an empty list.
    virtual Result<StringsRef> SearchContacts(int fieldIndex, int methodIndex, const QString &value) = 0;
    // '' when the contact or the field has no value.
    virtual Result<QString> LoadContact(const QString &contactId, const QString &fieldId) = 0;
    // false (reason in ErrorResultString) when the write is refused.
    virtual Result<bool> UpdateContact(const QString &contactId, const QString &fieldId, const QString &value) = 0;
    // Reserved: an empty text whatever the arguments.
    virtual Result<QString> KVConnect(LinkWord first, LinkWord second) = 0;
    // Reserved: a null reference whatever the arguments.
    virtual Result<LinkRef> Get_ConversionList(LinkWord first, LinkWord second) = 0;
};

class IOrvContactEmailSearch {
public:
    static QUuid iid() { return QUuid::fromString(u"{B598FA80-194D-4BC2-8E02-7BD806F6D6E3}"); }
    virtual ~IOrvContactEmailSearch() = default;
    virtual Result<StringsRef> SearchEmailAddress(const QString &address) = 0;
};

class IOrvModuleInfo {
public:
    static QUuid iid() { return QUuid::fromString(u"{B328FC56-9CF2-43CB-9CE2-59F67CEC046D}"); }
    virtual ~IOrvModuleInfo() = default;
    virtual Result<QString> Get_ModuleVersion() = 0;
    virtual Result<QString> Get_ModuleName() = 0;
    virtual Result<QString> Get_ModuleUpdateUrl() = 0;
    virtual Result<QString> Get_ModuleDescription() = 0;
};

class IOrvModuleConfiguration {
public:
    static QUuid iid() { return QUuid::fromString(u"{ABC4B70B-19D5-4CB9-AC47-C925777A8749}"); }
    virtual ~IOrvModuleConfiguration() = default;
    // The settings group that holds the link's settings ("CMLINK.SA", ...).
    virtual Result<QString> Get_ModuleDataKey() = 0;
    // The group's "Name=Value" lines; false (reason in ErrorResultString)
    // when the settings cannot be used.
    virtual Result<bool> SetModuleConfiguration(const QString &config) = 0;
};

// Optional: a link that serves several contact databases.
class IOrvContactManagerDatabase {
public:
    static QUuid iid() { return QUuid::fromString(u"{CD201F45-50BC-4AF3-81D8-F4447F03EB1D}"); }
    virtual ~IOrvContactManagerDatabase() = default;
    virtual Result<StringsRef> GetDatabaseList() = 0;
    virtual Result<bool> SelectDatabase(const QString &path) = 0;
    virtual Result<bool> SelectDatabaseByIndex(int index) = 0;
};

// Optional.
class IOrvSecondaryContacts {
public:
    static QUuid iid() { return QUuid::fromString(u"{6F1E6DA7-BC36-4D68-B528-9C1C79EE1C14}"); }
    virtual ~IOrvSecondaryContacts() = default;
    virtual Result<StringsRef> GetSecondaryContacts(const QString &contactId) = 0;
};

// Optional.
class IOrvContactActivity {
public:
    static QUuid iid() { return QUuid::fromString(u"{A38171B0-2C04-4B29-8377-EB135C90BF55}"); }
    virtual ~IOrvContactActivity() = default;
    // isFinished false: creates a pending activity (empty activityId) and
    // returns its id, or updates the pending one and returns ''. true: files a
    // completed record, removes the pending one and returns ''.
    virtual Result<QString> PutActivity(const QString &activityId, const QString &contactId, bool isFinished,
                                        const QString &activityNotepad, const QString &company,
                                        const QString &reference, const QString &description) = 0;
};

// Optional: a count kept in a contact field changed by a difference in one
// step of the contact manager, so that two workstations that charge the same
// contact at once both count (a contract's used incidents or minutes).
class IOrvContactCounters {
public:
    static QUuid iid() { return QUuid::fromString(u"{D0FC739F-230F-435B-9F40-A780AFD609C4}"); }
    virtual ~IOrvContactCounters() = default;
    // field := field + delta, an empty field counting as 0; the new value.
    // An error when the field holds no whole numbers or the contact is missing.
    virtual Result<QString> AddToContactField(const QString &contactId, const QString &fieldId, int delta) = 0;
};

// Optional: several fields of one contact in one read, where the manager
// can give them so (the built-in manager: one SELECT per table instead of one
// per field). Callers fall back to LoadContact per field without it.
class IOrvContactFields {
public:
    static QUuid iid() { return QUuid::fromString(u"{6FA3543D-5472-402D-B172-5843F31747E8}"); }
    virtual ~IOrvContactFields() = default;
    // The values of `fieldIds`, in that order, as LoadContact gives each
    // ('' for a field without a value, for every field of a missing contact).
    virtual Result<QStringList> LoadContactFields(const QString &contactId, const QStringList &fieldIds) = 0;
};

// Optional.
class IOrvContactFieldPrompt {
public:
    static QUuid iid() { return QUuid::fromString(u"{D2226997-65B5-4937-B19F-ACC3485F944B}"); }
    virtual ~IOrvContactFieldPrompt() = default;
    virtual Result<QString> GetFieldPrompt(const QString &fieldId) = 0;
};

// Optional: a second contact level (company records linked to people).
class IOrvAlternateContacts {
public:
    static QUuid iid() { return QUuid::fromString(u"{D161813B-BD75-42D1-B381-1174BDA3F83D}"); }
    virtual ~IOrvAlternateContacts() = default;
    // True when the field belongs to the linked company record (false for '').
    virtual Result<bool> IsAlternateMapping(const QString &fieldName) = 0;
    virtual Result<StringsRef> GetAltResultFields() = 0;
    virtual Result<StringsRef> GetLinkedAltList(const QString &value) = 0;
};

// Optional: whether the record that holds a field can be reached from a contact.
class IOrvContactMultiLevel {
public:
    static QUuid iid() { return QUuid::fromString(u"{1C297068-49CB-415C-90A2-35337329F39F}"); }
    virtual ~IOrvContactMultiLevel() = default;
    virtual Result<bool> CheckContactField(const QString &contactId, const QString &fieldId) = 0;
};

// Session-indexed twins: each call makes session `sessionIndex` the object's
// current one and then does what the method of the same name does.
class IOrvContactManagerSessions {
public:
    static QUuid iid() { return QUuid::fromString(u"{EDDCED0B-02B7-4B51-824E-77CC34FC212D}"); }
    virtual ~IOrvContactManagerSessions() = default;
    // The new session's index, or -1 when refused.
    virtual Result<int> Login(const QString &user, const QString &password) = 0;
    virtual Result<bool> Logout(int sessionIndex) = 0;
    virtual Result<QString> ErrorResultString(int sessionIndex) = 0;
    virtual Result<StringsRef> GetFieldList(int sessionIndex) = 0;
    virtual Result<StringsRef> GetSearchResultFields(int sessionIndex) = 0;
    virtual Result<StringsRef> GetSearchableFields(int sessionIndex) = 0;
    virtual Result<StringsRef> GetSearchMethods(int sessionIndex) = 0;
    virtual Result<StringsRef> SearchContacts(int sessionIndex, int fieldIndex, int methodIndex, const QString &value) = 0;
    virtual Result<QString> LoadContact(int sessionIndex, const QString &contactId, const QString &fieldId) = 0;
    virtual Result<bool> UpdateContact(int sessionIndex, const QString &contactId, const QString &fieldId,
                                       const QString &value) = 0;
    virtual Result<QString> KVConnect(int sessionIndex, LinkWord first, LinkWord second) = 0;
};

class IOrvContactEmailSearchSessions {
public:
    static QUuid iid() { return QUuid::fromString(u"{0A822EB6-9624-4FBA-9F48-2DBCD6524E51}"); }
    virtual ~IOrvContactEmailSearchSessions() = default;
    virtual Result<StringsRef> SearchEmailAddress(int sessionIndex, const QString &address) = 0;
};

class IOrvContactActivitySessions {
public:
    static QUuid iid() { return QUuid::fromString(u"{DBE88A81-1D94-493C-B2AB-0A3FEA1991FB}"); }
    virtual ~IOrvContactActivitySessions() = default;
    // The contact id comes before the activity id here.
    virtual Result<QString> PutActivity(int sessionIndex, const QString &contactId, const QString &activityId,
                                        bool isFinished, const QString &activityNotepad, const QString &company,
                                        const QString &reference, const QString &description) = 0;
};

class IOrvContactManagerDatabaseSessions {
public:
    static QUuid iid() { return QUuid::fromString(u"{38DEB6D3-A3F0-4FE5-9266-8F81FA319079}"); }
    virtual ~IOrvContactManagerDatabaseSessions() = default;
    virtual Result<StringsRef> GetDatabaseList(int sessionIndex) = 0;
    virtual Result<bool> SelectDatabase(int sessionIndex, const QString &path) = 0;
    virtual Result<bool> SelectDatabaseByIndex(int sessionIndex, int index) = 0;
};

class IOrvSecondaryContactsSessions {
public:
    static QUuid iid() { return QUuid::fromString(u"{0928104B-C769-41FB-8FF3-5026D3E21C97}"); }
    virtual ~IOrvSecondaryContactsSessions() = default;
    virtual Result<StringsRef> GetSecondaryContacts(int sessionIndex, const QString &contactId) = 0;
};

// Offered only by the built-in contact manager: contacts are created and
// edited in the contact edit dialog.
class IOrvContactEditing {
public:
    static QUuid iid() { return QUuid::fromString(u"{6C5E6F92-96F4-4467-B497-0BF30C778DE0}"); }
    virtual ~IOrvContactEditing() = default;
    virtual Result<bool> NewContact() = 0;
    virtual Result<bool> EditContact(const QString &contactId) = 0;
};

class IOrvEditedContact {
public:
    static QUuid iid() { return QUuid::fromString(u"{F98A724B-3DBD-418C-A2A8-F1B54BC0F37D}"); }
    virtual ~IOrvEditedContact() = default;
    // The contact last created or edited, as decimal text ("-1" before any).
    virtual Result<QString> GetLastContactId() = 0;
};

} // namespace kv::cmlinks
