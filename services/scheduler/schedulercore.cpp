/*
 * Drives the mail, escalation and publishing jobs from a one-second timer. Ticks compare the
 * planned times with the clock, build a job file, start its script through the launcher of that
 * kind and plan the next time. Jobs report back through notices, which add log lines, clear the
 * running list or plan a retry; the end of a send process leads straight to the dispatch for the
 * next sender. Message files in the Out folder carry their state in the suffix, so start() tidies
 * up after jobs that were cut short before it lets the timer run.
 */
#include "schedulercore.h"

#include <services/common/datetimenumber.h>
#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <services/common/postoffice.h>
#include <services/common/schedulernotices.h>
#include <checksent/sentfiling.h>
#include <filelock/netfilelock.h>
#include <ipc/datagramchannel.h>
#include <ipc/runtimefolder.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kv::scheduler {

using services::JobKind;
namespace ext = services::ext;

// Only the send launcher gets a lock file. Send jobs are therefore checked with busy(), which also
// sees a job of an earlier scheduler, while the other kinds are checked with running(), which
// knows this object's own process alone.
SchedulerCore::SchedulerCore(TMainData &data, Options options, QObject *parent)
    : QObject(parent), m_data(data), m_options(options), m_log(data.ProgramDir()),
      m_retrieve(data.ProgramDir(), JobKind::Retrieve),
      m_send(data.ProgramDir(), JobKind::Send, data.JobDir() + SendJobLockName),
      m_escalate(data.ProgramDir(), JobKind::Escalation), m_publish(data.ProgramDir(), JobKind::Publish)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SchedulerCore::tick);
    // The flag has to be set before outboxFinished(), because that call may dispatch at once and
    // the dispatch reads the flag to decide whether filing comes first.
    connect(&m_send, &JobLauncher::finished, this, [this](const QString &, int) {
        // Sent messages whose filing the job could not finish (its checker
        // killed) are filed by the next dispatch.
        m_filingDue = true;
        outboxFinished();
    });
}

SchedulerCore::~SchedulerCore() = default;

JobLauncher &SchedulerCore::launcher(JobKind kind)
{
    switch (kind) {
    case JobKind::Retrieve: return m_retrieve;
    case JobKind::Send: return m_send;
    case JobKind::Escalation: return m_escalate;
    case JobKind::Publish: break;
    }
    return m_publish;
}

// The log is opened before any step that may write to it, and the timer is started last, so that
// no tick runs before recovery, settings, senders and the notice receiver have had their turn.
void SchedulerCore::start(bool startTimer)
{
    // DispatchOutbox() increments before use, so -1 makes the first dispatch serve sender 0.
    m_senderIdx = -1;
    m_timesValid = false;
    m_log.open(m_data.now());
    if (auto r = services::installJobScripts(m_data.ProgramDir()); !r)
        AddLogLine(QStringLiteral("ERR"), r.error(), StyleRed);
    RecoverOutFiles();
    auto loaded = m_data.LoadSettings();
    if (!loaded)
        AddLogLine(QStringLiteral("!!!"), loaded.error(), StyleRed);
    // Two outcomes count as not loaded: an error, which is logged above, and a successful call
    // that returns false. The test of `loaded` must stand first, as value() may be read only when
    // there is no error.
    reportLoad(loaded && loaded.value());
    LoadSenderAddresses();
    if (m_options.listenForNotices) {
        services::SchedulerNoticeReceiver::Handlers h;
        h.log = [this](const services::LogNotice &n) { logJobNotice(n); };
        h.jobDone = [this](const QString &id) { jobDone(id); };
        h.retry = [this](const QString &id) { planRetry(id); };
        m_receiver = std::make_unique<services::SchedulerNoticeReceiver>(h);
        if (auto r = m_receiver->listenForServerFolder(m_data.serverFolder()); !r)
            AddLogLine(QStringLiteral("ERR"), QStringLiteral("Unable to receive job notices: ") + r.error(), StyleRed);
    }
    if (startTimer && m_enabled)
        m_timer.start();
}

void SchedulerCore::reportLoad(bool loaded)
{
    // Each problem is told once per load, not at every tick.
    for (const QString &w : m_data.loadWarnings())
        AddLogLine(QStringLiteral("!!!"), w, StyleAqua);
    m_enabled = loaded;
    if (!loaded) {
        AddLogLine(QStringLiteral("!!!"), QStringLiteral("Missing configuration.  Schedule is not enabled"), StyleRed);
        m_timer.stop();
    }
}

