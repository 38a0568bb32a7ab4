// The sent-mail checker on real message files and a real database (SQLite
// and PostgreSQL) made from the schema.

#include "mailoutfixture.h"

#include <checksent/checksent.h>
#include <checksent/sentfiling.h>
#include <services/common/postoffice.h>

#include <dbfixture.h>
#include <newdb/newdatabase.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kv::services;
using namespace kvtest::mailout;

namespace {

struct SentRow {
    QString fileName, subject, to;
    QDateTime dateSent;
};

class CheckSentTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("first-Password-1");
        auto created = kv::newdb::createSchema(*db, o);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
    }

    RunResult check(const QStringList &arguments, bool withDatabase = true)
    {
        CheckSentOptions options;
        options.serverDir = server.path();
        if (withDatabase)
            // Opened on the job's own thread, as the program opens it.
            options.openDatabase = [this] { return testDb->connect(); };
        else
            options.openDatabase = []() -> kv::Result<std::shared_ptr<kv::db::Connection>> {
                return kv::makeError(QStringLiteral("Cannot open the test database."));
            };
        options.now = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0)); };
        return server.runInProcess([&](JobProgramFrame &frame) {
            frame.setJobType(JobTypeEmailOut);
            return runKvCheckSent(arguments, options, frame);
        });
    }

    QList<SentRow> rows()
    {
        QList<SentRow> list;
        auto rs = db->query(QStringLiteral("select FILENAME, MSGSUBJECT, MSGTO, DATESENT from EMAILSENTBOX order by SENTBOX_ID"));
        EXPECT_TRUE(rs.ok()) << rs.error().toStdString();
        if (!rs)
            return list;
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
            list.push_back({(*rs)->value(0).toString(), (*rs)->value(1).toString(), (*rs)->value(2).toString(),
                            (*rs)->value(3).toDateTime()});
        return list;
    }

    // A job of `count` messages whose first `sent` are marked as sent; returns their base names.
    QStringList job(int count, int sent, QString *jobName)
    {
        QStringList names;
        for (int i = 1; i <= count; ++i) {
            const QString base = QStringLiteral("00000000000000%1").arg(i, 2, 10, QLatin1Char('0'));
            names << base;
            server.writeOutgoing({.baseName = base, .to = {QStringLiteral("to%1@example.test").arg(i)},
                                  .bcc = {QStringLiteral("hidden@example.test")},
                                  .subject = QStringLiteral("Subject %1").arg(i)});
        }
        *jobName = server.writeSendJob(names, QStringLiteral("127.0.0.1"));
        JobFile file = server.job(*jobName);
        for (int i = 0; i < sent; ++i)
            EXPECT_TRUE(file.markSent(names[i]).ok());
        // The sender's transcript beside the job file.
        QFile log(server.jobQueue() + QFileInfo(*jobName).completeBaseName() + QStringLiteral(".log"));
        EXPECT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("[SMTP.LOGIN]\r\n250 OK\r\n");
        return names;
    }

    bool inSent(const QString &base) const { return QFile::exists(server.sent() + base + QStringLiteral(".KVE")); }
    bool inOut(const QString &base, const QString &ext) const { return QFile::exists(server.out() + base + ext); }

    ServerFolder server;
};

} // namespace

TEST_P(CheckSentTest, EmptyJobIsComplete)
{
    const QString jobName = server.writeSendJob({}, QStringLiteral("127.0.0.1"));
    const RunResult r = check({jobName});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QString::fromUtf8("þ There are no sent messages to process")));
    EXPECT_TRUE(r.output.contains(QString::fromUtf8("þ Complete list.  Safe to delete existing job.")));
    EXPECT_TRUE(r.output.contains(QStringLiteral("= Marked as sent 0 email messages.")));
    EXPECT_FALSE(r.hasNotice(QStringLiteral("Marked as sent 0 email messages")));
    EXPECT_TRUE(rows().isEmpty());
}

// Two of three sent: two rows and Sent files, one failed message with the
// transcript beside it, exit code 2.
TEST_P(CheckSentTest, FilesSentAndFailedMessages)
{
    QString jobName;
    const QStringList names = job(3, 2, &jobName);
    const RunResult r = check({jobName});
    EXPECT_EQ(r.exitCode, 2) << r.output.toStdString();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(inSent(names[i]));
        EXPECT_FALSE(inOut(names[i], QStringLiteral(".out")));
        EXPECT_FALSE(inOut(names[i], QStringLiteral(".BCC")));
    }
    EXPECT_TRUE(inOut(names[2], QStringLiteral(".KVF")));
    EXPECT_TRUE(inOut(names[2], QStringLiteral(".BCC")));
    EXPECT_EQ(server.read(server.out() + names[2] + QStringLiteral(".LOG")), QByteArray("[SMTP.LOGIN]\r\n250 OK\r\n"));
    const auto list = rows();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].fileName, names[0] + QStringLiteral(".KVE"));
    EXPECT_EQ(list[0].subject, QStringLiteral("Subject 1"));
    EXPECT_EQ(list[0].to, QStringLiteral("to1@example.test"));
    EXPECT_EQ(list[0].dateSent, QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0)));
    EXPECT_TRUE(r.hasNotice(QStringLiteral("Marked as sent 2 email messages"), 2));
    EXPECT_TRUE(r.output.contains(QString::fromUtf8("þ Incomplete list.  Setting exit code to 2.")));
    EXPECT_TRUE(r.output.contains(QStringLiteral("TO: to1@example.test")));
    EXPECT_TRUE(r.output.contains(QStringLiteral("SUBJ: Subject 1")));
}

