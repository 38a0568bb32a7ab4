#pragma once

#include "gmxrequest.h"
#include "gmxsessions.h"

#include <contract/linkinterfaces.h>
#include <core/formatsettings.h>

#include <QDateTime>
#include <QMap>

#include <functional>

namespace kv::registry {
class Registry;
}

namespace kv::cmlinks::gmx {

inline QUuid kvGmxLinkClassId() { return QUuid::fromString(u"{5EF834C2-253E-4614-870E-218C4EAB3020}"); }
inline QUuid iKvGmxLinkObjIid() { return QUuid::fromString(u"{7F0D285F-6EED-49DB-87CF-2DA497E83159}"); }
inline QString kvGmxLinkName() { return QStringLiteral("KvGmxLink"); }

// What the link object needs from its process.
struct GmxEnvironment {
    const registry::Registry *registry = nullptr; // where the API object is registered
    GmxSessionList *sessions = nullptr;           // the process's sessions
    std::function<QDateTime()> now;               // the clock for activities
    std::function<void(const QString &)> trace;   // never given a password or a login request
    QString version;
    FormatSettings format = FormatSettings::system(); // dates shown to and read from callers
};

class TKvGmxLinkObj;

// How one run of the query pattern goes.
struct GmxFetchOptions {
    bool plainSql = false;          // the field-definition query goes without CDATA and declaration
    bool checkClose = false;
    bool raiseQueryRefusal = false; // a refused query fails the call instead of giving false
};

// The session-indexed twins: each makes the session current and runs the
// method of the same name. Only sessions this object logged in are reachable.
class TKvGmxLinkSessions final
    : public LinkObject<IOrvContactManagerSessions, IOrvContactEmailSearchSessions, IOrvContactActivitySessions,
                        IOrvContactManagerDatabaseSessions, IOrvSecondaryContactsSessions> {
public:
    explicit TKvGmxLinkSessions(TKvGmxLinkObj &link) : m_link(link) {}

    Result<int> Login(const QString &user, const QString &password) override;
    Result<bool> Logout(int sessionIndex) override;
    Result<QString> ErrorResultString(int sessionIndex) override;
    Result<StringsRef> GetFieldList(int sessionIndex) override;
    Result<StringsRef> GetSearchResultFields(int sessionIndex) override;
    Result<StringsRef> GetSearchableFields(int sessionIndex) override;
    Result<StringsRef> GetSearchMethods(int sessionIndex) override;
    Result<StringsRef> SearchContacts(int sessionIndex, int fieldIndex, int methodIndex, const QString &value) override;
    Result<QString> LoadContact(int sessionIndex, const QString &contactId, const QString &fieldId) override;
    Result<bool> UpdateContact(int sessionIndex, const QString &contactId, const QString &fieldId,
                               const QString &value) override;
    Result<QString> KVConnect(int sessionIndex, LinkWord first, LinkWord second) override;
    Result<StringsRef> SearchEmailAddress(int sessionIndex, const QString &address) override;
    Result<QString> PutActivity(int sessionIndex, const QString &contactId, const QString &activityId, bool isFinished,
                                const QString &activityNotepad, const QString &company, const QString &reference,
                                const QString &description) override;
    Result<StringsRef> GetDatabaseList(int sessionIndex) override;
    Result<bool> SelectDatabase(int sessionIndex, const QString &path) override;
    Result<bool> SelectDatabaseByIndex(int sessionIndex, int index) override;
    Result<StringsRef> GetSecondaryContacts(int sessionIndex, const QString &contactId) override;

private:
    Result<void> select(int sessionIndex);
    TKvGmxLinkObj &m_link;
};

// The GoldMine link through GoldMine's XML API: every operation is a short
// conversation of request and response documents with the API object.
class TKvGmxLinkObj final
    : public LinkObject<IOrvContactManager, IOrvContactEmailSearch, IOrvModuleInfo, IOrvModuleConfiguration,
                        IOrvContactManagerDatabase, IOrvSecondaryContacts, IOrvContactActivity> {
public:
    explicit TKvGmxLinkObj(GmxEnvironment environment);
    ~TKvGmxLinkObj() override;

    void *QueryInterface(const QUuid &iid) override;

    // IOrvModuleConfiguration
    Result<QString> Get_ModuleDataKey() override { return QStringLiteral("CMLINK.GM"); }
    Result<bool> SetModuleConfiguration(const QString &config) override;
    // IOrvModuleInfo
    Result<QString> Get_ModuleVersion() override { return m_env.version; }
    Result<QString> Get_ModuleName() override { return QStringLiteral("KVGMXLINK"); }
    Result<QString> Get_ModuleUpdateUrl() override;
    Result<QString> Get_ModuleDescription() override
    {
        return QStringLiteral("Contact Manager Link for GoldMine (XML)");
    }
    // IOrvContactManager
    Result<bool> Login(const QString &user, const QString &password) override;
    Result<bool> Logout() override;
    Result<QString> ErrorResultString() override { return m_errorText; }
    Result<StringsRef> GetFieldList() override;
    Result<StringsRef> GetSearchResultFields() override;
    Result<StringsRef> GetSearchableFields() override;
    Result<StringsRef> GetSearchMethods() override;
    Result<StringsRef> SearchContacts(int fieldIndex, int methodIndex, const QString &value) override;
    Result<QString> LoadContact(const QString &contactId, const QString &fieldId) override;
    Result<bool> UpdateContact(const QString &contactId, const QString &fieldId, const QString &value) override;
    Result<QString> KVConnect(LinkWord, LinkWord) override { return QString(); }
    Result<LinkRef> Get_ConversionList(LinkWord, LinkWord) override { return LinkRef(); }
    // IOrvContactEmailSearch
    Result<StringsRef> SearchEmailAddress(const QString &address) override;
    // IOrvContactManagerDatabase
    Result<StringsRef> GetDatabaseList() override;
    Result<bool> SelectDatabase(const QString &path) override;
    Result<bool> SelectDatabaseByIndex(int index) override;
    // IOrvSecondaryContacts
    Result<StringsRef> GetSecondaryContacts(const QString &contactId) override;
    // IOrvContactActivity
    Result<QString> PutActivity(const QString &activityId, const QString &contactId, bool isFinished,
                                const QString &activityNotepad, const QString &company, const QString &reference,
                                const QString &description) override;

    int currentSessionIndex() const { return m_current; }

private:
    friend class TKvGmxLinkSessions;

    using RowHandler = std::function<Result<void>(const GmxRow &)>;

    Result<TCMSessionObj *> currentSession();
    Result<GmxResponse> send(const GmxRequest &request);
    bool checkStatus(const GmxResponse &response);
    // The query pattern: false (error text set) when the query or the fetch was refused.
    Result<bool> query(const QString &sql, int recordCount, const RowHandler &row, GmxFetchOptions options = {});
    // One step of the record pattern: raises "(<step>) GoldMine Error: ..." when refused.
    Result<GmxResponse> recordStep(const GmxRequest &request, const QString &raisedAs);
    Result<QString> openTable(const QString &table);
    Result<void> replaceField(const QString &area, const QString &field, const QString &value, const QString &raisedAs);
    Result<void> unlockAndClose(const QString &area);
    Result<bool> loginDatabase(const QString &user, const QString &password, int sessionIndex,
                               const QString &database);
    Result<bool> logoutSession(bool forDatabaseChange);
    Result<void> buildFieldList();
    Result<QString> primaryContactEmail(const QString &contactId);
    Result<QString> secondContactEmail(const QString &contactId, const QString &recId);
    QString fieldType(const QString &fieldId) const;
    QString activityTime(const QDateTime &now) const;
    std::optional<int> sessionIdOf(const TCMSessionObj *session) const;
    void trace(const QString &text) const;

    GmxEnvironment m_env;
    LinkRef m_api;
    QString m_activityTime;
    QString m_sysDir, m_goldDir, m_database, m_sqlUser, m_sqlPassword, m_noteUser;
    int m_current = -1; // no session of its own yet
    QString m_errorText, m_lastStatusText;
    int m_lastStatusCode = 0;
    QMap<QString, QString> m_fieldList; // keys upper-cased for look-up
    QStringList m_fieldLines;
    QStringList m_databaseNames, m_databasePaths;
    bool m_loggedIn = false;
    TKvGmxLinkSessions m_sessionTwins;
};

} // namespace kv::cmlinks::gmx
