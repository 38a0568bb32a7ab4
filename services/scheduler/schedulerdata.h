#pragma once

#include "runningjobs.h"
#include "scheduleplans.h"

#include <services/common/jobid.h>
#include <services/common/jobscripts.h>
#include <services/common/servicesettings.h>
#include <core/result.h>
#include <serverfolder/serverfolder.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TFileLock;

namespace kv::db {
class Connection;
}

namespace kv::scheduler {

using Clock = std::function<QDateTime()>;

// The texts of a refused start.
inline const QString AlreadyRunningMessage = QStringLiteral(
    "Unable to start the Kelvaro Scheduler.\n\nAn instance of Kelvaro Scheduler is allready running\non another machine or session.");
inline const QString LockFileName = QStringLiteral("KVSCHEDULER.LCK");
inline const QString MarkIniFileName = QStringLiteral("KVSCHEDULER.INI");

// The scheduler's data module: the database connection, the service
// settings, the hour plans and holidays, the job files of the four kinds,
// the running-job list, the environment file of the job scripts, and the
// marks of the running scheduler (GlobalSettings row PO_COMP, section PO_COMP
// of KVSCHEDULER.INI, and the lock file KVSCHEDULER.LCK held while it runs).
// It has no timer: the scheduler's core drives it.
class TMainData {
public:
    struct Options {
        ServerFolder serverFolder;
        QString programDir;  // the scheduler's program folder (jobs/, bin/, EMail/, the daily logs)
        Clock clock = &QDateTime::currentDateTime;
        QString computerName; // empty: this machine's host name
        // Opens the database; empty: the server folder's Configuration/KvConfig.udl.
        std::function<Result<std::shared_ptr<db::Connection>>()> openDatabase;
    };

    // Fails with AlreadyRunningMessage when another process holds the lock
    // (leaving the marks alone), or with the database's message.
    static Result<std::unique_ptr<TMainData>> create(Options options);
    ~TMainData();
    TMainData(const TMainData &) = delete;
    TMainData &operator=(const TMainData &) = delete;

    // Reads SCHEDULER, POSTOFFICE, ESCSERVER and TIMEFILE, keeps the previous
    // list of a group whose row is missing, and rewrites the environment file.
    // True when the merged list holds anything but blanks. Problems that do
    // not stop the load (a missing row, a failed write of the environment
    // file) are in loadWarnings() until the next load.
    Result<bool> LoadSettings();
    const QStringList &loadWarnings() const { return m_loadWarnings; }

    QString GetSetting(const QString &name) const;
    const services::ServiceSettings &settings() const { return m_settings; }
    const services::PostOfficeSettings &PostOfficeSettings() const { return m_settings.postOffice; }
    bool UseMultipleSmtp() const { return m_settings.postOffice.multipleSmtp; }
    bool escServerRowFound() const { return m_escRowFound; }

    const ServerFolder &serverFolder() const { return m_options.serverFolder; }
    const QString &ServerDir() const { return m_serverDir; }   // ends with '/'
    const QString &ProgramDir() const { return m_programDir; } // ends with '/'
    const QString &JobDir() const { return m_jobDir; }         // ends with '/'
    const QString &OutboxDir() const { return m_outboxDir; }   // ends with '/'
    const QString &SentDir() const { return m_sentDir; }       // ends with '/'
    const QString &InboxDir() const { return m_inboxDir; }     // ends with '/'
    QString mailDropDir() const { return m_programDir + QStringLiteral("EMail/"); }

    QString GetJobId();
    void AddRunningJob(const QString &jobId) { m_running.add(jobId); }
    void ClearRunningJob(const QString &jobId) { m_running.clear(jobId); }
    int RunningJobCount() const { return m_running.count(); }
    const RunningJobs &runningJobs() const { return m_running; }

    bool IsHoliday(const QDate &date) const;
    QString CurrentScheduleMode() const;
    QString CurrentISPScheduleMode() const;
    QDateTime NextAvailableSchedule(int secs, PlanKind kind, const QDateTime &start) const;
    QDateTime NextAvailableIspSchedule(int secs, const QDateTime &start) const;

    // The job files; each returns the path of the ".JOB".
    Result<QString> BuildInboundEmailJob(const QString &jobId);
    // Fails when MultipleSmtp is on and no account is named after the sender.
    Result<QString> BuildOutboundEmailJob(const QString &jobId, const QStringList &msgList, const QString &sender);
    Result<QString> BuildEscalationJob(const QString &jobId);
    Result<QString> BuildISPJob(const QString &jobId);

    // Succeeds when the user exists, the password is right and the user is a
    // supervisor. Otherwise the error is of kind Refused with the message to
    // show ("Invalid Password", "You must be a Supervisor to run KvConfig"),
    // of kind NotFound for an unknown user (not shown), or the database's.
    // The supervisor's USERS_ID when the login is right.
    Result<qint64> ValidLogin(const QString &userName, const QString &password);

    db::Connection &database() { return *m_db; }
    const std::shared_ptr<db::Connection> &connection() const { return m_db; }
    QDateTime now() const { return m_clock(); }
    const Clock &clock() const { return m_clock; }

private:
    TMainData() = default;
    Result<void> writeEnvironment();
    void writeMarks(bool running);

    Options m_options;
    Clock m_clock;
    QString m_serverDir, m_programDir, m_jobDir, m_outboxDir, m_sentDir, m_inboxDir;
    QString m_computerName;
    std::shared_ptr<db::Connection> m_db;
    std::unique_ptr<services::JobIdGenerator> m_ids;
    services::ServiceSettings m_settings;
    std::optional<QString> m_schedulerText, m_postOfficeText, m_escText, m_timeText;
    bool m_escRowFound = false;
    QStringList m_loadWarnings;
    RunningJobs m_running;
    TFileLock *m_lock = nullptr;
};

} // namespace kv::scheduler
