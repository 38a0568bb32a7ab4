/*
 * Tests the shell side of the jobs: the environment file the scripts read, the command that starts
 * a script, and the installed scripts themselves. Some tests compare text only; the others write
 * into a temporary folder and run /bin/sh there. The chain test puts stubs in place of the job
 * programs, and each stub logs its name and arguments, so the log shows which programs ran and in
 * what order. The scripts find the stubs through the bin folder named in the environment file, so
 * that file is written before a script is launched.
 */
#include <services/common/jobscripts.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::services;

namespace {

// Returns nothing for a missing file, so a script that called no program compares as an empty log.
QByteArray readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE works here because the function returns void, but it leaves only this function: the
// caller goes on after a failure. The file is closed first, so its text is written out before
// anyone starts it.
void writeExecutable(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(JobScripts, EnvironmentFileText)
{
    // Some folders are given with a final slash and some without. Each must come out with exactly
    // one: /srv/kv/JOBQUEUE gains a slash, while /srv/kv/Out/ stays as it is.
    const JobEnvironment env{QStringLiteral("/srv/kv/JOBQUEUE"), QStringLiteral("/opt/s/email/"),
                             QStringLiteral("/srv/kv/PostOfficeBoxes/In"), QStringLiteral("/srv/kv/Out/"),
                             QStringLiteral("/srv/kv/Sent/"), QStringLiteral("/opt/s/bin")};
    const QByteArray text = environmentFileText(env, QDateTime(QDate(2026, 12, 17), QTime(18, 0)));
    EXPECT_EQ(text, QByteArray("# *** This file is created automatically whenever the KvScheduler\n"
                               "# *** starts.  It was last created 2026-12-17 18:00:00\n"
                               "# \n"
                               "export KVJOBQUEUE='/srv/kv/JOBQUEUE/'\n"
                               "export KVMAILDROPDIR='/opt/s/email/'\n"
                               "export KVEMAILINBOXDIR='/srv/kv/PostOfficeBoxes/In/'\n"
                               "export KVEMAILOUTBOXDIR='/srv/kv/Out/'\n"
                               "export KVEMAILSENTDIR='/srv/kv/Sent/'\n"
                               "export KVBINDIR='/opt/s/bin/'\n"));
}

// Folder names with quotes, blanks and command substitutions reach the
// scripts as text and run nothing.
TEST(JobScripts, EnvironmentValuesAreNeverRun)
{
    QTemporaryDir dir;
    // The apostrophe matters most here: the values are written in single quotes, so an unescaped
    // one would end the string and let the shell run the rest.
    const QString evil = dir.filePath(QStringLiteral("it's $(touch pwned) `touch pwned2` ; x"));
    JobEnvironment env;
    env.jobQueue = evil;
    env.bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(writeEnvironmentFile(dir.path(), env).ok());
    QProcess sh;
    // touch is given relative names, so a substitution that did run would leave its file below
    // this folder.
    sh.setWorkingDirectory(dir.path());
    // The file is sourced into the same shell that prints the variable, and printf %s adds no line
    // break, so the output can be compared with the folder name as it is.
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(". jobs/ENVARS.sh; printf %s \"$KVJOBQUEUE\"")});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), evil + QLatin1Char('/'));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("jobs/pwned"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("jobs/pwned2"))));
}

TEST(JobScripts, LaunchTakesOnlyJobIds)
{
    auto launch = jobLaunch(QStringLiteral("/opt/sched"), JobKind::Send, QStringLiteral("260102100000005"));
    ASSERT_TRUE(launch.ok());
    EXPECT_EQ(launch->program, QStringLiteral("/bin/sh"));
    // Script and job id are separate arguments, so no command line is put together from text that
    // a shell would parse again.
    EXPECT_EQ(launch->arguments,
              (QStringList{QStringLiteral("/opt/sched/jobs/sendmail.sh"), QStringLiteral("260102100000005")}));
    EXPECT_EQ(launch->workingDirectory, QStringLiteral("/opt/sched/jobs"));
    // An id with anything but a plain job number in it, here a semicolon and blanks, gives an
    // error and no launch.
    EXPECT_FALSE(jobLaunch(QStringLiteral("/opt/sched"), JobKind::Send, QStringLiteral("1; rm -rf /")).ok());
    EXPECT_EQ(jobScriptName(JobKind::Retrieve), QStringLiteral("checkmail.sh"));
    EXPECT_EQ(jobScriptName(JobKind::Escalation), QStringLiteral("ESCALATE.sh"));
    EXPECT_EQ(jobScriptName(JobKind::Publish), QStringLiteral("ISPUBLISH.sh"));
}

