#pragma once

#include <services/common/jobscripts.h>
#include <core/result.h>

#include <QObject>
#include <QProcess>

class TFileLock;

namespace kv::scheduler {

// Starts the job script of one kind and tells when its process ends. It
// refuses a new start while the last process still runs, so that at most one
// job of a kind runs at a time. The program's own environment is passed on.
//
// A launcher given a lock file hands that lock to each job it starts (see
// TFileLock::ShareWith): the job's script and every program it runs hold it
// until the last of them ends, also when this scheduler has gone in the
// meantime. A job of the kind that an earlier scheduler started therefore
// still counts as running, and no new one starts beside it.
class JobLauncher : public QObject {
    Q_OBJECT
public:
    JobLauncher(QString programDir, services::JobKind kind, QString lockFile = {}, QObject *parent = nullptr);
    ~JobLauncher() override;

    services::JobKind kind() const { return m_kind; }
    // This launcher's last process still runs.
    bool running() const;
    // running(), or a job of the kind holds the lock (one started by an
    // earlier scheduler, or by anyone else).
    bool busy() const;
    // The lock while no job of the kind runs anywhere: the caller may then
    // tidy up after jobs that were cut short, and gives it up with
    // TFileLock::Release(). Null when busy (or without a lock file).
    TFileLock *holdIdle() const;
    const QString &lockFile() const { return m_lockFile; }
    // Starts the job's script with the id; fails when still running, when
    // the script, its environment file or a program of the bin folder could
    // have been replaced by another user (writable by group or others, or in
    // such a folder), or when the process cannot be started (the message
    // carries the reason).
    Result<void> start(const QString &jobId);
    // Waits for the running process (tests, shutdown); true when it ended.
    bool waitForFinished(int timeoutMs);
    const QString &lastJobId() const { return m_jobId; }

Q_SIGNALS:
    void finished(const QString &jobId, int exitCode);

private:
    Result<void> checkScripts() const;

    QString m_programDir;
    services::JobKind m_kind;
    QString m_lockFile;
    QProcess *m_process = nullptr;
    QString m_jobId;
};

} // namespace kv::scheduler
