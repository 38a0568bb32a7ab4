/*
 * Exercises the job file from both ends: a builder writes it once for the scheduler's side, then a
 * reader opens it by path, lists its messages and records results in it. Around that path lie the
 * id that names the file, the lookup that turns a program argument into a queue path, the
 * day-number form of dates and the sealing of passwords. Each test works in its own temporary
 * folder, so no state passes from one to another. Keys are often read back in another letter case
 * than they were written, which pins down that lookups ignore case.
 */
#include <services/common/datetimenumber.h>
#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <services/common/jobid.h>
#include <services/common/secrets.h>

#include <secrets/secretbox.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::services;

namespace {

// ASSERT_TRUE returns from this helper only, so a failed open marks the test as failed but the
// caller runs on. The file is closed when f goes out of scope, so its text is on disk before the
// caller opens it.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// An id is fifteen digits: two each for year, month, day, hour, minute and second, then three for
// milliseconds. 7 March 2026, 09:05:04.032 gives 26 03 07 09 05 04 032. The refused strings have
// fourteen digits, sixteen digits, a letter, an extension or a path.
TEST(JobId, FormatAndValidity)
{
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4, 32));
    EXPECT_EQ(formatJobId(t), QStringLiteral("260307090504032"));
    EXPECT_TRUE(isValidJobId(QStringLiteral("260307090504032")));
    for (const char *bad : {"", "26030709050403", "2603070905040321", "26030709050403a", "260307090504032.JOB",
                            "../../etc/passwd"})
        EXPECT_FALSE(isValidJobId(QString::fromLatin1(bad))) << bad;
}

// Two jobs in one millisecond, a clock set back and a job file already in the
// queue never give the same id twice.
TEST(JobId, GeneratorKeepsIdsUnique)
{
    QTemporaryDir dir;
    QDateTime now(QDate(2026, 1, 2), QTime(10, 0, 0, 5));
    writeText(dir.filePath(QStringLiteral("260102100000007.job")), "x"); // another letter case
    // The clock is passed in and captures now by reference, so assigning to now below moves the
    // generator's time without waiting.
    JobIdGenerator gen(dir.path(), [&] { return now; });
    EXPECT_EQ(gen.next(), QStringLiteral("260102100000005"));
    EXPECT_EQ(gen.next(), QStringLiteral("260102100000006"));
    // The clock still stands at 005. 005 and 006 are given out, and 007 is taken by the lower-case
    // file on disk, so the next free id is 008.
    EXPECT_EQ(gen.next(), QStringLiteral("260102100000008"));
    // With the clock at 09:59 the generator counts on from its last id instead of following the
    // time back, which gives 009.
    now = now.addSecs(-60);
    EXPECT_EQ(gen.next(), QStringLiteral("260102100000009"));
    // Once the clock is past the last id, the id comes from the time again.
    now = QDateTime(QDate(2026, 1, 2), QTime(11, 0, 0, 0));
    EXPECT_EQ(gen.next(), QStringLiteral("260102110000000"));
}