// The timer stops first so that no further tick can start a job, and the log is rolled last so
// that it holds what was logged up to the end. Running jobs are not waited for here.
void SchedulerCore::shutDown()
{
    m_timer.stop();
    if (m_receiver)
        m_receiver->close();
    RollLog(true);
}

void SchedulerCore::stopSchedule() { m_timer.stop(); }

void SchedulerCore::reloadSettings()
{
    auto loaded = m_data.LoadSettings();
    if (!loaded)
        AddLogLine(QStringLiteral("!!!"), loaded.error(), StyleRed);
    const bool ok = loaded && loaded.value();
    // Success starts the timer even when stopSchedule() or an earlier failed load had stopped it.
    // Clearing m_timesValid makes the next tick plan mail and escalation afresh under the new
    // settings; a publishing time that is already valid is kept.
    if (ok) {
        for (const QString &w : m_data.loadWarnings())
            AddLogLine(QStringLiteral("!!!"), w, StyleAqua);
        AddLogLine(QStringLiteral("!!!"), QStringLiteral("Configuration loaded."), StyleNormal);
        m_enabled = true;
        m_timesValid = false;
        m_timer.start();
    } else {
        reportLoad(false);
    }
}

// A red line goes out as a datagram as well as into the log. The result of sending is ignored, so
// a missing listener never keeps the line out of the log.
void SchedulerCore::AddLogLine(const QString &tag, const QString &text, int style)
{
    if (style == StyleRed) {
        const QString slot = ipc::socketPath(m_data.serverFolder(), services::schedulerMailslotName());
        (void)ipc::sendDatagram(slot, services::encodeMailslotText(text));
    }
    m_log.addLine(m_data.now(), tag, text, style);
}

void SchedulerCore::RollLog(bool final)
{
    if (auto r = m_log.roll(m_data.now(), final); !r)
        AddLogLine(QStringLiteral("ERR"), QStringLiteral("Unable to save the log: ") + r.error(), StyleRed);
}

void SchedulerCore::CheckBugReport()
{
    const QString bin = services::binFolder(m_data.ProgramDir()) + QLatin1Char('/');
    const QString report = bin + QStringLiteral("bugreport.txt");
    if (!QFile::exists(report))
        return;
    const QString day = m_data.now().toString(QStringLiteral("yyMMdd"));
    // Counts up to the first free number of the day: with _1 and _2 taken, the report becomes _3.
    // If the rename fails, nothing is logged and the file stays under its old name, so the next
    // tick tries again.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("BUGREPORT_%1_%2.txt").arg(day).arg(n);
        if (QFile::exists(bin + name))
            continue;
        if (QFile::rename(report, bin + name))
            AddLogLine(QStringLiteral("ERR"), QStringLiteral("Bug Report Found in BIN, renamed to ") + name, StyleRed);
        return;
    }
}

void SchedulerCore::RecoverOutFiles() { tidyUpSendJobs(Tidy::OutFilesToo); }