// The installed scripts run the job programs in order with the job file's
// name, report a failing step with KvJobError and always end with KvJobDone.
TEST(JobScripts, ScriptsChainTheProgramsAndEndWithJobDone)
{
    QTemporaryDir dir;
    // The blank in the folder name makes the test fail if a script uses one of its paths unquoted.
    const QString program = dir.filePath(QStringLiteral("sched dir"));
    const QString bin = program + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString log = dir.filePath(QStringLiteral("calls.log"));
    // Each call appends one line with the program's base name and its arguments, so the log keeps
    // the order of the calls.
    const QByteArray stub = "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + log.toUtf8() + "'\n";
    for (const char *name : {"KvPop3", "KvMailSplit", "KvJobDone", "KvJobError", "KvSendLimit", "KvSmtp",
                             "KvCheckSent", "KvEscalate", "KvStatusGen"})
        writeExecutable(bin + QLatin1Char('/') + QLatin1String(name), stub);
    // KvMailImport logs its call like the others and then fails with exit code 3, which sends the
    // Retrieve script through its error branch.
    writeExecutable(bin + QStringLiteral("/KvMailImport"), stub + "exit 3\n");
    ASSERT_TRUE(installJobScripts(program).ok());
    JobEnvironment env;
    env.bin = bin;
    ASSERT_TRUE(writeEnvironmentFile(program, env).ok());

    struct Row { JobKind kind; QByteArray calls; };
    // In the Retrieve row the failed import is reported by KvJobError, yet KvMailSplit still runs
    // after it. The job programs that take the job get its file name, 260102100000005.JOB, while
    // KvJobDone gets the bare id.
    const Row rows[] = {
        {JobKind::Retrieve, "KvPop3 260102100000005.JOB\nKvMailImport 260102100000005.JOB\n"
                            "KvJobError EIN KvMailImport ended with exit code 3 (job 260102100000005)\n"
                            "KvMailSplit /J 260102100000005.JOB\nKvJobDone 260102100000005\n"},
        {JobKind::Send, "KvSendLimit 260102100000005.JOB 50\nKvSmtp 260102100000005.JOB\n"
                        "KvCheckSent 260102100000005.JOB\nKvJobDone 260102100000005\n"},
        {JobKind::Escalation, "KvEscalate 260102100000005.JOB\nKvSmtp 260102100000005.JOB\nKvJobDone 260102100000005\n"},
        {JobKind::Publish, "KvStatusGen /a\nKvJobDone 260102100000005\n"},
    };
    for (const Row &row : rows) {
        // Each row starts without a log, so it sees only its own calls.
        QFile::remove(log);
        auto launch = jobLaunch(program, row.kind, QStringLiteral("260102100000005"));
        ASSERT_TRUE(launch.ok());
        QProcess p;
        p.setWorkingDirectory(launch->workingDirectory);
        p.start(launch->program, launch->arguments);
        ASSERT_TRUE(p.waitForFinished(20000));
        // The script ends with 0 even in the Retrieve row, where one step ended with 3; the
        // failure is told through KvJobError alone.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        EXPECT_EQ(readText(log), row.calls) << jobScriptName(row.kind).toStdString();
    }

    // A bad job id stops the script before anything runs.
    QFile::remove(log);
    // The script is started directly because jobLaunch would already refuse this id. This way the
    // script's own check is put to the test.
    QProcess bad;
    bad.setWorkingDirectory(jobsFolder(program));
    bad.start(QStringLiteral("/bin/sh"), {jobsFolder(program) + QStringLiteral("/sendmail.sh"), QStringLiteral("1;x")});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_NE(bad.exitCode(), 0);
    // The log was removed just before, and a stub would have created it again, so its absence
    // shows that no program ran.
    EXPECT_FALSE(QFile::exists(log));

    // An administrator's own script is kept.
    const QString own = jobsFolder(program) + QStringLiteral("/ESCALATE.sh");
    // This replaces the ESCALATE.sh that the first install put there, so the second install meets
    // a file with other contents.
    writeExecutable(own, "#!/bin/sh\necho own\n");
    ASSERT_TRUE(installJobScripts(program).ok());
    EXPECT_EQ(readText(own), QByteArray("#!/bin/sh\necho own\n"));
}
