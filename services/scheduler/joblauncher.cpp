#include "joblauncher.h"

#include <filelock/netfilelock.h>
#include <launcher/trustedpath.h>

#include <QDir>
#include <QFileInfo>

namespace kv::scheduler {

JobLauncher::JobLauncher(QString programDir, services::JobKind kind, QString lockFile, QObject *parent)
    : QObject(parent), m_programDir(std::move(programDir)), m_kind(kind), m_lockFile(std::move(lockFile))
{
}

JobLauncher::~JobLauncher()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // The job goes on without the scheduler; its script ends on its own.
        m_process->disconnect(this);
        m_process->setParent(nullptr);
        QObject::connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
        m_process = nullptr;
    }
}

bool JobLauncher::running() const { return m_process && m_process->state() != QProcess::NotRunning; }

bool JobLauncher::busy() const
{
    if (running())
        return true;
    if (m_lockFile.isEmpty())
        return false;
    const TFileLockAttempt attempt = NetFileLockTry(m_lockFile);
    if (attempt.lock) {
        attempt.lock->Release();
        return false;
    }
    // A lock file that cannot be opened at all makes start() fail with its
    // reason; it does not count as a running job.
    return attempt.failure == TFileLockFailure::HeldByOther || attempt.failure == TFileLockFailure::HeldByThisProcess;
}

TFileLock *JobLauncher::holdIdle() const
{
    if (running() || m_lockFile.isEmpty())
        return nullptr;
    return NetFileLockTry(m_lockFile).lock;
}

Result<void> JobLauncher::start(const QString &jobId)
{
    if (running())
        return makeError(QStringLiteral("A job of this kind is still running"));
    auto launch = services::jobLaunch(m_programDir, m_kind, jobId);
    if (!launch)
        return launch.failure();
    if (auto trusted = checkScripts(); !trusted)
        return trusted;
    if (m_process)
        m_process->deleteLater();
    m_process = new QProcess(this);
    m_process->setProgram(launch.value().program);
    m_process->setArguments(launch.value().arguments);
    m_process->setWorkingDirectory(launch.value().workingDirectory);
    // The job's console goes nowhere: its transcript is in the job queue and
    // its lines reach the log as notices.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    TFileLock *lock = nullptr;
    if (!m_lockFile.isEmpty()) {
        const TFileLockAttempt attempt = NetFileLockTry(m_lockFile);
        if (!attempt.lock) {
            const bool held = attempt.failure == TFileLockFailure::HeldByOther
                || attempt.failure == TFileLockFailure::HeldByThisProcess;
            return makeError(held ? QStringLiteral("A job of this kind is still running") : attempt.message);
        }
        lock = attempt.lock;
        lock->ShareWith(*m_process);
    }
    m_jobId = jobId;
    QProcess *process = m_process;
    connect(process, &QProcess::finished, this, [this, process, jobId](int exitCode, QProcess::ExitStatus) {
        if (process == m_process)
            Q_EMIT finished(jobId, exitCode);
    });
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        if (lock)
            lock->Release();
        return makeError(m_process->errorString());
    }
    if (lock)
        lock->LeaveToChildren();
    return {};
}

Result<void> JobLauncher::checkScripts() const
{
    // What the shell runs: the job's script, the environment file it reads
    // and the programs of the bin folder it starts. The server folder's
    // files belong to its administrator, whoever that is (KvStart's check).
    const QString jobs = services::jobsFolder(m_programDir);
    QStringList files = {jobs + QLatin1Char('/') + services::jobScriptName(m_kind),
                         jobs + QLatin1Char('/') + services::environmentFileName()};
    const QString bin = services::binFolder(m_programDir);
    if (QFileInfo(bin).isDir()) {
        files << bin;
        for (const QFileInfo &program : QDir(bin).entryInfoList(QDir::Files | QDir::Executable))
            files << program.absoluteFilePath();
    }
    for (const QString &file : std::as_const(files)) {
        if (!QFileInfo::exists(file))
            continue; // a missing script fails to start with its own message
        if (auto trusted = launch::checkNotReplaceable(file, launch::Owners::Any); !trusted)
            return makeError(ErrorKind::Refused,
                             QStringLiteral("The job is not started: %1").arg(trusted.error()));
    }
    return {};
}

bool JobLauncher::waitForFinished(int timeoutMs)
{
    if (!running())
        return true;
    return m_process->waitForFinished(timeoutMs);
}

} // namespace kv::scheduler