TEST(JobFile, BuilderWritesNewThenRenamesAndNeverOverwrites)
{
    QTemporaryDir dir;
    JobFileBuilder builder(dir.path(), QStringLiteral("260102100000005"));
    const QDateTime created(QDate(2026, 1, 2), QTime(10, 0, 0, 5));
    builder.setJobInfo(jobkeys::EmailSend, created);
    builder.set(jobkeys::JobInfo, jobkeys::RetryCount, QStringLiteral("0"));
    builder.setAccount(jobkeys::KvSmtp, {QStringLiteral("smtp.example.com"), QStringLiteral("user"),
                                         QStringLiteral("stored-secret"), {}, QStringLiteral("/opt/kv/EMail/")});
    // Names are cut at their first dot, not their last: ABC.out becomes ABC and G.H.kve becomes G.
    builder.setMessageList({QStringLiteral("ABC.out"), QStringLiteral("DEF"), QStringLiteral("G.H.kve")});
    auto path = builder.finish();
    ASSERT_TRUE(path.ok()) << path.error().toStdString();
    EXPECT_TRUE(path->endsWith(QStringLiteral("/260102100000005.JOB")));
    // The builder writes under newPath() and renames at the end, so nothing may remain under that
    // name after a successful finish.
    EXPECT_FALSE(QFile::exists(builder.newPath()));

    JobFile job(*path);
    EXPECT_EQ(job.type(), QStringLiteral("emailsend"));
    EXPECT_EQ(job.jobId(), QStringLiteral("260102100000005"));
    EXPECT_EQ(job.retryCount(), 0);
    // A missing or unreadable number becomes -1, so the comparison below fails instead of an empty
    // optional being read.
    const double number = parseDateTimeNumber(job.ini().readString(QStringLiteral("JOBINFO"),
                                                                   QStringLiteral("JobCreated"), {}))
                              .value_or(-1);
    EXPECT_EQ(fromDateTimeNumber(number), created);
    const auto account = job.mailAccount(QStringLiteral("KVSMTP"));
    EXPECT_EQ(account.server, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(account.storedPassword, QStringLiteral("stored-secret"));
    // The account was stored with an empty authentication type, which reads back as auto.
    EXPECT_EQ(account.authType, QStringLiteral("auto"));
    const auto list = job.listedMessages();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name, QStringLiteral("ABC"));
    EXPECT_EQ(list[2].name, QStringLiteral("G"));

    QFile raw(*path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Checks the raw bytes, since the reader would hide a change in section order, key order or
    // the CRLF line ends.
    EXPECT_TRUE(raw.readAll().startsWith("[jobinfo]\r\ntype=emailsend\r\njobid=260102100000005\r\n"));

    // A second builder with an id already in use must fail in finish() and leave the first job's
    // content as it was: the type is still emailsend, not isp.
    JobFileBuilder again(dir.path(), QStringLiteral("260102100000005"));
    again.setJobInfo(jobkeys::Isp, created);
    EXPECT_FALSE(again.finish().ok());
    EXPECT_EQ(JobFile(*path).type(), QStringLiteral("emailsend"));
}

TEST(JobFile, LocateFindsAnyCaseAndRefusesPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("JobQueue")));
    EXPECT_EQ(jobQueueFolder(dir.path()), dir.path() + QStringLiteral("/JobQueue"));
    const QString queue = jobQueueFolder(dir.path());
    writeText(queue + QStringLiteral("/260102100000005.job"), "[jobinfo]\r\ntype=isp\r\n");
    auto found = locateJobFile(queue, QStringLiteral("260102100000005.JOB"));
    ASSERT_TRUE(found.ok()) << found.error().toStdString();
    // The path returned carries the name as it is on disk, not the spelling asked for.
    EXPECT_EQ(*found, queue + QStringLiteral("/260102100000005.job"));
    // A name that could leave the queue is refused as input; a good name that
    // is not there is not found.
    for (const char *bad : {"", "../260102100000005.JOB", "sub/260102100000005.JOB", "..", "/etc/passwd"})
        EXPECT_TRUE(locateJobFile(queue, QString::fromLatin1(bad)).failedWith(kv::ErrorKind::InvalidInput)) << bad;
    EXPECT_TRUE(locateJobFile(queue, QStringLiteral("260102100000006.JOB")).failedWith(kv::ErrorKind::NotFound));
}