// Has two depths: filing only, or filing plus the messages left in a job's state by a scheduler
// that went away. When a send job is running, it only notes which of the two is due and leaves the
// work to DispatchOutbox().
void SchedulerCore::tidyUpSendJobs(Tidy what)
{
    const bool outFiles = what == Tidy::OutFilesToo;
    // Only while no send job runs anywhere: a send job holds the lock of the
    // send jobs for as long as any of its programs runs, also one an earlier
    // scheduler started, so the messages of a running job are never taken
    // from it (and sent a second time). The lock is kept while tidying up,
    // and the next dispatch that finds it free does what is left.
    TFileLock *idle = nullptr;
    // A job may take the lock between busy() and holdIdle(), so a null answer from the second
    // counts as busy too. Without a lock file `idle` stays null and busy() alone decides. From
    // here on, each way out must release a lock that was taken.
    if (m_send.busy() || (!m_send.lockFile().isEmpty() && !(idle = m_send.holdIdle()))) {
        // The flag is still false only on the first attempt, so the line is logged once and not at
        // each later dispatch that finds the job running.
        if (outFiles && !m_recoverDue)
            AddLogLine(QStringLiteral("EOUT"),
                       QStringLiteral("A Send Email Job is still running; its messages are left to it"), StyleNormal);
        if (outFiles)
            m_recoverDue = true;
        else
            m_filingDue = true;
        return;
    }
    // Cleared before the attempt: a message that cannot be filed now is logged and waits until a
    // send process ends or a full recovery runs, instead of being tried again every second.
    m_filingDue = false;
    FinishFiling();
    if (!outFiles) {
        if (idle)
            idle->Release();
        return;
    }
    m_recoverDue = false;
    const services::MessageFolder out(m_data.OutboxDir());
    // Read after FinishFiling(), so the list shows the folder as filing has left it.
    const QStringList cut = out.list(ext::InJobScheduler);
    if (cut.isEmpty()) {
        if (idle)
            idle->Release();
        return;
    }
    // A message that a send job already marks as sent must not go out twice:
    // the send jobs that still have such a message in the Out folder are run
    // again instead, which sends the rest of their list and files the lot.
    // The messages of a job waiting for its retry, or run again once already
    // by this scheduler, stay as they are.
    QHash<QString, QString> jobOfMessage; // base name (upper case) -> job id, for jobs with a sent message
    QSet<QString> owned;                   // base names (upper case) of jobs left alone
    const QDir queue(m_data.JobDir());
    for (const QFileInfo &fi : queue.entryInfoList({QStringLiteral("*.job"), QStringLiteral("*.JOB")}, QDir::Files)) {
        services::JobFile job(fi.filePath());
        if (job.type().compare(services::jobkeys::EmailSend, Qt::CaseInsensitive) != 0)
            continue;
        const QString id = fi.completeBaseName();
        const auto listed = job.listedMessages();
        bool waiting = m_recoveredJobs.contains(id);
        for (const auto &r : std::as_const(m_rescheduled))
            waiting = waiting || r.first == id;
        // All messages of such a job are protected, sent or not. Returning one to pending would
        // let a new job pick it up while the old job still lists it.
        if (waiting) {
            for (const auto &m : listed)
                owned.insert(services::messageBaseName(m.name).toUpper());
            continue;
        }
        // One sent message that is still in the folder is enough to claim the whole list. If a job
        // lists A, B and C and only A was sent, all three are mapped to the job, so that B and C
        // are not put into a second job beside it.
        bool anySentLeft = false;
        for (const auto &m : listed)
            if (job.isSent(m.name) && out.find(services::messageBaseName(m.name), ext::InJob))
                anySentLeft = true;
        if (!anySentLeft)
            continue;
        for (const auto &m : listed)
            jobOfMessage.insert(services::messageBaseName(m.name).toUpper(), id);
    }
    QStringList relaunch;
    for (const QString &path : cut) {
        const QString base = services::messageBaseName(QFileInfo(path).fileName());
        if (owned.contains(base.toUpper()))
            continue;
        // An empty id means that no job with a sent message claims this file, so it can go back to
        // pending. Otherwise the job is noted once, however many of its messages turn up: A, B and
        // C of one job give one relaunch.
        const QString job = jobOfMessage.value(base.toUpper());
        if (!job.isEmpty()) {
            if (!relaunch.contains(job)) {
                relaunch << job;
                AddLogLine(QStringLiteral("EOUT"),
                           QStringLiteral("Send Email Job (%1) was cut short after sending; it runs again to finish")
                               .arg(job),
                           StyleNormal);
            }
            continue;
        }
        (void)out.changeState(base, ext::InJobScheduler, ext::PendingClient);
    }
    for (const QString &job : relaunch) {
        // Remembering the id is what makes a later recovery leave this job's messages alone. The
        // planned time is the present moment, so the next RelaunchRetries() that finds no send job
        // busy starts it.
        m_recoveredJobs.insert(job);
        m_rescheduled.append({job, m_data.now()});
    }
    if (idle)
        idle->Release();
}

