/*
 * Builds what the scheduler needs to run a job through the shell: the script files, the
 * environment file they read and the command line that starts one. The scripts and the environment
 * file must lie in the same jobs folder, because each script changes to its own folder and reads
 * ENVARS.sh from there. A launch only puts the command together; it neither starts it nor checks
 * that the script exists, so installJobScripts and writeEnvironmentFile have to run first.
 */
#include "jobscripts.h"

#include "jobid.h"

#include <core/atomicfile.h>
#include <fs/storedpath.h>

#include <QDir>
#include <QFile>

namespace kv::services {

QString jobScriptName(JobKind kind)
{
    switch (kind) {
    case JobKind::Retrieve:
        return QStringLiteral("checkmail.sh");
    case JobKind::Send:
        return QStringLiteral("sendmail.sh");
    case JobKind::Escalation:
        return QStringLiteral("ESCALATE.sh");
    case JobKind::Publish:
        return QStringLiteral("ISPUBLISH.sh");
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler that
    // warns about unhandled enumerators can point here when a kind is added.
    return {};
}

QString jobsFolder(const QString &programDir) { return fs::withTrailingSeparator(programDir) + QStringLiteral("jobs"); }

QString binFolder(const QString &programDir) { return fs::withTrailingSeparator(programDir) + QStringLiteral("bin"); }

Result<JobLaunch> jobLaunch(const QString &programDir, JobKind kind, const QString &jobId)
{
    // Stricter than the test in the script, which takes digits of any number; here there must be
    // exactly 15.
    if (!isValidJobId(jobId))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Invalid job id \"%1\"").arg(jobId));
    const QString folder = jobsFolder(programDir);
    return JobLaunch{QStringLiteral("/bin/sh"), {folder + QLatin1Char('/') + jobScriptName(kind), jobId}, folder};
}

QString shellQuote(const QString &value)
{
    QString quoted = value;
    // A single quote cannot be escaped inside single quotes, so each one closes the text, adds an
    // escaped quote and opens the text again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString environmentFileName() { return QStringLiteral("ENVARS.sh"); }

QByteArray environmentFileText(const JobEnvironment &e, const QDateTime &written)
{
    QString text;
    text += QStringLiteral("# *** This file is created automatically whenever the KvScheduler\n");
    text += QStringLiteral("# *** starts.  It was last created ") + written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QLatin1Char('\n');
    text += QStringLiteral("# \n");
    const std::pair<const char *, QString> lines[] = {
        {"KVJOBQUEUE", e.jobQueue}, {"KVMAILDROPDIR", e.mailDrop}, {"KVEMAILINBOXDIR", e.inbox},
        {"KVEMAILOUTBOXDIR", e.outbox}, {"KVEMAILSENTDIR", e.sent}, {"KVBINDIR", e.bin},
    };
    for (const auto &[name, value] : lines) {
        // Line breaks are dropped so that each folder keeps to one export line.
        QString v = value;
        v.remove(QLatin1Char('\n'));
        v.remove(QLatin1Char('\r'));
        // The separator goes on before the quoting, so it ends up inside the quotes: /opt/bin
        // gives export KVBINDIR='/opt/bin/'. The scripts depend on it, as they join $BIN and the
        // program name with nothing between. Both placeholders are filled by one arg call, so a
        // folder name containing %2 is not taken for a placeholder.
        text += QStringLiteral("export %1=%2\n").arg(QLatin1String(name), shellQuote(fs::withTrailingSeparator(v)));
    }
    return text.toUtf8();
}

Result<void> writeEnvironmentFile(const QString &programDir, const JobEnvironment &environment,
                                  const QDateTime &written)
{
    const QString folder = jobsFolder(programDir);
    if (!QDir().mkpath(folder))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create the folder %1").arg(folder));
    return writeFileAtomically(folder + QLatin1Char('/') + environmentFileName(),
                               environmentFileText(environment, written));
}

namespace {

// Shared head of every script: the job id is checked, the environment read.
const char kHead[] = R"SH(#!/bin/sh
# Started by the scheduler as: sh <this script> <JobId>, in the jobs folder.
cd "$(dirname "$0")" || exit 1
JOB="$1"
case "$JOB" in
  ''|*[!0-9]*) echo "# invalid job id: $JOB"; exit 2 ;;
esac
. ./ENVARS.sh
BIN="$KVBINDIR"
# step <job code> <program> <arguments...>: runs a program and reports a failure.
step() {
  code="$1"; prog="$2"; shift 2
  "$BIN$prog" "$@"
  rc=$?
  if [ "$rc" -ne 0 ]; then
    "${BIN}KvJobError" "$code" "$prog ended with exit code $rc (job $JOB)"
  fi
  return $rc
}
)SH";

} // namespace

QByteArray defaultJobScript(JobKind kind)
{
    // The result of a step is not tested in these bodies: a failed step is reported through
    // KvJobError and the next one still runs. The order therefore matters, since each program
    // works on what the ones before it left.
    QByteArray body;
    switch (kind) {
    case JobKind::Retrieve:
        body = "# Retrieve job: fetch into the mail drop, import into the inbox, split attachments.\n"
               "step EIN KvPop3 \"$JOB.JOB\"\n"
               "step EIN KvMailImport \"$JOB.JOB\"\n"
               "step EIN KvMailSplit /J \"$JOB.JOB\"\n";
        break;
    case JobKind::Send:
        body = "# Send job: trim the list, send, then file the sent and failed messages.\n"
               "step EOUT KvSendLimit \"$JOB.JOB\" 50\n"
               "step EOUT KvSmtp \"$JOB.JOB\"\n"
               "step EOUT KvCheckSent \"$JOB.JOB\"\n";
        break;
    case JobKind::Escalation:
        body = "# Escalation job: escalate, then send the notices it listed.\n"
               "step ESCL KvEscalate \"$JOB.JOB\"\n"
               "step ESCL KvSmtp \"$JOB.JOB\"\n";
        break;
    case JobKind::Publish:
        // The only kind whose step is not given the job file.
        body = "# Publishing job: one unattended run of the status generator.\n"
               "step PUBL KvStatusGen /a\n";
        break;
    }
    // KvJobDone runs after the last step whether or not the steps succeeded, and takes the bare id
    // instead of the file name. The script then exits with 0, so its exit code does not tell
    // whether a step failed.
    return QByteArray(kHead) + body + "\"${BIN}KvJobDone\" \"$JOB\"\nexit 0\n";
}

Result<void> installJobScripts(const QString &programDir)
{
    const QString folder = jobsFolder(programDir);
    if (!QDir().mkpath(folder))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot create the folder %1").arg(folder));
    for (JobKind kind : {JobKind::Retrieve, JobKind::Send, JobKind::Escalation, JobKind::Publish}) {
        const QString path = folder + QLatin1Char('/') + jobScriptName(kind);
        // A script already there keeps both its text and its permissions. A failed write ends the
        // loop, but scripts written before it stay, and a later call goes on with those still
        // absent.
        if (QFile::exists(path))
            continue;
        if (auto r = writeFileAtomically(path, defaultJobScript(kind)); !r)
            return r;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    return {};
}

} // namespace kv::services
