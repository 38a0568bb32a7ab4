#pragma once

#include "joblauncher.h"
#include "schedulerdata.h"
#include "schedulerlog.h"

#include <services/common/schedulerlink.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

namespace kv::scheduler {

// The lock of the send jobs in the job queue: held by a running send job's
// programs (JobLauncher), free while none runs.
inline const QString SendJobLockName = QStringLiteral("KVSENDJOB.LCK");

// What the window shows of the scheduler's state.
struct SchedulerStatus {
    QString currentTime;       // "Current Time: ..."
    QString stateText;         // "Next Time: ...", "ON HOLIDAY", "DISABLED"
    int stateImage = -1;       // -1: none
    QString runningText;       // "Idle", "<n> Jobs Running", "Holiday, Schedule Disabled"
    int runningImage = -1;
    int postOfficeLight = 0;   // 0 off, 1 waiting, 2 due soon, 3 never
    int escalationLight = 0;
    int publishingLight = 0;
};

// The scheduler's main loop without its window: once a second it compares
// the clock with the settings and the hour plans, takes pending outgoing
// messages into send jobs one sender at a time, starts mail checks,
// escalation and publishing runs as job scripts with new job ids, plans
// retries of send jobs, handles the notices of the job programs and keeps the
// daily log. The clock is injected; tick() may be called directly.
class SchedulerCore : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool once = false;        // end after the first tick that finds a next run time
        bool listenForNotices = true;
    };
    SchedulerCore(TMainData &data, Options options, QObject *parent = nullptr);
    ~SchedulerCore() override;

    // Opens the log, recovers cut-short send jobs, loads the settings and the
    // sender list, listens for notices and starts the 1 s timer (unless the
    // settings are missing).
    void start(bool startTimer = true);
    // Stops the timer and the notices, closes and saves the log.
    void shutDown();

    // One pass of the main loop: what is due by the clock and the plans runs.
    void tick();
    // A mail check asked for by hand, outside the plans too; while one runs
    // the request is only logged as ignored.
    void checkMailNow();
    // A red test line, which also reaches the mailslot readers.
    void sendTestNotice();
    // After the configuration utility ended: settings reloaded, times recomputed.
    void reloadSettings();
    void stopSchedule();

    void AddLogLine(const QString &tag, const QString &text, int style);
    void RollLog(bool final);
    void CheckBugReport();
    // Tidies up after send jobs that were cut short, while none runs: files
    // the sent messages a killed checker left, runs again a job with sent
    // messages still in the Out folder, and makes the other ".out" files
    // pending. At start; when a send job of an earlier scheduler still runs
    // then, on the first dispatch after it ended.
    void RecoverOutFiles();
    // Files the sent messages whose checker left its note (sentfiling.h).
    void FinishFiling();
    void LoadSenderAddresses();
    int SenderIndexOf(const QString &path);
    void DispatchOutbox();
    void RelaunchRetries();
    void CheckMailDue();
    void LaunchCheckMail(bool forced);
    void LaunchEscalation();
    void CheckPublishing();
    void LaunchPublishing();
    qint64 SecondsUntil(const QDateTime &time, const QDateTime &now) const;

    // The notices of the job programs: a line for the log (unknown job codes
    // add nothing), a job that ended, a send job to be tried again later.
    void logJobNotice(const services::LogNotice &notice);
    void jobDone(const QString &jobId);
    void planRetry(const QString &jobId);

    TMainData &data() { return m_data; }
    SchedulerLog &log() { return m_log; }
    const SchedulerStatus &status() const { return m_status; }
    bool timerActive() const { return m_timer.isActive(); }
    bool scheduleEnabled() const { return m_enabled; }
    JobLauncher &launcher(services::JobKind kind);
    const QDateTime &nextCheckMailTime() const { return m_nextCheckMailTime; }
    const QDateTime &nextEscalationTime() const { return m_nextEscalationTime; }
    const QDateTime &nextIspTime() const { return m_nextIspTime; }
    const QList<QPair<QString, QDateTime>> &rescheduled() const { return m_rescheduled; }
    const QStringList &senderAddresses() const { return m_senders; }

Q_SIGNALS:
    void statusChanged();
    void closeRequested();
    // A mail check starts or is about to: the "Check Email" button rests for
    // a second (the window brings it back on its own timer).
    void checkEmailResting();

private:
    // RecoverOutFiles, or FinishFiling alone, while no send job runs.
    enum class Tidy { FilingOnly, OutFilesToo };
    void tidyUpSendJobs(Tidy what);
    void launchFailed(const QString &tag, const QString &jobId, const QString &error);
    void updateLights(const QDateTime &now);
    int light(bool on, const QDateTime &next, int intervalSecs, const QDateTime &now) const;
    void outboxFinished();
    void reportLoad(bool loaded);
    bool scheduleOk() const;

    TMainData &m_data;
    Options m_options;
    SchedulerLog m_log;
    QTimer m_timer;
    std::unique_ptr<services::SchedulerNoticeReceiver> m_receiver;
    JobLauncher m_retrieve, m_send, m_escalate, m_publish;

    QDateTime m_nextCheckMailTime, m_nextEscalationTime, m_nextIspTime, m_nextTime;
    bool m_timesValid = false;
    bool m_onHoliday = false;
    bool m_enabled = false;
    QList<QPair<QString, QDateTime>> m_rescheduled;
    QStringList m_senders;
    int m_senderIdx = -1;
    QHash<QString, int> m_senderCache;
    QStringList m_sentByJob; // messages found sent at start, filed by a relaunch of their job
    QSet<QString> m_recoveredJobs; // jobs run again by RecoverOutFiles: once per scheduler start
    bool m_recoverDue = false;     // RecoverOutFiles has work it could not do yet
    bool m_filingDue = false;      // a send job ended: FinishFiling before the next one
    SchedulerStatus m_status;
    QDateTime m_lastLogSave;
};

} // namespace kv::scheduler