void SchedulerCore::FinishFiling()
{
    const services::MessageFolder out(m_data.OutboxDir());
    const QStringList notes = services::filingNotes(out);
    if (notes.isEmpty())
        return;
    const services::MessageFolder sent(m_data.SentDir());
    // Each message is handled for itself: one that fails is logged and the loop goes on, and one
    // reported as missing is passed over without a log line.
    for (const QString &base : notes) {
        auto done = services::finishFiling(out, sent, base, m_data.database(), m_data.now());
        if (!done) {
            AddLogLine(QStringLiteral("ERR"),
                       QStringLiteral("Unable to file sent message %1: %2").arg(base, done.error()), StyleRed);
            continue;
        }
        const auto &r = done.value();
        if (r.missing)
            continue;
        AddLogLine(QStringLiteral("EOUT"),
                   QStringLiteral("Sent message %1 of Send Email Job (%2) filed after the job was cut short%3")
                       .arg(base, r.jobId, r.rowWritten ? QStringLiteral("; its record is written") : QString()),
                   StyleNormal);
    }
}

// The position in this list is the sender's identity elsewhere: m_senderIdx and the values of
// m_senderCache are indexes into it. With several accounts, those without an address are left out,
// so the list may end up empty; with a single one it has exactly one entry, even if that is blank.
void SchedulerCore::LoadSenderAddresses()
{
    m_senders.clear();
    const auto &po = m_data.PostOfficeSettings();
    if (po.multipleSmtp) {
        for (const auto &account : po.smtpAccounts)
            if (!account.managedEmailAddress.isEmpty())
                m_senders << account.managedEmailAddress;
    } else {
        m_senders << po.managedEmailAddress;
    }
}

// Finds which sender a pending message belongs to, or -1. This is not a plain lookup: a message
// that matches no sender is logged and renamed out of the pending state, so it is not examined
// again on later ticks.
int SchedulerCore::SenderIndexOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Parsing is done once for a message that has to wait for its sender's turn. Found for sender
    // 2 while sender 0 is served, it is cached, answered from the cache during turn 1, and dropped
    // from it in turn 2, when the message is about to join a job.
    if (auto it = m_senderCache.find(name); it != m_senderCache.end()) {
        const int idx = it.value();
        if (idx == m_senderIdx)
            m_senderCache.erase(it);
        return idx;
    }
    // The file may have gone since the folder was listed; that is no unknown sender, so nothing is
    // logged or renamed.
    if (!QFile::exists(path))
        return -1;
    auto message = mime::MimeMessage::parseFile(path);
    // A message that cannot be parsed yields an empty From, which contains no address, and so ends
    // up set aside like one from an unknown sender.
    const QString from = message ? message.value().header(QStringLiteral("From")) : QString();
    for (int i = 0; i < m_senders.size(); ++i) {
        // The test for an empty address is needed because contains() is true for an empty string,
        // which would give every message to that sender.
        if (!m_senders[i].isEmpty() && from.contains(m_senders[i])) {
            if (i != m_senderIdx)
                m_senderCache.insert(name, i);
            return i;
        }
    }
    AddLogLine(QStringLiteral("ERR"), QStringLiteral("Error, email address ") + from + QStringLiteral(" not configured"),
               StyleAqua);
    const services::MessageFolder out(m_data.OutboxDir());
    const QString base = services::messageBaseName(name);
    const QString suffix = name.mid(base.size());
    auto renamed = out.changeState(base, suffix, ext::UnknownSender);
    if (renamed)
        AddLogLine(QString(), QStringLiteral("Renamed email message to ") + renamed.value(), StyleNormal);
    return -1;
}

