#pragma once

#include <core/result.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv::services {

// The four job kinds and the script each one runs. The scripts are POSIX
// shell scripts in the "jobs" folder under the scheduler's program folder,
// started as "/bin/sh <script> <JobId>" in that folder; they chain the job
// programs of the "bin" folder and end with KvJobDone.
enum class JobKind { Retrieve, Send, Escalation, Publish };

QString jobScriptName(JobKind kind); // checkmail.sh, sendmail.sh, ESCALATE.sh, ISPUBLISH.sh
QString jobsFolder(const QString &schedulerProgramDir);
QString binFolder(const QString &schedulerProgramDir);

// The program and arguments that start a job. The JobId must be the 15 digits
// of a job identifier; anything else is refused rather than handed to a shell.
struct JobLaunch {
    QString program;
    QStringList arguments;
    QString workingDirectory;
};
Result<JobLaunch> jobLaunch(const QString &schedulerProgramDir, JobKind kind, const QString &jobId);

// The folders the scripts take from their environment file.
struct JobEnvironment {
    QString jobQueue;   // KVJOBQUEUE
    QString mailDrop;   // KVMAILDROPDIR
    QString inbox;      // KVEMAILINBOXDIR
    QString outbox;     // KVEMAILOUTBOXDIR
    QString sent;       // KVEMAILSENTDIR
    QString bin;        // KVBINDIR
};

// The environment file "ENVARS.sh" in the jobs folder, as the shell reads it:
// three comment lines (the second with the time of writing), then one
// "export NAME='value'" line per folder in the order above, each folder with a
// trailing '/'. Values are quoted for the shell, so no folder name can run a
// command. Written atomically.
QString environmentFileName();
QByteArray environmentFileText(const JobEnvironment &environment, const QDateTime &written);
Result<void> writeEnvironmentFile(const QString &schedulerProgramDir, const JobEnvironment &environment,
                                  const QDateTime &written = QDateTime::currentDateTime());

// A value quoted for the shell: 'text' with each ' written as '\''.
QString shellQuote(const QString &value);

// The default text of each job script; installJobScripts writes those that
// are missing (an administrator's own version is kept), executable.
QByteArray defaultJobScript(JobKind kind);
Result<void> installJobScripts(const QString &schedulerProgramDir);

} // namespace kv::services