TEST_P(CheckSentTest, FailedMessageKeepsAnOlderTranscript)
{
    QString jobName;
    const QStringList names = job(1, 0, &jobName);
    QFile old(server.out() + names[0] + QStringLiteral(".LOG"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older transcript");
    old.close();
    const RunResult r = check({jobName});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(server.read(server.out() + names[0] + QStringLiteral(".LOG")), QByteArray("older transcript"));
    EXPECT_TRUE(inOut(names[0], QStringLiteral(".KVF")));
}

// Values longer than their columns are cut to fit and the row is written
// instead of the check stopping on them.
TEST_P(CheckSentTest, LongValuesAreCutToFit)
{
    const QString base = QStringLiteral("00000000000000AA");
    const QString longAddress = QString(100, QLatin1Char('x')) + QStringLiteral("@example.test");
    server.writeOutgoing({.baseName = base, .to = {longAddress, QStringLiteral("b@example.test"), QStringLiteral("c@example.test")},
                          .subject = QString(60, QLatin1Char('S'))});
    const QString jobName = server.writeSendJob({base}, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(server.job(jobName).markSent(base).ok());
    const RunResult r = check({jobName});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    const auto list = rows();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].subject, QString(50, QLatin1Char('S')));
    EXPECT_EQ(list[0].to, longAddress.left(80));
}

// A message marked sent whose file is gone: error 6, no row; the list is
// still complete, so the exit code is 1.
TEST_P(CheckSentTest, MissingSentMessageIsReported)
{
    QString jobName;
    const QStringList names = job(2, 2, &jobName);
    QFile::remove(server.out() + names[1] + QStringLiteral(".out"));
    const RunResult r = check({jobName});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral("* (6) Unable to locate sent message %1.out").arg(names[1])));
    EXPECT_TRUE(r.hasNotice(QStringLiteral("Unable to locate sent message %1.out").arg(names[1]), 5));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(r.output.contains(QString::fromUtf8("þ Complete list.")));
}

// A checker killed after moving a message to Sent and before its row: a
// rerun on the job writes the missing row (once, however often it runs) and
// removes the stray ".BCC", instead of reporting the message as missing.
TEST_P(CheckSentTest, RerunAfterAKilledRunFinishesTheFiledMessage)
{
    QString jobName;
    const QStringList names = job(2, 2, &jobName);
    const RunResult first = check({jobName});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    ASSERT_EQ(rows().size(), 2);
    // The state a kill leaves: the second message moved, its row and its
    // ".BCC" removal not yet done.
    ASSERT_TRUE(db->execute(QStringLiteral("delete from EMAILSENTBOX where FILENAME = :f"),
                            {{QStringLiteral(":f"), names[1] + QStringLiteral(".KVE")}}));
    QFile bcc(server.out() + names[1] + QStringLiteral(".BCC"));
    ASSERT_TRUE(bcc.open(QIODevice::WriteOnly));
    bcc.write("hidden@example.test\r\n");
    bcc.close();

    for (int run = 0; run < 2; ++run) {
        const RunResult again = check({jobName});
        EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
        EXPECT_FALSE(again.output.contains(QStringLiteral("Unable to locate sent message"))) << again.output.toStdString();
        EXPECT_FALSE(inOut(names[1], QStringLiteral(".BCC")));
        const auto list = rows();
        ASSERT_EQ(list.size(), 2) << "run " << run;
        QStringList files{list[0].fileName, list[1].fileName};
        files.sort();
        EXPECT_EQ(files, (QStringList{names[0] + QStringLiteral(".KVE"), names[1] + QStringLiteral(".KVE")}));
    }
}

// Without a database every sent message still leaves the Out folder, so
// none is sent again; each missing row is reported and the exit code says so.
TEST_P(CheckSentTest, DatabaseUnavailableStillFilesSentMessages)
{
    QString jobName;
    const QStringList names = job(3, 3, &jobName);
    const RunResult r = check({jobName}, false);
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    for (const QString &n : names) {
        EXPECT_TRUE(inSent(n));
        EXPECT_FALSE(inOut(n, QStringLiteral(".out")));
        EXPECT_TRUE(r.output.contains(QStringLiteral("* (8) Sent message %1 was filed without its record.").arg(n)));
    }
    EXPECT_TRUE(r.output.contains(QStringLiteral("* (7) Unable to open the database. Cannot open the test database.")));
    EXPECT_TRUE(rows().isEmpty());
}

