#pragma once

// The desktop client's main data module: the process's one database
// connection, the settings store, the logged-in operator, atomic numbers,
// the operators' daily counters, inquiry locks, per-user lists, IFORM values,
// pending inquiry data and time-line events.

#include "iformdata.h"

#include <settings/kelvarosettings.h>
#include <framework/orvdmframework.h>

#include <core/exception.h>

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
class RecordSet;
} // namespace kv::db
namespace kv::registry {
class Registry;
}
namespace kv::data {
class IUSERS;
class IINQUIRY;
class IINQDATA;
} // namespace kv::data

namespace kv::maindata {

// The connection named by the client's data link could not be opened; the
// message is the one the operator sees before the program ends.
class EConnectionRefused : public kv::Exception {
public:
    using kv::Exception::Exception;
};

struct MainDataOptions {
    QString programFolder;            // where KvClient.udl is
    const registry::Registry *registry = nullptr; // server folder; not owned
    QString localDataFolder;          // default: the user's local data folder + "/QNKV4/"
    std::function<QDateTime()> clock; // default: the current time
    // Atomic numbers: attempts at the lock file and the pause between them.
    int lockAttempts = 150;
    std::chrono::milliseconds lockPause{100};
};

struct QueueCounts {
    int open = 0;
    int finished = 0;
    int started = 0;
};

// Which buttons of a pick list's dialog the operator may use.
struct ListEditRights {
    bool add = false;
    bool edit = false; // also Options and Default
    bool remove = false;
};

class TMainData {
public:
    // Opens KvClient.udl of the program folder. Raises EFatalConfigurationError
    // when the file is missing and EConnectionRefused when the database
    // cannot be opened.
    static std::unique_ptr<TMainData> MainDataCreate(const MainDataOptions &options);
    // Over an open connection (tools and tests).
    TMainData(std::shared_ptr<db::Connection> connection, const MainDataOptions &options);
    ~TMainData();

    const std::shared_ptr<db::Connection> &Connection() const { return m_connection; }
    TKelvaroSettings &Settings() { return *m_settings; }
    QString WorkstationAddress() const { return m_workstationAddress; }
    QString LocalDataFolder() const { return m_localDataFolder; }

    std::shared_ptr<data::IUSERS> CurrentUser() const { return m_currentUser; }
    void SetCurrentUser(std::shared_ptr<data::IUSERS> user);

    // Runs a statement on the general-purpose query. A statement whose first
    // word is SELECT (or WITH) is opened and its rows stay in Generic();
    // anything else is executed, even when it holds a sub-select.
    void ExecSql(const QString &sql);
    const db::RecordSet *Generic() const { return m_generic.get(); }
    // The first column of the first row as an integer.
    int CountSql(const QString &sql);

    // The next number of a counter of UNIQNUMS, as decimal text; serialised
    // between workstations by the lock file <server folder>/<table>.lck.
    QString GetAtomicNumber(const QString &tableName, const QString &fieldName, bool createMissing);

    // Takes the inquiry for the current user with one conditional update, so
    // that of two workstations exactly one wins; false when another user holds it.
    bool LockInquiry(int inquiryId);
    void UnlockInquiry(int inquiryId);
    // Releases every inquiry the current user holds (left by a crash).
    void ClearUserLocks();

    QueueCounts GetQueueCounts(const QString &queueName, bool countOpen);
    void IncFinishedCount(const QString &operId);
    void ResetDailyCounts();
    ListEditRights ListEditRightsOfCurrentUser() const;

    QString GetSession(const QString &name) const;
    void SetSession(const QString &name, const QString &value);

    // Per-user lists.
    void AddRecentInquiry(int inquiryId);
    QString GetRecentInquiries();
    void AddRecentIssue(int issueId);
    QString GetRecentIssues();
    void AddModifiedIssue(int issueId);
    QString GetDashboardSetting(const QString &name);
    void SetDashboardSetting(const QString &name, const QString &value);
    QJsonObject GetSmtpAccounts();

    // IFORM values of the e-mail being turned into an inquiry.
    void LoadIFormData(const QString &text) { m_iform.Load(text); }
    void ClearIFormData() { m_iform.Clear(); }
    bool HasIFormData() const { return m_iform.HasData(); }
    QString GetIFormValue(const QString &name) const { return m_iform.Value(name); }

    // Inquiry data prepared by the new-inquiry window, handed over once.
    void SetPendingInqData(data::IInterfacePtr inqData) { m_pendingInqData = std::move(inqData); }
    data::IInterfacePtr TakePendingInqData() { return std::exchange(m_pendingInqData, nullptr); }

    enum TimelineKind { tlNone = 0, tlReopened = 1, tlPriority = 2, tlFinished = 3, tlReferred = 4, tlEscalated = 5, tlTaken = 6 };
    void AddTimelineEvent(const data::IInterfacePtr &inquiry, int kind, const QString &text, const QDateTime &when);

private:
    QDateTime now() const;
    int currentUsersId() const;
    QString currentOperId() const;
    void writeLaunchState();
    // The DATA of the current user's USERSETTINGS row of `key`, whole or as
    // lines (nullopt when there is no row), and writing the lines back whole.
    std::optional<QString> readUserData(const QString &key);
    std::optional<QStringList> readUserRow(const QString &key);
    void writeUserRow(const QString &key, const QStringList &lines);
    QStringList &recentList(QStringList &list, const QString &key);
    void addRecent(QStringList &list, const QString &key, const QString &limitName, int id);
    int listLimit(const QString &limitName);
    std::unique_ptr<db::RecordSet> query(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {});
    int execute(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {});

    std::shared_ptr<db::Connection> m_connection;
    MainDataOptions m_options;
    std::unique_ptr<TKelvaroSettings> m_settings;
    std::unique_ptr<db::RecordSet> m_generic;
    std::shared_ptr<data::IUSERS> m_currentUser;
    QString m_workstationAddress;
    QString m_localDataFolder;
    QStringList m_session;
    QStringList m_recentInquiries; // loaded from the user's row while empty
    QStringList m_recentIssues;
    std::optional<QStringList> m_dashboard;
    TIFormData m_iform;
    data::IInterfacePtr m_pendingInqData;
};

} // namespace kv::maindata