// The first argument of a job program names its job file in the queue only;
// a full path, even to an existing job file, is looked for there too.
TEST(JobFile, JobFileFromArgumentsReportsCodesTwoAndThree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("JOBQUEUE")));
    const QString queue = jobQueueFolder(dir.path());
    writeText(queue + QStringLiteral("/260102100000005.job"), "[jobinfo]\r\ntype=isp\r\n");
    const QString fullPath = queue + QStringLiteral("/260102100000005.job");
    struct Row { QStringList arguments; int code; QString text; };
    const Row rows[] = {
        {{}, 2, QStringLiteral("Missing required job parameter.")},
        {{QStringLiteral("  ")}, 2, QStringLiteral("Missing required job parameter.")},
        {{QStringLiteral("260102100000006.JOB")}, 3,
         QStringLiteral("Job file %1/260102100000006.JOB not found.").arg(queue)},
        {{fullPath}, 3, QStringLiteral("Job file %1/%2 not found.").arg(queue, fullPath)},
        {{QStringLiteral("260102100000005.JOB"), QStringLiteral("more")}, 0, QString()},
    };
    // code starts at 0 and changes only through the callback, so the last row also shows that
    // success reports nothing. That row finds the .job file by its .JOB name and ignores the extra
    // argument.
    for (const Row &r : rows) {
        int code = 0;
        QString text;
        const auto path = jobFileFromArguments(r.arguments, dir.path(), [&](int c, const QString &t) {
            code = c;
            text = t;
        });
        EXPECT_EQ(code, r.code) << r.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(path.has_value(), r.code == 0);
        if (path)
            EXPECT_EQ(*path, fullPath);
    }
}

// A limited send job lists empty entries above count that no reader reaches;
// a second run passes over what is already SENT.
TEST(JobFile, BareFileNames)
{
    // Both slash and backslash count as separators. Of the names made of dots only "." and ".."
    // are refused, as "..." is an ordinary file name.
    const struct { const char *name; bool bare; } rows[] = {
        {"2412011200000001.JOB", true}, {"ABC.ESM", true}, {"", false}, {".", false}, {"..", false},
        {"../x.JOB", false}, {"a/b", false}, {"a\\b", false}, {"...", true},
    };
    for (const auto &r : rows)
        EXPECT_EQ(isBareFileName(QString::fromLatin1(r.name)), r.bare) << r.name;
}