// Sends the pending mail of one sender per call, as one job. The sender advances with each call
// that gets past the checks, so with three senders the turns go 0, 1, 2 and back to 0.
void SchedulerCore::DispatchOutbox()
{
    if (m_send.busy())
        return;
    // What the start found a send job of an earlier scheduler still working
    // on, or what the last job could not file, is tidied up before new jobs go out.
    if (m_recoverDue)
        RecoverOutFiles();
    else if (m_filingDue)
        tidyUpSendJobs(Tidy::FilingOnly);
    const services::MessageFolder out(m_data.OutboxDir());
    if (m_senders.isEmpty()) {
        // Several SMTP accounts and none with a sender address: no pending
        // message can ever be sent. Each is set aside as ".err" and logged
        // instead of waiting in the Out folder without a word.
        m_senderIdx = -1;
        for (const QString &path : out.list(ext::Pending))
            (void)SenderIndexOf(path);
        return;
    }
    ++m_senderIdx;
    if (m_senderIdx >= m_senders.size())
        m_senderIdx = 0;
    QStringList list;
    for (const QString &path : out.list(ext::Pending)) {
        if (SenderIndexOf(path) != m_senderIdx)
            continue;
        const QString name = QFileInfo(path).fileName();
        const QString base = services::messageBaseName(name);
        // Renaming is what claims the message. Only a file that really changed state enters the
        // job's list; one that could not be renamed is left for a later turn.
        if (out.changeState(base, name.mid(base.size()), ext::InJobScheduler))
            list << name;
    }
    if (list.isEmpty())
        return;
    const QString id = m_data.GetJobId();
    m_data.AddRunningJob(id);
    // Without a job that runs, the messages would wait as ".out" until the
    // next start of the scheduler: they go back to pending instead.
    auto backToPending = [&] {
        for (const QString &name : list)
            (void)out.changeState(services::messageBaseName(name), ext::InJobScheduler, ext::PendingClient);
        m_data.ClearRunningJob(id);
    };
    auto built = m_data.BuildOutboundEmailJob(id, list, m_senders[m_senderIdx]);
    if (!built) {
        AddLogLine(QStringLiteral("ERR"), built.error(), StyleRed);
        backToPending();
        return;
    }
    AddLogLine(QStringLiteral("EOUT"), QStringLiteral("Launching Send Email Job (%1)").arg(id), StyleNormal);
    if (auto r = m_send.start(id); !r) {
        launchFailed(QStringLiteral("EOUT"), id, r.error());
        backToPending();
    }
}

// Goes on to the next sender at once instead of waiting for a tick, but not past the last one:
// with three senders, the end of job 2 starts nothing and the next tick wraps round to 0. A sender
// without mail starts no job, so there the chain breaks off and the next tick resumes it.
void SchedulerCore::outboxFinished()
{
    if (m_senderIdx < m_senders.size() - 1)
        DispatchOutbox();
}

void SchedulerCore::RelaunchRetries()
{
    const QDateTime now = m_data.now();
    // Runs backwards so that removeAt() does not shift entries still to be visited. The busy test
    // is repeated for each entry: once one job has started, the other due ones stay in the list
    // for a later tick.
    for (qsizetype i = m_rescheduled.size() - 1; i >= 0; --i) {
        if (m_rescheduled[i].second > now)
            continue;
        if (m_send.busy())
            continue;
        const QString id = m_rescheduled[i].first;
        AddLogLine(QStringLiteral("EOUT"), QStringLiteral("Relaunching Send Email Job (%1)").arg(id), StyleNormal);
        // Removed before the start, so the entry is gone when the job asks for another retry. A
        // start that fails is logged and not repeated from this list.
        m_rescheduled.removeAt(i);
        if (auto r = m_send.start(id); !r)
            launchFailed(QStringLiteral("EOUT"), id, r.error());
    }
}

void SchedulerCore::launchFailed(const QString &tag, const QString &jobId, const QString &error)
{
    Q_UNUSED(tag);
    AddLogLine(QStringLiteral("ERR"), QStringLiteral("Error (%1) handling request: %2").arg(jobId, error), StyleAqua);
}

void SchedulerCore::CheckMailDue()
{
    const QDateTime now = m_data.now();
    m_status.stateImage = 1;
    if (now.addSecs(1) >= m_nextCheckMailTime)
        Q_EMIT checkEmailResting();
    if (now >= m_nextCheckMailTime) {
        // The next time is planned before the launch and counted from now, not from the end of the
        // check. A frequency of 10 asks for the first open moment from 600 seconds on: 09:10:05
        // for a check at 09:00:05, or the start of a later hour if that one is closed.
        m_nextCheckMailTime = m_data.NextAvailableSchedule(m_data.PostOfficeSettings().pop3CheckFrequency * 60,
                                                           PlanKind::EmailOnly, now);
        if (m_data.PostOfficeSettings().postOfficeSends())
            LaunchCheckMail(false);
        m_nextTime = m_nextCheckMailTime;
    }
}

