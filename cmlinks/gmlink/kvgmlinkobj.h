#pragma once

#include "gmaccess.h"

#include <contract/linkinterfaces.h>
#include <core/formatsettings.h>

#include <QDateTime>
#include <QList>

#include <functional>

namespace kv::cmlinks::gm {

inline QUuid kvGmLinkClassId() { return QUuid::fromString(u"{050563D1-6177-4246-B933-2217DDD909CE}"); }
inline QUuid iKvGmLinkObjIid() { return QUuid::fromString(u"{CF94930B-F93B-4B10-84DB-28CDF5419149}"); }
inline QString kvGmLinkName() { return QStringLiteral("KvGmLink"); }

// What one caller configured: kept with its session, so callers with other
// settings (folders, SQL login, note user, activity time) never mix.
struct GmSettings {
    QString sysDir;
    QString goldDir;
    QString database;
    bool sqlMode = false;
    QString sqlUser;
    QString sqlPassword;
    QString noteUser;
    QString activityTime; // empty: the time of the entry
};

struct TSessionObj {
    QString user;     // upper-cased; empty until the caller logs in
    QString password; // upper-cased
    QString database;
    bool inUse = false;
    int nextFree = -1;
    GmSettings settings;
};

// What the server process holds for all its callers: GoldMine's one login of
// the process, which follows the session being served, the sessions, the
// cached table of LoadContact and the field list.
class GmProcess {
public:
    explicit GmProcess(QString libraryFolder) : m_libraryFolder(std::move(libraryFolder)) {}
    ~GmProcess();

    int takeSession();
    void releaseSession(int index);
    // "n session(s), a active"; "0 Sessions" before the first change.
    QString sessionLabel() const;
    void closeCachedTable();

    GmClientLibrary library;
    QString m_libraryFolder;
    bool loggedIn = false;
    int loginCount = 0;
    GmHandle cachedTable = 0;
    QString cachedTableName;
    QList<TSessionObj> sessions;
    int freeHead = -1;
    int freeCount = 0;
    int current = -1;
    QStringList fieldList;
    std::function<void()> sessionsChanged;
};

// The GoldMine link through GoldMine's client library.
class TKvGmLinkObj final
    : public LinkObject<IOrvContactManager, IOrvContactEmailSearch, IOrvModuleInfo, IOrvModuleConfiguration,
                        IOrvContactManagerDatabase, IOrvSecondaryContacts, IOrvContactActivity> {
public:
    TKvGmLinkObj(GmProcess &process, QString version, std::function<QDateTime()> now = {},
                 FormatSettings format = FormatSettings::system());
    ~TKvGmLinkObj() override;

    void *QueryInterface(const QUuid &iid) override;

    Result<QString> Get_ModuleDataKey() override { return QStringLiteral("CMLINK.GM"); }
    Result<bool> SetModuleConfiguration(const QString &config) override;
    Result<QString> Get_ModuleVersion() override { return m_version; }
    Result<QString> Get_ModuleName() override { return kvGmLinkName(); }
    Result<QString> Get_ModuleUpdateUrl() override;
    Result<QString> Get_ModuleDescription() override { return QStringLiteral("Contact Manager Link for GoldMine"); }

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
    Result<StringsRef> SearchEmailAddress(const QString &address) override;
    Result<StringsRef> GetDatabaseList() override;
    Result<bool> SelectDatabase(const QString &path) override;
    Result<bool> SelectDatabaseByIndex(int index) override;
    Result<StringsRef> GetSecondaryContacts(const QString &contactId) override;
    Result<QString> PutActivity(const QString &activityId, const QString &contactId, bool isFinished,
                                const QString &activityNotepad, const QString &company, const QString &reference,
                                const QString &description) override;

    int sessionIndex() const { return m_session; }

private:
    TSessionObj &session() { return m_process.sessions[m_session]; }
    GmSettings &settings() { return session().settings; }
    GmEntryPoints &api() { return m_process.library.api; }
    Result<void> setCurSession();
    Result<bool> loginGMDatabase(const QString &folder, bool onlyRecord);
    Result<void> requireLogin(const QString &refusal);
    Result<void> buildFieldList();
    // One data set's values after the first line, fetched until GoldMine has no more.
    Result<QStringList> fetchLines(GmHandle dataSet, int bufferSize, const QString &failure);
    // One data set's records, with the field and record separators.
    QList<QStringList> fetchRecords(GmHandle dataSet);
    Result<QString> primaryEmail(const QString &contactId);
    Result<QString> readField(GmHandle table, const QString &field, int size);
    QString fieldType(const QString &fieldId);

    GmProcess &m_process;
    QString m_version;
    std::function<QDateTime()> m_now;
    FormatSettings m_format;
    int m_session;
    QString m_errorText;
    QStringList m_databaseNames, m_databasePaths;
};

} // namespace kv::cmlinks::gm