TEST(JobFile, MessageListRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.JOB"));
    writeText(path, "[jobinfo]\r\ntype=emailsend\r\n[email]\r\ncount=4\r\nMSG1=A\r\nMSG2=B\r\nMSG3=C\r\nMSG4=D\r\n"
                    "MSG5=stale\r\n");
    JobFile job(path);
    // MSG5 lies above count=4 and so is not part of the list.
    EXPECT_EQ(job.listedMessages().size(), 4);
    auto removed = job.limitMessages(2);
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(*removed, (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(job.messageCount(), 2);
    // A cut entry keeps its key with an empty value. The default "x" would come back if the key
    // were gone.
    EXPECT_EQ(job.ini().readString(QStringLiteral("email"), QStringLiteral("MSG3"), QStringLiteral("x")), QString());
    EXPECT_TRUE(job.ini().valueExists(QStringLiteral("email"), QStringLiteral("MSG4")));
    ASSERT_EQ(job.listedMessages().size(), 2);
    // A limit above the current count of 2 cuts nothing and succeeds with an empty list.
    EXPECT_TRUE(job.limitMessages(5)->isEmpty());

    ASSERT_TRUE(job.markSent(QStringLiteral("A")).ok());
    EXPECT_TRUE(job.isSent(QStringLiteral("a")));
    EXPECT_FALSE(job.isSent(QStringLiteral("B")));
    // "sent" in another case counts too.
    ASSERT_TRUE(job.ini().writeString(QStringLiteral("STATUS"), QStringLiteral("B"), QStringLiteral("sent")).ok());
    EXPECT_TRUE(job.isSent(QStringLiteral("B")));
}

// An escalation job's list grows one notice at a time; a notice listed with
// its extension is marked and found under its base name.
TEST(JobFile, EscalationNoticesAreAppended)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.JOB"));
    writeText(path, "[jobinfo]\r\ntype=escalation\r\n");
    JobFile job(path);
    const QString notice = QStringLiteral("0123456789ABCDEF0123456789ABCDEF.ESM");
    ASSERT_TRUE(job.addMessage(notice).ok());
    ASSERT_TRUE(job.addMessage(QStringLiteral("FEDCBA98765432100123456789ABCDEF.ESM")).ok());
    EXPECT_EQ(job.messageCount(), 2);
    // addMessage keeps the extension in the list, unlike the builder's setMessageList, which drops
    // it.
    EXPECT_EQ(job.listedMessages().first().name, notice);
    ASSERT_TRUE(job.markSent(notice).ok());
    // The status key is the name without .ESM. isSent has to shorten the name in the same way, or
    // a notice already sent would look unsent.
    EXPECT_EQ(job.ini().readString(QStringLiteral("status"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), {}),
              QStringLiteral("SENT"));
    EXPECT_TRUE(job.isSent(notice));
}

TEST(JobFile, ImportedList)
{
    // The reader accepts a path with no file behind it: the list is empty, and the first
    // addImportedFile creates the file.
    QTemporaryDir dir;
    JobFile job(dir.filePath(QStringLiteral("r.JOB")));
    EXPECT_FALSE(job.exists());
    EXPECT_TRUE(job.importedFiles().isEmpty());
    ASSERT_TRUE(job.addImportedFile(QStringLiteral("/srv/kv/PostOfficeBoxes/In/1.kve")).ok());
    ASSERT_TRUE(job.addImportedFile(QStringLiteral("/srv/kv/PostOfficeBoxes/In/2.kve")).ok());
    EXPECT_EQ(job.importedFiles().size(), 2);
    EXPECT_EQ(job.ini().readInteger(QStringLiteral("Imported"), QStringLiteral("count"), 0), 2);
}

// Dates are days since 30 December 1899 with the time as a fraction of a day. 1 January 1900 at
// 18:00 is two days plus 18/24, so 2.75.
TEST(DateTimeNumber, RoundTripAndKnownValues)
{
    EXPECT_DOUBLE_EQ(toDateTimeNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(toDateTimeNumber(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    EXPECT_EQ(dayNumber(QDate(2026, 1, 1)), 46023);
    const QDateTime t(QDate(2026, 12, 17), QTime(18, 54, 21, 123));
    // A millisecond is about 0.0000000116 of a day, so the text form needs enough decimals for the
    // 123 ms to survive the round trip.
    EXPECT_EQ(fromDateTimeNumber(*parseDateTimeNumber(formatDateTimeNumber(toDateTimeNumber(t)))), t);
    // A decimal comma is read like a point, here as noon on 1 January 2026.
    EXPECT_EQ(parseDateTimeNumber(QStringLiteral("46023,5")), 46023.5);
    EXPECT_FALSE(parseDateTimeNumber(QStringLiteral("x")).has_value());
}

// Passwords travel sealed: the job file holds the stored form, never the
// plain text, and a job program opens it with the server folder's key.
TEST(JobFile, PasswordsStaySealed)
{
    QTemporaryDir server;
    ASSERT_TRUE(QDir(server.path()).mkpath(QStringLiteral("Configuration")));
    auto sealed = kv::secrets::protectSecret(server.path(), QStringLiteral("hunter2"));
    ASSERT_TRUE(sealed.ok()) << sealed.error().toStdString();
    JobFileBuilder builder(server.path(), QStringLiteral("260102100000005"));
    builder.setJobInfo(jobkeys::EmailRetrieve, QDateTime::currentDateTime());
    builder.setAccount(jobkeys::KvPop3, {QStringLiteral("pop.example.com"), QStringLiteral("u"), *sealed, {}, {}});
    auto path = builder.finish();
    ASSERT_TRUE(path.ok());
    QFile raw(*path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("hunter2"));
    const auto account = JobFile(*path).mailAccount(jobkeys::KvPop3);
    // The reader hands back the sealed form untouched; opening it is a separate step that needs
    // the server folder.
    EXPECT_EQ(account.storedPassword, *sealed);
    const SecretRevealer reveal = secretRevealerFor(server.path());
    EXPECT_EQ(reveal(account.storedPassword).valueOr({}), QStringLiteral("hunter2"));
    // A stored value that is not in sealed form passes through unchanged, so job files holding a
    // plain password can still be used.
    EXPECT_EQ(reveal(QStringLiteral("legacy-plain")).valueOr({}), QStringLiteral("legacy-plain"));
}