// A forced check skips the hour plan but not the test for a running job, so a manual request never
// starts a second one beside it.
void SchedulerCore::LaunchCheckMail(bool forced)
{
    if (m_retrieve.running()) {
        AddLogLine(QStringLiteral("EIN"), QStringLiteral("Check EMail Request ignored, already running."), StyleNormal);
        return;
    }
    const QDateTime now = m_data.now();
    // With 0 seconds the search gives `now` back when the present hour is open, so a later answer
    // means closed.
    if (!forced && m_data.NextAvailableSchedule(0, PlanKind::EmailOnly, now) > now)
        return;
    Q_EMIT checkEmailResting();
    const QString id = m_data.GetJobId();
    // The id is listed before its job file is built, so a failed build has to take it out again,
    // or the status would go on counting a job that never ran.
    m_data.AddRunningJob(id);
    if (auto built = m_data.BuildInboundEmailJob(id); !built) {
        AddLogLine(QStringLiteral("ERR"), built.error(), StyleRed);
        m_data.ClearRunningJob(id);
        return;
    }
    AddLogLine(QStringLiteral("EIN"), QStringLiteral("Launching Check Email Job (%1)").arg(id), StyleNormal);
    if (auto r = m_retrieve.start(id); !r)
        launchFailed(QStringLiteral("EIN"), id, r.error());
}

void SchedulerCore::checkMailNow()
{
    AddLogLine(QStringLiteral("MANU"), QStringLiteral("Manual Check Email Request"), StyleBlue);
    LaunchCheckMail(true);
}

// The red style is what matters: it makes AddLogLine() send the text as a datagram too, so the
// test covers that path and not just the log.
void SchedulerCore::sendTestNotice()
{
    AddLogLine(QStringLiteral("TST"), QStringLiteral("This is a test error message."), StyleRed);
}

void SchedulerCore::LaunchEscalation()
{
    const QDateTime start = m_data.now();
    if (m_data.NextAvailableSchedule(0, PlanKind::EscalationOnly, start) <= start) {
        if (m_escalate.running()) {
            // No job file is made for a run that could not start.
            AddLogLine(QStringLiteral("ESCL"), QStringLiteral("Escalation Job still running, this run is skipped."),
                       StyleNormal);
        } else {
            const QString id = m_data.GetJobId();
            m_data.AddRunningJob(id);
            if (auto built = m_data.BuildEscalationJob(id); !built) {
                AddLogLine(QStringLiteral("ERR"), built.error(), StyleRed);
                m_data.ClearRunningJob(id);
            } else {
                AddLogLine(QStringLiteral("ESCL"), QStringLiteral("Launching Priority Escalation Job (%1)").arg(id),
                           StyleNormal);
                if (auto r = m_escalate.start(id); !r)
                    launchFailed(QStringLiteral("ESCL"), id, r.error());
            }
        }
    }
    // Reached on every path, also when the run was skipped or its build or start failed. Such a
    // run waits a full interval instead of being tried again at each tick. Counting from `start`
    // keeps the time spent here out of the interval.
    m_nextEscalationTime = m_data.NextAvailableSchedule(m_data.settings().escalation.escIntervalMinutes * 60,
                                                        PlanKind::EscalationOnly, start);
}

void SchedulerCore::CheckPublishing()
{
    const QDateTime now = m_data.now();
    m_status.stateImage = 1;
    if (now >= m_nextIspTime) {
        // Moved on before the launch, so a publishing run that is skipped or fails is not
        // attempted again a second later.
        m_nextIspTime = m_data.NextAvailableSchedule(m_data.settings().scheduler.ispCheckStatusMinutes * 60,
                                                     PlanKind::EmailOnly, now);
        LaunchPublishing();
    }
}

void SchedulerCore::LaunchPublishing()
{
    const QDateTime now = m_data.now();
    // The plan is asked before the running test, so that a closed hour passes without a "still
    // running" line in the log.
    if (m_data.NextAvailableIspSchedule(0, now) > now)
        return;
    if (m_publish.running()) {
        AddLogLine(QStringLiteral("ISP "), QStringLiteral("Inquiry Status Publisher Job still running, this run is skipped."),
                   StyleNormal);
        return;
    }
    const QString id = m_data.GetJobId();
    m_data.AddRunningJob(id);
    if (auto built = m_data.BuildISPJob(id); !built) {
        AddLogLine(QStringLiteral("ERR"), built.error(), StyleRed);
        m_data.ClearRunningJob(id);
        return;
    }
    AddLogLine(QStringLiteral("ISP "), QStringLiteral("Launching Inquiry Status Publisher Job (%1)").arg(id), StyleNormal);
    if (auto r = m_publish.start(id); !r)
        launchFailed(QStringLiteral("ISP "), id, r.error());
}