// Each sent message keeps its note in the Out folder until its row is
// written: a run without a database leaves them, and filing from the notes
// later writes every row once; a run that writes its rows leaves none.
TEST_P(CheckSentTest, NotesStayUntilTheRowsAreWritten)
{
    QString jobName;
    const QStringList names = job(3, 3, &jobName);
    // A note planted as a link to another file: neither followed nor replaced.
    const QString victim = server.path() + QStringLiteral("victim.txt");
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep me");
    }
    ASSERT_TRUE(QFile::link(victim, server.out() + names[2] + QStringLiteral(".SNT")));
    const RunResult r = check({jobName}, false);
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_EQ(server.read(victim), QByteArray("keep me"));
    const MessageFolder out(server.out());
    const MessageFolder sent(server.sent());
    EXPECT_EQ(filingNotes(out), names);
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString &base : filingNotes(out)) {
            auto done = finishFiling(out, sent, base, *db, QDateTime(QDate(2026, 12, 17), QTime(11, 0)));
            ASSERT_TRUE(done.ok()) << done.error().toStdString();
            EXPECT_TRUE(done.value().rowWritten);
            EXPECT_FALSE(done.value().moved);
        }
        EXPECT_TRUE(filingNotes(out).isEmpty());
        EXPECT_EQ(rows().size(), 3);
    }
    EXPECT_EQ(server.read(victim), QByteArray("keep me"));

    // The same messages sent again by another job, now with a database.
    QString second;
    job(2, 2, &second);
    const RunResult normal = check({second});
    EXPECT_EQ(normal.exitCode, 0) << normal.output.toStdString();
    EXPECT_TRUE(filingNotes(out).isEmpty());
}

// The database refusing the rows: every file is still moved, every refusal reported.
TEST_P(CheckSentTest, RefusedRowsStillFileSentMessages)
{
    QString jobName;
    const QStringList names = job(2, 2, &jobName);
    exec(QStringLiteral("drop table EMAILSENTBOX"));
    const RunResult r = check({jobName});
    EXPECT_EQ(r.exitCode, 1);
    for (const QString &n : names) {
        EXPECT_TRUE(inSent(n));
        EXPECT_FALSE(inOut(n, QStringLiteral(".out")));
    }
    EXPECT_EQ(r.output.count(QStringLiteral("* (8) ")), 2);
    EXPECT_TRUE(r.hasNotice(QStringLiteral("Marked as sent 2 email messages"), 2));
}

// A sent message that cannot be moved into the Sent folder is not left to be
// sent again: it becomes a failed message with the transcript, and the error says so.
TEST_P(CheckSentTest, UnmovableSentMessageBecomesFailed)
{
    QString jobName;
    const QStringList names = job(2, 2, &jobName);
    ASSERT_TRUE(QDir().mkpath(server.sent() + names[0] + QStringLiteral(".KVE/blocker"))); // a folder in the way
    const RunResult r = check({jobName});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("* (9) Unable to move sent message %1").arg(names[0])));
    EXPECT_TRUE(inOut(names[0], QStringLiteral(".KVF")));
    EXPECT_TRUE(inOut(names[0], QStringLiteral(".LOG")));
    EXPECT_FALSE(inOut(names[0], QStringLiteral(".out")));
    EXPECT_TRUE(inSent(names[1]));
    EXPECT_EQ(rows().size(), 1);
}

TEST_P(CheckSentTest, FailedStartTouchesNothing)
{
    QString jobName;
    const QStringList names = job(2, 1, &jobName);
    const QString badOut = server.writeSendJob(names, QStringLiteral("127.0.0.1"));
    server.job(badOut).ini().writeString(QStringLiteral("kvsmtp"), QStringLiteral("KVEMAILOUTBOXDIR"), server.path() + QStringLiteral("nowhere/"));
    const QString badSent = server.writeSendJob(names, QStringLiteral("127.0.0.1"));
    server.job(badSent).ini().writeString(QStringLiteral("kvsmtp"), QStringLiteral("KVEMAILSENTDIR"), QString());
    struct Row { const char *name; QStringList arguments; QString line; };
    const Row cases[] = {
        {"no argument", {}, QStringLiteral("* (2) Missing required job parameter.")},
        {"no job file", {QStringLiteral("261217000000000.JOB")}, QStringLiteral("* (3) Job file ")},
        {"no Out folder", {badOut}, QStringLiteral("* (4) Invalid postoffice outbox directory in job file")},
        {"no Sent folder", {badSent}, QStringLiteral("* (5) Invalid postoffice sentbox directory in job file")},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = check(c.arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.output.contains(c.line)) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromUtf8("þ Incomplete list.  Setting exit code to 2.")));
        for (const QString &n : names)
            EXPECT_TRUE(inOut(n, QStringLiteral(".out")));
    }
    EXPECT_TRUE(rows().isEmpty());
}

KV_DB_INSTANTIATE(CheckSentTest);
