#pragma once

#include <common/jobscripts.h>
#include <core/result.h>

#include <QObject>
#include <QProcess>

namespace kv::scheduler {

// Starts the job script of one kind and tells when its process ends. It
// refuses a new start while the last process still runs, so that at most one
// job of a kind runs at a time. The program's own environment is passed on.
class JobLauncher : public QObject {
    Q_OBJECT
public:
    JobLauncher(QString programDir, services::JobKind kind, QObject *parent = nullptr);
    ~JobLauncher() override;

    services::JobKind kind() const { return m_kind; }
    bool running() const;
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
    QProcess *m_process = nullptr;
    QString m_jobId;
};

} // namespace kv::scheduler