qint64 SchedulerCore::SecondsUntil(const QDateTime &time, const QDateTime &now) const { return now.secsTo(time); }

// Gives 0 when switched off, 3 when no run is planned, 1 while the run is further away than one
// interval, and 2 within it. With an interval of 600, 601 seconds give 1 and 600 give 2; an
// overdue time is negative and gives 2 as well.
int SchedulerCore::light(bool on, const QDateTime &next, int intervalSecs, const QDateTime &now) const
{
    if (!on)
        return 0;
    if (!next.isValid() || isNever(next))
        return 3;
    return SecondsUntil(next, now) > intervalSecs ? 1 : 2;
}

void SchedulerCore::updateLights(const QDateTime &now)
{
    const auto &s = m_data.settings();
    m_status.postOfficeLight =
        light(s.postOffice.postOfficeSends(), m_nextCheckMailTime, s.postOffice.pop3CheckFrequencyDisplay * 60, now);
    m_status.escalationLight =
        light(s.escalation.useEscSvr, m_nextEscalationTime, s.escalation.escIntervalDisplayMinutes * 60, now);
    m_status.publishingLight = light(s.scheduler.scheduleIsp, m_nextIspTime, s.scheduler.ispCheckStatusMinutes * 60, now);
}

void SchedulerCore::tick()
{
    const QDateTime now = m_data.now();
    m_status.currentTime = QStringLiteral("Current Time: ") + now.toString(QStringLiteral("HH:mm:ss"));
    // The value for an ordinary tick. Later steps replace it: 0 on a holiday, 1 when the mail or
    // publishing check is entered, 3 when neither mail nor escalation has a next time.
    m_status.stateImage = 2;
    // Done before anything else can log, so that the first line of a new day does not land in the
    // log of the day before.
    if (now.date() != m_log.currentDate())
        RollLog(false);
    CheckBugReport();
    // The day's log is also saved once a minute, so a scheduler that is
    // killed loses at most the last minute of it.
    if (!m_lastLogSave.isValid() || m_lastLogSave.secsTo(now) >= 60 || now < m_lastLogSave) {
        (void)m_log.save();
        m_lastLogSave = now;
    }
    // The early return holds back outbox, retries, mail check, escalation and publishing alike.
    // m_onHoliday lets the two log lines appear only at the change, not at every tick.
    if (m_data.IsHoliday(now.date())) {
        if (!m_onHoliday)
            AddLogLine(QStringLiteral("###"), QStringLiteral("Holiday, Schedule is disabled for the entire day."),
                       StyleNormal);
        m_onHoliday = true;
        m_status.runningText = QStringLiteral("Holiday, Schedule Disabled");
        m_status.runningImage = 1;
        m_status.stateText = QStringLiteral("ON HOLIDAY");
        m_status.stateImage = 0;
        Q_EMIT statusChanged();
        return;
    }
    if (m_onHoliday) {
        AddLogLine(QStringLiteral("###"), QStringLiteral("Returning from holiday.  Schedule resumed."), StyleNormal);
        m_onHoliday = false;
        m_status.runningText = QStringLiteral("Idle");
        m_status.runningImage = -1;
    }
    if (!m_timesValid) {
        m_nextCheckMailTime = m_data.NextAvailableSchedule(0, PlanKind::EmailOnly, now);
        m_nextEscalationTime = m_data.NextAvailableSchedule(0, PlanKind::EscalationOnly, now);
        if (!m_nextIspTime.isValid())
            m_nextIspTime = m_data.NextAvailableIspSchedule(0, now);
        m_nextTime = std::min(m_nextCheckMailTime, m_nextEscalationTime);
        m_timesValid = true;
    }
    // Runs before the launches below move the times, so a run that is due now shows as near in
    // this tick.
    updateLights(now);
    const QString mode = m_data.CurrentScheduleMode();
    if (mode == QLatin1String("E") || mode == QLatin1String("Y")) {
        if (m_data.PostOfficeSettings().postOfficeSends())
            DispatchOutbox();
        if (!m_rescheduled.isEmpty())
            RelaunchRetries();
        // m_nextTime is the earlier of mail and escalation, so this may be true when only
        // escalation is due; CheckMailDue() therefore compares again with its own time.
        if (now >= m_nextTime)
            CheckMailDue();
    }
    if (mode == QLatin1String("X") || mode == QLatin1String("Y")) {
        if (m_data.settings().escalation.useEscSvr) {
            if (now >= m_nextEscalationTime)
                LaunchEscalation();
        } else {
            // A time that never comes leaves the minimum below to the mail check alone.
            m_nextEscalationTime = neverTime();
        }
    }
    if (m_data.CurrentISPScheduleMode() == QLatin1String("Y") && now > m_nextIspTime)
        CheckPublishing();
    // Taken again because the launches above may have moved either time. The result is "never"
    // only when both are.
    m_nextTime = std::min(m_nextCheckMailTime, m_nextEscalationTime);
    if (!isNever(m_nextTime)) {
        m_status.stateText = QStringLiteral("Next Time: ")
                             + (m_nextTime.date() == now.date() ? m_nextTime.toString(QStringLiteral("HH:mm:ss"))
                                                                : m_nextTime.toString(QStringLiteral("ddd h:mm ap")));
        const int running = m_data.RunningJobCount();
        m_status.runningText = running == 0 ? QStringLiteral("Idle") : QStringLiteral("%1 Jobs Running").arg(running);
        m_status.runningImage = running == 0 ? -1 : 0;
        Q_EMIT statusChanged();
        if (m_options.once)
            Q_EMIT closeRequested();
    } else {
        m_status.stateText = QStringLiteral("DISABLED");
        m_status.stateImage = 3;
        Q_EMIT statusChanged();
    }
}

