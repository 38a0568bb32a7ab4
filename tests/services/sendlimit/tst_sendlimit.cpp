// The send limiter on real job files and message files in a temporary server folder.

#include "mailoutfixture.h"

#include <sendlimit/sendlimit.h>

#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace kv::services;
using namespace kvtest::mailout;

namespace {

// Gives names of 16 characters, 14 zeros and two upper-case hex digits: 1 becomes 0000000000000001
// and 15 ends in 0F. Above 255 the number needs a third digit and the name grows longer.
QStringList names(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("00000000000000%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    return list;
}

// A job of `count` messages in a server folder of its own. A run renames message files and empties
// entries, so each case builds a new Job instead of sharing one.
struct Job {
    ServerFolder server;
    QStringList listed;
    QString jobName;

    explicit Job(int count)
    {
        listed = names(count);
        // The blind copy gives each message a .BCC companion, which the cutting test expects to
        // find still in place afterwards.
        for (const QString &n : listed)
            server.writeOutgoing({.baseName = n, .to = {QStringLiteral("a@example.test")}, .bcc = {QStringLiteral("b@example.test")}});
        jobName = server.writeSendJob(listed, QStringLiteral("127.0.0.1"));
    }
    // Runs the limiter inside this process with the folders passed directly, so these tests do not
    // depend on environment variables.
    RunResult run(const QStringList &arguments)
    {
        const SendLimitEnvironment env{server.jobQueue(), server.out()};
        return server.runInProcess([&](JobProgramFrame &frame) { return runKvSendLimit(arguments, env, frame); });
    }
};

} // namespace

TEST(SendLimitArgument, WholeNumbersOnly)
{
    struct Row { const char *text; int limit; };
    // Text that is no whole number, the empty text included, gives a limit of 1. Blanks around a
    // number are ignored, and a negative number becomes 0, so -4 means that nothing is sent rather
    // than that there is no limit.
    const Row rows[] = {{"50", 50}, {"0", 0}, {"", 1}, {"ten", 1}, {"3.5", 1}, {" 7 ", 7}, {"-4", 0}};
    for (const Row &r : rows)
        EXPECT_EQ(sendLimitArgument(QString::fromLatin1(r.text)), r.limit) << r.text;
}

// Cases of one job of five messages: the limit given, the count and the
// messages left in the job afterwards.
TEST(SendLimit, CutsTheListAndHandsTheRestBack)
{
    struct Row { const char *name; QStringList arguments; int count; bool limitedNotice; };
    const Row rows[] = {
        {"limit 2", {QStringLiteral("%JOB%"), QStringLiteral("2")}, 2, true},
        {"limit 0 hands every message back", {QStringLiteral("%JOB%"), QStringLiteral("0")}, 0, true},
        {"text is no number: 1", {QStringLiteral("%JOB%"), QStringLiteral("many")}, 1, true},
        {"no limit: 1", {QStringLiteral("%JOB%")}, 1, true},
        {"count equal to the limit: unchanged", {QStringLiteral("%JOB%"), QStringLiteral("5")}, 5, false},
        {"limit above the count: unchanged", {QStringLiteral("%JOB%"), QStringLiteral("50")}, 5, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Job job(5);
        QStringList arguments = r.arguments;
        // The job's name is known only once the Job has been written, so the rows carry a marker
        // in its place.
        arguments[0] = job.jobName;
        const RunResult result = job.run(arguments);
        EXPECT_EQ(result.exitCode, 0);
        const JobFile file = job.server.job(job.jobName);
        EXPECT_EQ(file.messageCount(), r.count);
        // With limit 2, MSG1 and MSG2 keep their names and their .out files. MSG3 to MSG5 are
        // emptied and their files now end in .KVE. Positions do not shift, so entry i + 1 still
        // belongs to listed[i].
        for (int i = 0; i < 5; ++i) {
            const QString base = job.listed[i];
            // The default "?" tells a missing key from an empty one: a removed key would read as
            // "?" and fail the comparison below.
            const QString entry = file.ini().readString(QStringLiteral("email"), QStringLiteral("MSG%1").arg(i + 1), QStringLiteral("?"));
            if (i < r.count) {
                EXPECT_EQ(entry, base);
                EXPECT_TRUE(job.server.exists(job.server.out() + base + QStringLiteral(".out")));
            } else {
                EXPECT_EQ(entry, QString()) << "the key stays, emptied";
                EXPECT_TRUE(job.server.exists(job.server.out() + base + QStringLiteral(".KVE")));
                EXPECT_FALSE(job.server.exists(job.server.out() + base + QStringLiteral(".out")));
            }
            EXPECT_TRUE(job.server.exists(job.server.out() + base + QStringLiteral(".BCC"))) << "companions stay";
        }
        // The limit as the program should understand it: "many" and a missing argument both give
        // 1. It is reported as given even where nothing is cut, so five messages under a limit of
        // 50 still show 50.
        const int limit = r.arguments.size() > 1 ? sendLimitArgument(r.arguments[1]) : 1;
        EXPECT_TRUE(result.hasNotice(QStringLiteral("KVSENDLIMIT : %1 (%2)").arg(job.jobName).arg(limit), 0));
        // Compares both ways: the notice must appear when messages were cut and must be absent
        // when the job was left unchanged.
        EXPECT_EQ(result.hasNotice(QStringLiteral("Limited outbound email job to %1 email messages.").arg(r.count), 0),
                  r.limitedNotice);
        EXPECT_TRUE(result.output.contains(QStringLiteral("Processing Job: ") + job.jobName));
        EXPECT_TRUE(result.output.contains(QStringLiteral("Limiting send e-mail count to %1").arg(limit)));
        EXPECT_TRUE(result.output.startsWith(QString::fromUtf8("KvSendLimit þ Version ")));
    }
}

TEST(SendLimit, LeavesOtherJobKindsAlone)
{
    Job job(3);
    // Changes the type after the job is written. A limit of 1 would cut two of the three messages
    // of a send job, so an untouched list shows that the type was looked at.
    job.server.job(job.jobName).ini().writeString(QStringLiteral("jobinfo"), QStringLiteral("type"), QStringLiteral("escalation"));
    const RunResult result = job.run({job.jobName, QStringLiteral("1")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(job.server.job(job.jobName).messageCount(), 3);
    EXPECT_EQ(job.server.files(job.server.out()).filter(QStringLiteral(".out")).size(), 3);
}

TEST(SendLimit, BlanksEntriesWhoseFilesAreMissing)
{
    Job job(4);
    // The fourth message lies above the limit of 2 and has no file to rename. Its entry must be
    // emptied all the same, and the third must still go back to pending.
    QFile::remove(job.server.out() + job.listed[3] + QStringLiteral(".out"));
    const RunResult result = job.run({job.jobName, QStringLiteral("2")});
    EXPECT_EQ(result.exitCode, 0);
    const JobFile file = job.server.job(job.jobName);
    EXPECT_EQ(file.messageCount(), 2);
    EXPECT_EQ(file.ini().readString(QStringLiteral("email"), QStringLiteral("MSG4"), QStringLiteral("?")), QString());
    EXPECT_TRUE(job.server.exists(job.server.out() + job.listed[2] + QStringLiteral(".KVE")));
}

// Without the Out folder the cut messages could not go back to pending: the
// job is then left whole (it sends more than the limit, but loses nothing).
TEST(SendLimit, WithoutTheOutFolderTheJobStaysWhole)
{
    // Covers both an outbox that is not set and one that names a folder which does not exist; the
    // two must end alike.
    for (const QString &outbox : {QString(), QStringLiteral("/nonexistent-kv-outbox/")}) {
        SCOPED_TRACE(outbox.toStdString());
        Job job(3);
        // Job::run would pass the real Out folder, so the environment is built here with the
        // outbox under test.
        const SendLimitEnvironment env{job.server.jobQueue(), outbox};
        const RunResult result = job.server.runInProcess(
            [&](JobProgramFrame &frame) { return runKvSendLimit({job.jobName, QStringLiteral("1")}, env, frame); });
        EXPECT_EQ(result.exitCode, 0);
        const JobFile file = job.server.job(job.jobName);
        EXPECT_EQ(file.messageCount(), 3);
        for (const QString &base : job.listed) {
            EXPECT_TRUE(job.server.exists(job.server.out() + base + QStringLiteral(".out")));
            // The entry number comes from the position in the list, so listed[0] is read from
            // MSG1. A lost or emptied entry gives an empty string and fails.
            EXPECT_EQ(file.ini().readString(QStringLiteral("email"), QStringLiteral("MSG%1").arg(job.listed.indexOf(base) + 1),
                                            QString()),
                      base);
        }
        // The exit code stays 0, so this notice at error level is what tells of the skipped limit.
        EXPECT_TRUE(result.hasNotice(
            QStringLiteral("KvSendLimit Error: KVEMAILOUTBOXDIR does not name the Out folder; the job is not limited"),
            LogLevelError));
    }
}

TEST(SendLimit, MissingJobFileIsOnlyReported)
{
    // A name with a folder part is reported as a missing job, just like an unknown name or no name
    // at all.
    const struct { const char *name; QStringList arguments; } rows[] = {
        {"no argument", {}},
        {"no such job", {QStringLiteral("261217999999999.JOB")}},
        {"a path instead of a name", {QStringLiteral("../JOBQUEUE/x.JOB")}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Job job(1);
        const RunResult result = job.run(r.arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.hasNotice(QStringLiteral("KvSendLimit Error: Missing Job file"), 0));
        // The valid job that lies in the same queue must not be touched by any of these calls.
        EXPECT_EQ(job.server.job(job.jobName).messageCount(), 1);
    }
}

// The program itself, with its folders from the environment as the job script sets them.
TEST(SendLimitProgram, TakesItsFoldersFromTheEnvironment)
{
    Job job(3);
    QProcessEnvironment env;
    // The folders travel in these two variables, while the job name and the limit are arguments.
    // KVEMAILOUTBOXDIR is also the name that the error notice gives when the Out folder is
    // missing.
    env.insert(QStringLiteral("KVJOBQUEUE"), job.server.jobQueue());
    env.insert(QStringLiteral("KVEMAILOUTBOXDIR"), job.server.out());
    const RunResult result = job.server.runProgram(QStringLiteral("KvSendLimit"), {job.jobName, QStringLiteral("1")}, env);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(job.server.job(job.jobName).messageCount(), 1);
    EXPECT_TRUE(job.server.exists(job.server.out() + job.listed[1] + QStringLiteral(".KVE")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("Limited outbound email job to 1 email messages.")));
}

// A count of 2,000,000,000 over three entries is cut like a count of three:
// the entries above the limit go back to pending, and nothing walks the
// numbers up to the count.
TEST(SendLimit, HugeCountIsCheckedAgainstTheEntries)
{
    Job job(3);
    // The write is asserted because the job would otherwise keep its count of three, and every
    // check below would pass without testing the huge count.
    ASSERT_TRUE(job.server.job(job.jobName).ini().writeString(QStringLiteral("email"), QStringLiteral("count"),
                                                              QStringLiteral("2000000000")).ok());
    const RunResult result = job.run({job.jobName, QStringLiteral("1")});
    EXPECT_EQ(result.exitCode, 0);
    const JobFile file = job.server.job(job.jobName);
    EXPECT_EQ(file.messageCount(), 1);
    EXPECT_TRUE(job.server.exists(job.server.out() + job.listed[0] + QStringLiteral(".out")));
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(job.server.exists(job.server.out() + job.listed[i] + QStringLiteral(".KVE"))) << i;
    EXPECT_TRUE(result.hasNotice(QStringLiteral("Limited outbound email job to 1 email messages."), 0));
}

// A list of 5,000 is cut to 50: the 4,950 cut messages all go back to
// pending, the 50 kept stay in the job.
TEST(SendLimit, LongListIsCutWhole)
{
    ServerFolder server;
    QStringList listed;
    // Here the whole number is padded to 16 hex digits, so the names keep one length up to the
    // end: 50 ends in 0032 and 5000 in 1388.
    for (int i = 1; i <= 5000; ++i) {
        const QString base = QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')).toUpper();
        listed << base;
        // Writes a minimal message directly, with no companion file. Each file is closed at the
        // end of its pass, so 5,000 handles are never open together.
        QFile file(server.out() + base + QStringLiteral(".out"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Subject: x\r\n\r\nx\r\n");
    }
    const QString jobName = server.writeSendJob(listed, QStringLiteral("127.0.0.1"));
    const SendLimitEnvironment env{server.jobQueue(), server.out()};
    const RunResult result = server.runInProcess(
        [&](JobProgramFrame &frame) { return runKvSendLimit({jobName, QStringLiteral("50")}, env, frame); });
    EXPECT_EQ(result.exitCode, 0);
    const JobFile file = server.job(jobName);
    EXPECT_EQ(file.messageCount(), 50);
    const QStringList files = server.files(server.out());
    // 50 and 4,950 add up to the 5,000 written, so no message was lost or left under both names.
    EXPECT_EQ(files.filter(QStringLiteral(".out")).size(), 50);
    EXPECT_EQ(files.filter(QStringLiteral(".KVE")).size(), 4950);
    // The two sides of the cut: listed[49] is the fiftieth message and the last one kept,
    // listed[50] the first one handed back.
    EXPECT_TRUE(server.exists(server.out() + listed[49] + QStringLiteral(".out")));
    EXPECT_TRUE(server.exists(server.out() + listed[50] + QStringLiteral(".KVE")));
}
