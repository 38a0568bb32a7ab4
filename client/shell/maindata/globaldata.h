#pragma once

// The desktop client's main data module: the process's one database
// connection and settings store, and the composition of the small services
// that windows receive (the logged-in operator, atomic numbers, inquiry locks,
// queue counters, per-user lists, time-line events, session values, IFORM
// values). A window takes the services it needs (mainData.Numbers(),
// mainData.User(), ...) rather than the whole module; the module's published
// operations stay and forward to them.

#include "atomicnumbers.h"
#include "currentuser.h"
#include "iformdata.h"
#include "inquirylocks.h"
#include "queuecounters.h"
#include "sessionvalues.h"
#include "userlists.h"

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

    // The services, for the windows that receive them.
    maindata::CurrentUser &User() { return m_user; }
    const maindata::CurrentUser &User() const { return m_user; }
    AtomicNumbers &Numbers() { return *m_numbers; }
    InquiryLocks &Locks() { return *m_locks; }
    QueueCounters &Counters() { return *m_counters; }
    UserLists &Lists() { return *m_lists; }
    TimelineEvents &Timeline() { return *m_timeline; }
    SessionValues &Session() { return m_session; }
    TIFormData &IForm() { return m_iform; }

    // The published operations of the module.
    std::shared_ptr<data::IUSERS> CurrentUser() const { return m_user.user(); }
    void SetCurrentUser(std::shared_ptr<data::IUSERS> user) { m_user.set(std::move(user)); }

    // Runs a statement on the general-purpose query. A statement whose first
    // word is SELECT (or WITH) is opened and its rows stay in Generic();
    // anything else is executed, even when it holds a sub-select.
    void ExecSql(const QString &sql);
    const db::RecordSet *Generic() const { return m_generic.get(); }
    // The first column of the first row as an integer.
    int CountSql(const QString &sql);

    QString GetAtomicNumber(const QString &tableName, const QString &fieldName, bool createMissing)
    {
        return m_numbers->next(tableName, fieldName, createMissing);
    }

    bool LockInquiry(int inquiryId) { return m_locks->lock(inquiryId); }
    void UnlockInquiry(int inquiryId) { m_locks->unlock(inquiryId); }
    void ClearUserLocks() { m_locks->clearUserLocks(); }

    QueueCounts GetQueueCounts(const QString &queueName, bool countOpen) { return m_counters->counts(queueName, countOpen); }
    void IncFinishedCount(const QString &operId) { m_counters->incFinished(operId); }
    void ResetDailyCounts() { m_counters->resetDaily(); }
    ListEditRights ListEditRightsOfCurrentUser() const { return m_user.listEditRights(); }

    QString GetSession(const QString &name) const { return m_session.get(name); }
    void SetSession(const QString &name, const QString &value) { m_session.set(name, value); }

    void AddRecentInquiry(int inquiryId) { m_lists->AddRecentInquiry(inquiryId); }
    QString GetRecentInquiries() { return m_lists->GetRecentInquiries(); }
    void AddRecentIssue(int issueId) { m_lists->AddRecentIssue(issueId); }
    QString GetRecentIssues() { return m_lists->GetRecentIssues(); }
    void AddModifiedIssue(int issueId) { m_lists->AddModifiedIssue(issueId); }
    QString GetDashboardSetting(const QString &name) { return m_lists->GetDashboardSetting(name); }
    void SetDashboardSetting(const QString &name, const QString &value) { m_lists->SetDashboardSetting(name, value); }
    QJsonObject GetSmtpAccounts() { return m_lists->GetSmtpAccounts(); }

    // IFORM values of the e-mail being turned into an inquiry.
    void LoadIFormData(const QString &text) { m_iform.Load(text); }
    void ClearIFormData() { m_iform.Clear(); }
    bool HasIFormData() const { return m_iform.HasData(); }
    QString GetIFormValue(const QString &name) const { return m_iform.Value(name); }

    // Inquiry data prepared by the new-inquiry window, handed over once.
    void SetPendingInqData(data::IInterfacePtr inqData) { m_pendingInqData = std::move(inqData); }
    data::IInterfacePtr TakePendingInqData() { return std::exchange(m_pendingInqData, nullptr); }

    using TimelineKind = TimelineEvents::TimelineKind;
    static constexpr TimelineKind tlNone = TimelineEvents::tlNone, tlReopened = TimelineEvents::tlReopened,
                                  tlPriority = TimelineEvents::tlPriority, tlFinished = TimelineEvents::tlFinished,
                                  tlReferred = TimelineEvents::tlReferred, tlEscalated = TimelineEvents::tlEscalated,
                                  tlTaken = TimelineEvents::tlTaken;
    void AddTimelineEvent(const data::IInterfacePtr &inquiry, int kind, const QString &text, const QDateTime &when)
    {
        m_timeline->AddTimelineEvent(inquiry, kind, text, when);
    }

private:
    QDateTime now() const;
    void writeLaunchState();

    std::shared_ptr<db::Connection> m_connection;
    MainDataOptions m_options;
    std::unique_ptr<TKelvaroSettings> m_settings;
    std::unique_ptr<db::RecordSet> m_generic;
    maindata::CurrentUser m_user;
    std::unique_ptr<AtomicNumbers> m_numbers;
    std::unique_ptr<InquiryLocks> m_locks;
    std::unique_ptr<QueueCounters> m_counters;
    std::unique_ptr<UserLists> m_lists;
    std::unique_ptr<TimelineEvents> m_timeline;
    SessionValues m_session;
    QString m_workstationAddress;
    QString m_localDataFolder;
    TIFormData m_iform;
    data::IInterfacePtr m_pendingInqData;
};

} // namespace kv::maindata