void SchedulerCore::logJobNotice(const services::LogNotice &notice)
{
    const auto tag = services::jobTypeTag(notice.jobType);
    if (!tag)
        return;
    // Levels 1 to 5 become styles 2 to 6, so level 3 is logged in style 4; a level outside that
    // range, such as 0 or 6, gets the normal style.
    const int style = (notice.level >= 1 && notice.level <= 5) ? notice.level + 1 : StyleNormal;
    AddLogLine(*tag, notice.text, style);
}

void SchedulerCore::jobDone(const QString &jobId)
{
    m_data.ClearRunningJob(jobId);
    Q_EMIT statusChanged();
}

void SchedulerCore::planRetry(const QString &jobId)
{
    // The id comes from a notice and becomes part of a file name below, so its form is checked
    // before a path is built from it.
    if (!services::isValidJobId(jobId)) {
        AddLogLine(QStringLiteral("ERR"), QStringLiteral("Unable to reschedule job ") + jobId, StyleRed);
        return;
    }
    auto located = services::locateJobFile(m_data.JobDir(), jobId + QStringLiteral(".job"));
    if (!located || !QFile::exists(located.value())) {
        AddLogLine(QStringLiteral("ERR"), QStringLiteral("Unable to reschedule job ") + jobId, StyleRed);
        return;
    }
    services::JobFile job(located.value());
    // The wait grows with the count read from the job file: a count of 0 gives attempt 1 and 180
    // seconds, a count of 4 gives attempt 5 and 15 minutes. A count of 18 is the last to be
    // planned, with 57 minutes; from 19 on the job is given up.
    const int attempt = job.retryCount() + 1;
    auto drop = [&] {
        for (qsizetype i = m_rescheduled.size() - 1; i >= 0; --i)
            if (m_rescheduled[i].first == jobId)
                m_rescheduled.removeAt(i);
    };
    if (attempt >= 20) {
        AddLogLine(QStringLiteral("RET"), QStringLiteral("Job %1 retries exceeded.").arg(jobId), StyleNormal);
        drop();
        return;
    }
    // The time is also written to the job file, but the relaunch goes by m_rescheduled, so a
    // failed write does not stop the retry.
    const QDateTime at = m_data.now().addSecs(3 * 60 * attempt);
    (void)job.ini().writeString(services::jobkeys::JobInfo, services::jobkeys::RetryValue,
                                services::formatDateTimeNumber(services::toDateTimeNumber(at)));
    // Removing older entries first keeps one entry per job, so repeated notices replace the
    // planned time instead of causing several relaunches.
    drop();
    m_rescheduled.append({jobId, at});
    AddLogLine(QStringLiteral("RET"),
               QStringLiteral("Job %1 set to retry at %2").arg(jobId, at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
               StyleNormal);
}

} // namespace kv::scheduler
