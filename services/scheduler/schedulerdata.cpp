/*
 * Holds what the scheduler shares: the lock that allows one scheduler per server folder, the
 * database connection, the settings and the folders taken from them. create() returns an object
 * only once the database, the job folder, the lock and the marks are in place; the destructor
 * takes the marks back and then gives up the lock. LoadSettings() has to run before the plan
 * queries and job builders, because they read m_settings, which create() leaves empty. Each
 * builder turns those settings and a job id into one job file and returns its path or an error.
 */
#include "schedulerdata.h"

#include <services/common/datetimenumber.h>
#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <services/common/settingsgroup.h>
#include <services/common/maindata.h>
#include <db/connection.h>
#include <filelock/netfilelock.h>
#include <passwords/userpasswords.h>
#include <fs/storedpath.h>
#include <ini/inifile.h>
#include <settings/globalsettingstable.h>

#include <QDir>
#include <QSysInfo>

namespace kv::scheduler {

namespace jk = services::jobkeys;

namespace {

QString markText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Updates the row first and inserts one only when the update touched none, so repeated starts and
// stops keep using the same row.
Result<void> setComputerRow(db::Connection &db, const QString &data)
{
    GlobalSettingsTable table(db);
    auto changed = table.replaceGroupData(services::SchedulerMarkGroup, data, GlobalSettingsTable::KeyMatch::IgnoringCase);
    if (!changed)
        return changed.failure();
    if (changed.value() > 0)
        return {};
    auto inserted = table.addGroup(services::SchedulerMarkGroup, data);
    if (!inserted)
        return inserted.failure();
    return {};
}

} // namespace

Result<std::unique_ptr<TMainData>> TMainData::create(Options options)
{
    if (options.serverFolder.isNull())
        return makeError(ErrorKind::NotConfigured, services::NoServerConfigureMessage);
    std::unique_ptr<TMainData> d(new TMainData());
    d->m_options = options;
    // A null clock falls back to the system clock, so m_clock can be called everywhere without a
    // check.
    d->m_clock = options.clock ? options.clock : Clock(&QDateTime::currentDateTime);
    d->m_serverDir = options.serverFolder.path();
    d->m_programDir = fs::withTrailingSeparator(options.programDir);
    d->m_computerName = options.computerName.isEmpty() ? QSysInfo::machineHostName() : options.computerName;

    auto connection = options.openDatabase ? options.openDatabase()
                                           : db::Connection::openUdl(services::TMainData::udlPath(options.serverFolder));
    if (!connection)
        return connection.failure();
    d->m_db = connection.value();

    d->m_jobDir = fs::withTrailingSeparator(services::jobQueueFolder(d->m_serverDir));
    if (!QDir().mkpath(d->m_jobDir))
        return makeError(QStringLiteral("Cannot create the folder %1").arg(d->m_jobDir));
    QDir().mkpath(d->mailDropDir());
    d->m_ids = std::make_unique<services::JobIdGenerator>(d->m_jobDir, d->m_clock);

    // The database row and the INI marks are written after this lock is taken, so a second
    // scheduler refused here leaves the marks of the first alone. Its half-built object still has
    // a null m_lock, which makes the destructor return at once.
    const TFileLockAttempt attempt = NetFileLockTry(d->m_serverDir + LockFileName);
    if (!attempt.lock) {
        if (attempt.failure == TFileLockFailure::HeldByOther || attempt.failure == TFileLockFailure::HeldByThisProcess)
            return makeError(AlreadyRunningMessage);
        return makeError(attempt.message);
    }
    // From here on an early return destroys an object that owns the lock, so the destructor clears
    // the marks and releases it.
    d->m_lock = attempt.lock;

    if (auto r = setComputerRow(*d->m_db, QStringLiteral("ComputerName=") + d->m_computerName); !r)
        return r.failure();

    // Out and Sent are read once, here.
    services::GlobalSettingsTable table(*d->m_db);
    // A failed read does not stop the start: the folders are then worked out from an empty group.
    auto po = services::readSettingsGroup(table, services::PostOfficeGroup);
    const auto poSettings = services::PostOfficeSettings::read(po ? po.value() : services::SettingsGroup(),
                                                               options.serverFolder);
    d->m_outboxDir = fs::withTrailingSeparator(poSettings.outboxDir);
    d->m_sentDir = fs::withTrailingSeparator(poSettings.sentDir);
    d->m_inboxDir = fs::withTrailingSeparator(poSettings.inboxDir);
    d->writeMarks(true);
    return d;
}

TMainData::~TMainData()
{
    if (!m_lock)
        return;
    // The marks are cleared while the lock is still held. After the release another scheduler may
    // start, and clearing them then would wipe its fresh marks.
    writeMarks(false);
    if (m_db)
        setComputerRow(*m_db, QStringLiteral("ComputerName="));
    m_lock->Release();
}

// Each call writes just one of the two times, so the last start and the last stop stand side by
// side in the section.
void TMainData::writeMarks(bool running)
{
    ini::IniFile ini(m_serverDir + MarkIniFileName);
    const QString section = services::SchedulerMarkGroup;
    ini.writeString(section, QStringLiteral("ComputerName"), running ? m_computerName : QString());
    ini.writeString(section, QStringLiteral("Active"), running ? QStringLiteral("1") : QStringLiteral("0"));
    ini.writeString(section, running ? QStringLiteral("Started") : QStringLiteral("Stopped"), markText(m_clock()));
}

// Fetches the group texts, parses them into a local object and then replaces m_settings in one
// assignment. A database error returns during the fetch, so the settings in use stay whole, though
// texts fetched before the error are already kept for the next load.
Result<bool> TMainData::LoadSettings()
{
    m_loadWarnings.clear();
    services::GlobalSettingsTable table(*m_db);
    struct Group {
        const QString &name;
        std::optional<QString> &text;
    };
    const Group groups[] = {{services::SchedulerGroup, m_schedulerText},
                            {services::PostOfficeGroup, m_postOfficeText},
                            {services::EscServerGroup, m_escText},
                            {services::TimeFileGroup, m_timeText}};
    // Speaks of this load only: it stays false when the row is missing now, even while m_escText
    // still holds the text of an earlier load.
    m_escRowFound = false;
    for (const Group &g : groups) {
        auto text = table.groupText(g.name);
        if (!text)
            return text.failure();
        if (text.value()) {
            g.text = text.value();
            // Compares addresses, not texts: name is a reference to the constant itself, so this
            // identifies the entry of the table above.
            if (&g.name == &services::EscServerGroup)
                m_escRowFound = true;
        } else if (&g.name != &services::TimeFileGroup) {
            // A missing row keeps the list it feeds as it was.
            m_loadWarnings << QStringLiteral("Settings group %1 not found%2")
                                  .arg(g.name, g.text ? QStringLiteral(", keeping the settings read before")
                                                      : QString());
        }
    }
    services::ServiceSettings s;
    // value_or covers a group that no load has found so far; it is parsed as an empty one.
    s.schedulerGroup = services::SettingsGroup(m_schedulerText.value_or(QString()));
    s.postOfficeGroup = services::SettingsGroup(m_postOfficeText.value_or(QString()));
    s.escServerGroup = services::SettingsGroup(m_escText.value_or(QString()));
    s.merged = services::SettingsGroup::merged(s.schedulerGroup, s.postOfficeGroup);
    s.scheduler = services::SchedulerSettings::read(s.merged);
    s.postOffice = services::PostOfficeSettings::read(s.postOfficeGroup, m_options.serverFolder);
    s.escalation = services::EscalationServerSettings::read(s.escServerGroup);
    s.timeFile = services::TimeFileSettings::read(services::SettingsGroup(m_timeText.value_or(QString())));
    m_settings = s;
    // Of the three mail folders only the inbox follows a reload; Out and Sent keep their values
    // from create() until the next start. This must come before writeEnvironment(), which writes
    // m_inboxDir out.
    m_inboxDir = fs::withTrailingSeparator(s.postOffice.inboxDir);
    if (auto r = writeEnvironment(); !r)
        m_loadWarnings << r.error();
    return m_settings.hasSettings();
}

// Takes the folders from the members and not from m_settings, so the scripts get the same Out and
// Sent folders as the job files, even when the stored settings have changed since the start.
Result<void> TMainData::writeEnvironment()
{
    services::JobEnvironment e;
    e.jobQueue = m_jobDir;
    e.mailDrop = mailDropDir();
    e.inbox = m_inboxDir;
    e.outbox = m_outboxDir;
    e.sent = m_sentDir;
    e.bin = services::binFolder(m_programDir);
    return services::writeEnvironmentFile(m_programDir, e, m_clock());
}

QString TMainData::GetSetting(const QString &name) const { return m_settings.merged.valueOr(name); }

QString TMainData::GetJobId() { return m_ids->next(); }

// With scheduleHolidays off no date counts as a holiday, whatever the holiday list holds.
bool TMainData::IsHoliday(const QDate &date) const
{
    return m_settings.scheduler.scheduleHolidays && m_settings.scheduler.isHoliday(date);
}

QString TMainData::CurrentScheduleMode() const { return currentScheduleMode(m_settings.scheduler, m_clock()); }

QString TMainData::CurrentISPScheduleMode() const { return currentIspScheduleMode(m_settings.scheduler, m_clock()); }

QDateTime TMainData::NextAvailableSchedule(int secs, PlanKind kind, const QDateTime &start) const
{
    return nextAvailableSchedule(m_settings.scheduler, secs, kind, start);
}

QDateTime TMainData::NextAvailableIspSchedule(int secs, const QDateTime &start) const
{
    return nextAvailableIspSchedule(m_settings.scheduler, secs, start);
}

namespace {

void smtpFolders(services::JobFileBuilder &job, const TMainData &d)
{
    job.set(jk::KvSmtp, jk::AuthType, jk::AuthAuto);
    job.set(jk::KvSmtp, jk::MailDropDir, d.mailDropDir());
    job.set(jk::KvSmtp, jk::OutboxDir, d.OutboxDir());
    job.set(jk::KvSmtp, jk::SentDir, d.SentDir());
}

// Serves send jobs while multipleSmtp is off and escalation jobs while sendAuth is off, so both
// log in with the same account.
void sharedSmtpAccount(services::JobFileBuilder &job, const services::PostOfficeSettings &po)
{
    job.set(jk::KvSmtp, jk::Server, po.smtpServer);
    job.set(jk::KvSmtp, jk::Username, po.sharedSmtpUser());
    job.set(jk::KvSmtp, jk::Password, po.sharedSmtpPasswordStored());
}

} // namespace

Result<QString> TMainData::BuildInboundEmailJob(const QString &jobId)
{
    const auto &po = m_settings.postOffice;
    services::JobFileBuilder job(m_jobDir, jobId);
    job.setJobInfo(jk::EmailRetrieve, m_clock());
    job.set(jk::KvPop3, jk::Server, po.mailServer);
    job.set(jk::KvPop3, jk::Username, po.mailUser);
    job.set(jk::KvPop3, jk::Password, po.mailPasswordStored);
    job.set(jk::KvPop3, jk::AuthType, jk::AuthAuto);
    job.set(jk::KvPop3, jk::MailDropDir, mailDropDir());
    // An unset option leaves the key out of the job file, which keeps "not set" distinct from an
    // explicit value.
    if (po.deleteMsgsFromServer)
        job.set(jk::KvPop3, jk::DeleteMsgsFromServer, *po.deleteMsgsFromServer);
    job.set(jk::KvImpEmail, jk::EmailInbox, m_inboxDir);
    return job.finish();
}

Result<QString> TMainData::BuildOutboundEmailJob(const QString &jobId, const QStringList &msgList, const QString &sender)
{
    const auto &po = m_settings.postOffice;
    // Read once, so that the time in the job info and RetryValue are the same moment.
    const QDateTime now = m_clock();
    services::JobFileBuilder job(m_jobDir, jobId);
    job.setJobInfo(jk::EmailSend, now);
    job.set(jk::JobInfo, jk::RetryCount, QStringLiteral("0"));
    job.set(jk::JobInfo, jk::RetryValue, services::formatDateTimeNumber(services::toDateTimeNumber(now)));
    if (po.multipleSmtp) {
        // A job file carries one login, so with multipleSmtp on all messages of msgList must
        // belong to this sender. Without a matching account the build ends before finish() and no
        // path is returned. With multipleSmtp off the sender is not looked at.
        const auto account = po.accountForSender(sender);
        if (!account)
            return makeError(QStringLiteral("No SMTP account is configured for the sender %1").arg(sender));
        job.set(jk::KvSmtp, jk::Server, account->smtpServer);
        job.set(jk::KvSmtp, jk::Username, account->smtpAccount);
        job.set(jk::KvSmtp, jk::Password, account->smtpPasswordStored);
    } else {
        sharedSmtpAccount(job, po);
    }
    smtpFolders(job, *this);
    job.setMessageList(msgList);
    return job.finish();
}

Result<QString> TMainData::BuildEscalationJob(const QString &jobId)
{
    const auto &esc = m_settings.escalation;
    services::JobFileBuilder job(m_jobDir, jobId);
    job.setJobInfo(jk::Escalation, m_clock());
    // Escalation uses its own account only when sendAuth is set; the folders below are the same in
    // both cases.
    if (esc.sendAuth) {
        job.set(jk::KvSmtp, jk::Server, esc.smtpServer);
        job.set(jk::KvSmtp, jk::Username, esc.smtpUserId);
        job.set(jk::KvSmtp, jk::Password, esc.smtpPasswordStored);
    } else {
        sharedSmtpAccount(job, m_settings.postOffice);
    }
    smtpFolders(job, *this);
    return job.finish();
}

Result<QString> TMainData::BuildISPJob(const QString &jobId)
{
    services::JobFileBuilder job(m_jobDir, jobId);
    job.setJobInfo(jk::Isp, m_clock());
    return job.finish();
}

// Checks in a fixed order: the user exists, is a supervisor, and has given the right password. A
// user who is no supervisor therefore gets that message whatever password was typed. The name is
// bound as a parameter, so quotes in it cannot change the query.
Result<qint64> TMainData::ValidLogin(const QString &userName, const QString &password)
{
    auto rows = m_db->query(QStringLiteral("SELECT USERS_ID, SUPERVISOR FROM USERS WHERE OPERID = :id"),
                            {{QStringLiteral(":id"), userName}});
    if (!rows)
        return rows.failure().as(ErrorKind::Database);
    auto &rs = *rows.value();
    if (rs.isEmpty())
        return makeError(ErrorKind::NotFound, QStringLiteral("There is no user %1").arg(userName));
    const qint64 id = rs.value(QStringLiteral("USERS_ID")).toLongLong();
    // A NULL in the column converts to 0, so such a user is not a supervisor.
    const bool supervisor = rs.value(QStringLiteral("SUPERVISOR")).toInt() != 0;
    if (!supervisor)
        return makeError(ErrorKind::Refused, QStringLiteral("You must be a Supervisor to run KvConfig"));
    auto check = CheckUserPassword(*m_db, id, userName, password);
    if (!check)
        return check.failure();
    // A failed check was returned above as its own error; here the check worked and its answer was
    // anything but Accepted.
    if (check.value() != PasswordCheck::Accepted)
        return makeError(ErrorKind::Refused, QStringLiteral("Invalid Password"));
    return id;
}

} // namespace kv::scheduler
