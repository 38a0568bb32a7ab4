/*
 * Drives a SchedulerCore by hand: a test writes settings rows, starts the core, moves the
 * fixture's clock `now` and calls tick(), DispatchOutbox() or another entry point. The outcome is
 * then read from outside, from the lines of launched.txt, the file extensions in the Out folder,
 * the .JOB files and the log text. Settings needed at start go in before Running::start(), which
 * builds and starts the core in one go. Jobs are real processes, so waitIdle() stands between an
 * action that starts them and the checks on its result. The last test needs no core and drives a
 * JobLauncher directly.
 */
#include "schedulerfixture.h"

#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <services/common/jobscripts.h>
#include <services/common/schedulernotices.h>
#include <filelock/netfilelock.h>
#include <ipc/datagramchannel.h>
#include <ipc/runtimefolder.h>
#include <richtext/rtfreader.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kv::scheduler;
using kvtest::scheduler::SchedulerFolders;

namespace {

// Replaces what the path held, so a test can write the same name twice. The QFile closes when it
// goes out of scope, so the bytes are in the file before the caller goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

QByteArray message(const QString &from)
{
    return "From: " + from.toUtf8() + "\r\nTo: c@example.org\r\nSubject: s\r\n\r\nbody\r\n";
}

// Gives sorted names without path or folders, so the state of a whole folder can be compared with
// one list. The extension tells where a message stands: .kve pending, .out handed to a send job,
// .err set aside.
QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Waits up to 10 seconds for each launcher in turn, then handles queued events. The result of the
// wait is ignored, so a job that hangs shows up in the checks that follow. A job started by the
// end of another one needs a further call.
void waitIdle(SchedulerCore &core)
{
    for (auto kind : {kv::services::JobKind::Retrieve, kv::services::JobKind::Send, kv::services::JobKind::Escalation,
                      kv::services::JobKind::Publish})
        core.launcher(kind).waitForFinished(10000);
    QCoreApplication::processEvents();
}

// Members are destroyed in reverse order: the core first, then the data it was built on, then the
// folders both work in. Keep that order when adding or moving members.
struct Running {
    explicit Running(kvtest::Engine engine = kvtest::Engine::SQLite) : f(engine) {}
    SchedulerFolders f;
    std::unique_ptr<TMainData> data;
    std::unique_ptr<SchedulerCore> core;

    // Returns false when TMainData could not be created. The core is still null then, so callers
    // must assert the result before they touch it.
    bool start()
    {
        auto created = TMainData::create(f.options());
        if (!created)
            return false;
        data = std::move(created.value());
        SchedulerCore::Options o;
        // No notices come in from outside; tests that need one call its handler themselves, such
        // as logJobNotice(), planRetry() or jobDone().
        o.listenForNotices = false;
        core = std::make_unique<SchedulerCore>(*data, o);
        f.installRecordingScripts();
        core->start(false);
        return true;
    }
};

int count(const QString &text, const QString &what) { return int(text.count(what)); }

// The jobs one tick starts run at the same time, so the order of their lines
// in launched.txt is the processes', not the scheduler's: the lines are
// looked at by script, never by position.
QStringList scripts(const QStringList &launched)
{
    // A line is the script's name, a space and the job id. The sort goes by character code, so
    // capitals come first: ESCALATE.sh stands before checkmail.sh, and expected lists must be
    // written that way.
    QStringList names;
    for (const QString &line : launched)
        names << line.section(QLatin1Char(' '), 0, 0);
    names.sort();
    return names;
}

// The job id of the one line of the script; empty when there is none.
QString jobIdOf(const QStringList &launched, const QString &script)
{
    QString id;
    for (const QString &line : launched)
        if (line.section(QLatin1Char(' '), 0, 0) == script) {
            // Checked before the id is overwritten, so a second line of the same script fails the
            // test; the later id is the one returned.
            EXPECT_TRUE(id.isEmpty()) << script.toStdString() << " started twice";
            id = line.section(QLatin1Char(' '), 1);
        }
    return id;
}

} // namespace

TEST(SchedulerCore, TickStartsMailChecksAndEscalationsByThePlansAndTheClock)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    r.f.setGroup(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleAdvanced=0"));
    // Both intervals are in minutes: 5 puts the next mail check at now + 300 seconds, and
    // EscInterval 15 puts the next escalation at now + 900.
    r.f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=postoffice\nPOP3CheckFrequency=5"));
    r.f.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=-1\nEscInterval=15"));
    ASSERT_TRUE(r.start());
    r.f.recordLater(kv::services::JobKind::Retrieve);
    r.core->tick();
    waitIdle(*r.core);
    const QStringList launched = r.f.launched();
    EXPECT_EQ(scripts(launched), (QStringList{QStringLiteral("ESCALATE.sh"), QStringLiteral("checkmail.sh")}))
        << launched.join(QLatin1Char('|')).toStdString();
    // An id begins with the clock's time as yyMMddhhmmss, here 4 March 2026, 10:20:00. The digits
    // after that are left open.
    EXPECT_TRUE(jobIdOf(launched, QStringLiteral("checkmail.sh")).startsWith(QStringLiteral("260304102000")));
    EXPECT_TRUE(jobIdOf(launched, QStringLiteral("ESCALATE.sh")).startsWith(QStringLiteral("260304102000")));
    // Both processes have ended, yet both jobs still count as running: the count goes down through
    // jobDone(), not through the end of a process.
    EXPECT_EQ(r.data->RunningJobCount(), 2);
    EXPECT_EQ(r.core->nextCheckMailTime(), r.f.now.addSecs(300));
    EXPECT_EQ(r.core->nextEscalationTime(), r.f.now.addSecs(900));

    // Nothing is due a minute later; five minutes later the next check runs.
    r.f.now = r.f.now.addSecs(60);
    r.core->tick();
    waitIdle(*r.core);
    EXPECT_EQ(r.f.launched().size(), 2);
    // 60 + 240 = 300 seconds is exactly the planned time, so a check is due as soon as the clock
    // reaches it. The escalation waits for 900 seconds, hence three lines and not four.
    r.f.now = r.f.now.addSecs(240);
    r.core->tick();
    waitIdle(*r.core);
    EXPECT_EQ(r.f.launched().size(), 3);
    EXPECT_TRUE(r.core->status().stateText.startsWith(QStringLiteral("Next Time: ")));

    // This is the list from the first tick, with one checkmail.sh line; a fresh list would hold
    // two and jobIdOf() would fail. Three jobs were counted, one is reported done, two remain.
    r.core->jobDone(jobIdOf(launched, QStringLiteral("checkmail.sh")));
    EXPECT_EQ(r.data->RunningJobCount(), 2);
}

TEST(SchedulerCore, OutboxIsDispatchedPerSenderAndUnknownSendersEndAsErr)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    r.f.setGroup(QStringLiteral("POSTOFFICE"),
                 QStringLiteral("SENDMETHOD=POSTOFFICE\nMultipleSmtp=-1\nSmtpAccounts={"
                                "\"a@x_org\":{\"ManagedEmailAddress\":\"a@x.org\",\"SmtpServer\":\"s1\"},"
                                "\"b@x_org\":{\"ManagedEmailAddress\":\"b@x.org\",\"SmtpServer\":\"s2\"}}"));
    r.f.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=0"));
    ASSERT_TRUE(r.start());
    // The first two senders each match an account and the third matches none. The capitals in
    // 0003.KVE show that the extension is recognised in either case, while the renamed file gets a
    // small .err.
    writeFile(r.f.outbox() + QStringLiteral("0001.kve"), message(QStringLiteral("A <a@x.org>")));
    writeFile(r.f.outbox() + QStringLiteral("0002.kve"), message(QStringLiteral("B <b@x.org>")));
    writeFile(r.f.outbox() + QStringLiteral("0003.KVE"), message(QStringLiteral("Z <z@x.org>")));
    ASSERT_EQ(r.core->senderAddresses().size(), 2);

    r.core->DispatchOutbox();
    waitIdle(*r.core); // the end of the first send job dispatches the second sender
    waitIdle(*r.core);
    EXPECT_EQ(files(r.f.outbox()),
              (QStringList{QStringLiteral("0001.out"), QStringLiteral("0002.out"), QStringLiteral("0003.err")}));
    const QStringList launched = r.f.launched();
    ASSERT_EQ(launched.size(), 2);
    kv::services::JobFile second(r.f.jobQueue() + launched[1].section(QLatin1Char(' '), 1) + QStringLiteral(".JOB"));
    EXPECT_EQ(second.ini().readString(QStringLiteral("kvsmtp"), QStringLiteral("server"), {}), QStringLiteral("s2"));
    EXPECT_EQ(second.listedMessages().value(0).name, QStringLiteral("0002"));
    EXPECT_EQ(count(r.core->log().plainText(), QStringLiteral("not configured")), 1);
}

// A send job that an earlier scheduler started holds the lock of the send
// jobs: a scheduler starting meanwhile leaves that job's ".out" files alone
// and starts no send job beside it; once the lock is free, the next dispatch
// makes what the job left pending again and sends it.
TEST(SchedulerCore, OutFilesOfASendJobStillRunningAreLeftToIt)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    r.f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\nManagedEmailAddress=a@x.org"));
    r.f.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=0"));
    writeFile(r.f.outbox() + QStringLiteral("0001.out"), message(QStringLiteral("A <a@x.org>")));
    writeFile(r.f.outbox() + QStringLiteral("0002.kve"), message(QStringLiteral("A <a@x.org>")));
    QDir().mkpath(r.f.jobQueue());
    // The test plays the running job by taking the same lock itself. The lock file lies in the job
    // queue, so that folder is made first, and the lock must be held before start(), which already
    // decides about the .out files.
    TFileLock *running = NetFileLockTry(r.f.jobQueue() + SendJobLockName).lock;
    ASSERT_NE(running, nullptr);

    ASSERT_TRUE(r.start());
    EXPECT_EQ(files(r.f.outbox()), (QStringList{QStringLiteral("0001.out"), QStringLiteral("0002.kve")}));
    EXPECT_EQ(count(r.core->log().plainText(), QStringLiteral("A Send Email Job is still running")), 1);
    // Dispatching twice shows that a held lock is not reported at each attempt: the log still has
    // the single line from start().
    r.core->DispatchOutbox();
    r.core->DispatchOutbox();
    waitIdle(*r.core);
    EXPECT_TRUE(r.f.launched().isEmpty());
    EXPECT_EQ(files(r.f.outbox()), (QStringList{QStringLiteral("0001.out"), QStringLiteral("0002.kve")}));
    EXPECT_EQ(count(r.core->log().plainText(), QStringLiteral("A Send Email Job is still running")), 1);

    // From here one dispatch does all of it: 0001.out becomes pending, joins 0002.kve in a single
    // job, and both end as .out. The .JOB file lists them without extension.
    running->Release();
    r.core->DispatchOutbox();
    waitIdle(*r.core);
    const QStringList launched = r.f.launched();
    ASSERT_EQ(launched.size(), 1);
    kv::services::JobFile job(r.f.jobQueue() + launched[0].section(QLatin1Char(' '), 1) + QStringLiteral(".JOB"));
    QStringList listed;
    for (const auto &m : job.listedMessages())
        listed << m.name;
    EXPECT_EQ(listed, (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    EXPECT_EQ(files(r.f.outbox()), (QStringList{QStringLiteral("0001.out"), QStringLiteral("0002.out")}));
}

// Holds no state of its own; the engine reaches the database through Running(GetParam()).
class SchedulerCoreOnEngines : public ::testing::TestWithParam<kvtest::Engine> {};

// Several SMTP accounts and none with a sender address: a pending message can
// never be sent, so each is set aside as ".err" with its log lines instead of
// waiting in the Out folder without a word.
TEST_P(SchedulerCoreOnEngines, MultipleSmtpWithoutSenderAddressesSetsPendingMessagesAside)
{
    // The macro must expand to a string literal, since it is joined with the file name at compile
    // time.
    QFile saved(QStringLiteral(KV_SCHEDULER_TEST_DATA "/postoffice-multiplesmtp-without-sender-address.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    struct Case {
        const char *name;
        QString postOffice; // the POSTOFFICE settings row
    };
    // MultipleSmtp is spelled True here and -1 in the outbox test, so both spellings are
    // exercised.
    const QString multiple = QStringLiteral("SENDMETHOD=POSTOFFICE\nMultipleSmtp=True\nSmtpAccounts=");
    // In the last case the account's key looks like an address, but the empty ManagedEmailAddress
    // decides, so the account yields no sender.
    const Case cases[] = {
        {"the settings row of the report", QString::fromUtf8(saved.readAll())},
        {"no accounts", multiple + QStringLiteral("{}")},
        {"an account with an empty address",
         multiple + QStringLiteral("{\"a@x_org\":{\"ManagedEmailAddress\":\"\",\"SmtpServer\":\"s1\"}}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new Running for each case keeps log counts and Out files from carrying over into the
        // next one.
        Running r(GetParam());
        // Asked before valid(), so that an engine which is not available skips the test instead of
        // failing it. GTEST_SKIP returns from the function, so the remaining cases are skipped as
        // well.
        if (r.f.unavailable())
            GTEST_SKIP() << r.f.error().toStdString();
        ASSERT_TRUE(r.f.valid()) << r.f.error().toStdString();
        r.f.setGroup(QStringLiteral("POSTOFFICE"), c.postOffice);
        r.f.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=0"));
        ASSERT_TRUE(r.start());
        EXPECT_TRUE(r.core->senderAddresses().isEmpty());
        writeFile(r.f.outbox() + QStringLiteral("0001.kve"), message(QStringLiteral("A <a@x.org>")));
        writeFile(r.f.outbox() + QStringLiteral("0002.KVE"), message(QStringLiteral("B <b@x.org>")));

        r.core->tick();
        waitIdle(*r.core);
        EXPECT_EQ(files(r.f.outbox()), (QStringList{QStringLiteral("0001.err"), QStringLiteral("0002.err")}));
        const QString log = r.core->log().plainText();
        // The sender is logged as the From header has it, display name included, not as the bare
        // address.
        EXPECT_EQ(count(log, QStringLiteral("Error, email address A <a@x.org> not configured")), 1) << log.toStdString();
        EXPECT_EQ(count(log, QStringLiteral("Error, email address B <b@x.org> not configured")), 1);
        EXPECT_EQ(count(log, QStringLiteral("Renamed email message to ")), 2);
        EXPECT_EQ(count(log, QStringLiteral("Launching Send Email Job")), 0);

        // Set aside once: the next tick has nothing left to report.
        r.f.now = r.f.now.addSecs(1);
        r.core->tick();
        waitIdle(*r.core);
        // The log still holds the two lines of the first tick, so 2 means that the second tick
        // added none.
        EXPECT_EQ(count(r.core->log().plainText(), QStringLiteral("not configured")), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SchedulerCoreOnEngines,
                         ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

// A send job whose process cannot be started leaves its messages pending for
// the next dispatch, not as ".out" until the scheduler starts again.
TEST(SchedulerCore, SendJobThatCannotStartHandsItsMessagesBack)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    r.f.setGroup(QStringLiteral("POSTOFFICE"),
                 QStringLiteral("SENDMETHOD=POSTOFFICE\nManagedEmailAddress=a@x.org\nSmtpServer=s1"));
    r.f.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=0"));
    ASSERT_TRUE(r.start());
    writeFile(r.f.outbox() + QStringLiteral("0001.kve"), message(QStringLiteral("A <a@x.org>")));
    // The job's working folder is gone: its process cannot start.
    ASSERT_TRUE(QDir(kv::services::jobsFolder(r.data->ProgramDir())).removeRecursively());
    r.core->DispatchOutbox();
    waitIdle(*r.core);
    EXPECT_EQ(files(r.f.outbox()), QStringList{QStringLiteral("0001.kve")});
    // Nothing in this test calls jobDone(), so zero shows that a failed start leaves no running
    // job behind in the count.
    EXPECT_EQ(r.data->RunningJobCount(), 0);
    EXPECT_EQ(count(r.core->log().plainText(), QStringLiteral("handling request")), 1);
}

TEST(SchedulerCore, StartRecoversCutShortSendJobsWithoutSendingTwice)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    r.f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=MAPI"));
    // A job that sent one of its two messages before it was cut short, and a
    // message of a job that sent nothing.
    kv::services::JobFileBuilder job(r.f.jobQueue(), QStringLiteral("260301090000000"));
    job.setJobInfo(kv::services::jobkeys::EmailSend, r.f.now);
    // The list takes file names with their extension, but markSent() below takes the bare name:
    // SENT1.out is marked as SENT1.
    job.setMessageList({QStringLiteral("SENT1.out"), QStringLiteral("LEFT1.out")});
    ASSERT_TRUE(job.finish());
    kv::services::JobFile written(r.f.jobQueue() + QStringLiteral("260301090000000.JOB"));
    ASSERT_TRUE(written.markSent(QStringLiteral("SENT1")));
    QDir().mkpath(r.f.outbox());
    writeFile(r.f.outbox() + QStringLiteral("SENT1.out"), message(QStringLiteral("a@x.org")));
    writeFile(r.f.outbox() + QStringLiteral("LEFT1.out"), message(QStringLiteral("a@x.org")));
    writeFile(r.f.outbox() + QStringLiteral("OTHER.out"), message(QStringLiteral("a@x.org")));
    ASSERT_TRUE(r.start());
    // LEFT1.out keeps its name because the job that lists it is planned again. OTHER.out is in no
    // job file and goes back to .kve. SENT1.out must not become pending, or it would be sent a
    // second time.
    EXPECT_EQ(files(r.f.outbox()),
              (QStringList{QStringLiteral("LEFT1.out"), QStringLiteral("OTHER.kve"), QStringLiteral("SENT1.out")}));
    ASSERT_EQ(r.core->rescheduled().size(), 1);
    EXPECT_EQ(r.core->rescheduled()[0].first, QStringLiteral("260301090000000"));
    // The clock has not moved since start(), so a recovered job is due at once, unlike one planned
    // by planRetry(). It runs under its old id, which keeps the sent mark in its .JOB file in use.
    r.core->RelaunchRetries();
    waitIdle(*r.core);
    EXPECT_EQ(r.f.launched(), QStringList{QStringLiteral("sendmail.sh 260301090000000")});
}

TEST(SchedulerCore, RetryNoticesPlanTheJobAgain)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    r.f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE"));
    ASSERT_TRUE(r.start());
    const QString id = r.data->GetJobId();
    ASSERT_TRUE(r.data->BuildOutboundEmailJob(id, {QStringLiteral("M1")}, QString()));
    r.core->planRetry(id);
    ASSERT_EQ(r.core->rescheduled().size(), 1);
    // A retry is planned three minutes after the clock's current time.
    EXPECT_EQ(r.core->rescheduled()[0].second, r.f.now.addSecs(180));
    kv::services::JobFile job(r.f.jobQueue() + id + QStringLiteral(".JOB"));
    // The count is changed in the .JOB file, past the core, so planRetry() has to read it from
    // there. With 19 recorded, the next request is one too many: the job leaves the plan it was
    // already in and the log says so.
    ASSERT_TRUE(job.ini().writeString(QStringLiteral("jobinfo"), QStringLiteral("retrycount"), QStringLiteral("19")));
    r.core->planRetry(id);
    EXPECT_TRUE(r.core->rescheduled().isEmpty());
    EXPECT_TRUE(r.core->log().plainText().contains(QStringLiteral("Job %1 retries exceeded.").arg(id)));
    // An id without a .JOB file and a text made of path parts get the same answer, one log line
    // each and no entry in the plan.
    r.core->planRetry(QStringLiteral("999999999999999"));
    r.core->planRetry(QStringLiteral("../../etc/passwd"));
    EXPECT_EQ(count(r.core->log().plainText(), QStringLiteral("Unable to reschedule job")), 2);
}

TEST(SchedulerCore, MissingSettingsRowIsToldOnceNotEverySecond)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    r.f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=MAPI"));
    r.f.removeGroup(QStringLiteral("ESCSERVER"));
    ASSERT_TRUE(r.start());
    // The row is gone before start(), and the clock moves one second per round. One line must
    // cover the start and all five ticks.
    for (int i = 0; i < 5; ++i) {
        r.f.now = r.f.now.addSecs(1);
        r.core->tick();
    }
    EXPECT_EQ(count(r.core->log().plainText(), QStringLiteral("Settings group ESCSERVER not found")), 1);
}

TEST(SchedulerCore, MissingConfigurationDisablesTheSchedule)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    // The row exists but holds blanks only. Together with the missing POSTOFFICE row this still
    // lets start() succeed: the core runs with its schedule switched off.
    r.f.setGroup(QStringLiteral("SCHEDULER"), QStringLiteral("  "));
    r.f.removeGroup(QStringLiteral("POSTOFFICE"));
    ASSERT_TRUE(r.start());
    EXPECT_FALSE(r.core->scheduleEnabled());
    EXPECT_TRUE(r.core->log().plainText().contains(QStringLiteral("Missing configuration.  Schedule is not enabled")));
}

TEST(SchedulerCore, HolidayIsToldAtItsFirstTickAndAtItsEnd)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    // A holiday is stored as the number of days since 30 December 1899. For 4 March 2026 that is
    // 46085, so the row reads Holiday1=46085;Feast. Working it out from the clock keeps the
    // holiday on the test's own day.
    r.f.setGroup(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleHolidays=-1\nHolidayCount=1\nHoliday1=%1;Feast")
                                                  .arg(QDate(1899, 12, 30).daysTo(r.f.now.date())));
    r.f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE"));
    ASSERT_TRUE(r.start());
    for (int i = 0; i < 3; ++i) {
        // These ticks fall at 10:20:00, 10:20:01 and 10:20:02. That the holiday is told once is
        // checked further down in the saved file, as the live log no longer holds that day by
        // then.
        r.core->tick();
        r.f.now = r.f.now.addSecs(1);
    }
    EXPECT_EQ(r.core->status().stateText, QStringLiteral("ON HOLIDAY"));
    // One second past midnight the first tick ends both the day's log and the holiday; the second
    // tick shows that the return is not told again.
    r.f.now = QDateTime(r.f.now.date().addDays(1), QTime(0, 0, 1));
    r.core->tick();
    r.core->tick();
    waitIdle(*r.core);
    const QString log = r.core->log().plainText();
    EXPECT_EQ(count(log, QStringLiteral("Holiday, Schedule is disabled for the entire day.")), 0); // rolled away
    EXPECT_EQ(count(log, QStringLiteral("Returning from holiday.  Schedule resumed.")), 1);
    // The holiday's day went to its own RTF file when the day changed.
    QFile old(logFileName(r.f.programDir(), QDate(2026, 3, 4)));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    QTextDocument doc;
    ASSERT_TRUE(kv::richtext::readRtf(old.readAll(), doc));
    EXPECT_EQ(count(doc.toPlainText(), QStringLiteral("Holiday, Schedule is disabled for the entire day.")), 1);
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("** Log Closed")));
}

TEST(SchedulerCore, CrashReportsAreRenamedOneByOne)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    ASSERT_TRUE(r.start());
    const QString bin = r.f.programDir() + QStringLiteral("bin/");
    QDir().mkpath(bin);
    for (int i = 0; i < 2; ++i) {
        // The rename frees the name bugreport.txt, so the second round can write it again. The
        // first report becomes _1 and the second, finding that taken, _2; 260304 is the clock's
        // date as yyMMdd.
        writeFile(bin + QStringLiteral("bugreport.txt"), "crash");
        r.core->CheckBugReport();
    }
    EXPECT_TRUE(QFile::exists(bin + QStringLiteral("BUGREPORT_260304_1.txt")));
    EXPECT_TRUE(QFile::exists(bin + QStringLiteral("BUGREPORT_260304_2.txt")));
}

TEST(SchedulerCore, LogLinesAreFormattedAndLevelsPickStyles)
{
    // Time parts are padded to two digits, with five spaces before the code and four after it.
    EXPECT_EQ(formatLogLine(QTime(9, 5, 7), QStringLiteral("EIN"), QStringLiteral("text")),
              QStringLiteral("09:05:07     EIN    text"));
    Running r;
    ASSERT_TRUE(r.f.valid());
    ASSERT_TRUE(r.start());
    QList<int> styles;
    // Connected without a receiver object, the lambda runs directly, so `styles` is filled by the
    // time logJobNotice() returns.
    QObject::connect(&r.core->log(), &SchedulerLog::lineAdded, [&](const QString &, int s) { styles << s; });
    r.core->logJobNotice({2, 7, QStringLiteral("level seven")});
    r.core->logJobNotice({9, 1, QStringLiteral("unknown code")});
    r.core->logJobNotice({6, 5, QStringLiteral("error")});
    // Three notices give two styles: level 7 is normal, level 5 is red, and the unknown code 9
    // adds no line. Code 6 appears in the log as ISP.
    EXPECT_EQ(styles, (QList<int>{StyleNormal, StyleRed}));
    EXPECT_TRUE(r.core->log().plainText().contains(QStringLiteral("ISP    error")));
}

TEST(SchedulerCore, OnceEndsAfterTheFirstTickThatFindsANextTime)
{
    // Built without Running, which leaves `once` unset and hands its options over at construction.
    // The core is declared after `created`, so it goes before the data it uses.
    SchedulerFolders f;
    ASSERT_TRUE(f.valid());
    f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=MAPI"));
    auto created = TMainData::create(f.options());
    ASSERT_TRUE(created);
    SchedulerCore::Options o;
    o.once = true;
    o.listenForNotices = false;
    SchedulerCore core(*created.value(), o);
    int closes = 0;
    QObject::connect(&core, &SchedulerCore::closeRequested, [&] { ++closes; });
    core.start(false);
    core.tick();
    EXPECT_EQ(closes, 1);
}

TEST(SchedulerCore, RedLinesReachTheMailslotWhenSomeoneReadsIt)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    ASSERT_TRUE(r.start());
    r.core->sendTestNotice(); // nobody reads yet: dropped
    kv::ipc::DatagramReceiver reader;
    // The path comes from the server folder and the mailslot name, and must be the one the core
    // sends to. Notices arrive once this is bound.
    ASSERT_TRUE(reader.bind(kv::ipc::socketPath(r.f.options().serverFolder, kv::services::schedulerMailslotName())));
    r.core->sendTestNotice();
    r.core->AddLogLine(QStringLiteral("EIN"), QStringLiteral("not red"), StyleBlue);
    const auto got = reader.receive(2000);
    ASSERT_TRUE(got);
    EXPECT_EQ(kv::services::decodeMailslotText(got->data), QStringLiteral("This is a test error message."));
    // Waits 200 ms for nothing: a message here would be the blue line, or a first notice that was
    // kept instead of dropped.
    EXPECT_FALSE(reader.receive(200));
}

TEST(SchedulerCore, TheDaysLogIsSavedWhileTheSchedulerRuns)
{
    Running r;
    ASSERT_TRUE(r.f.valid());
    r.f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=MAPI"));
    ASSERT_TRUE(r.start());
    r.core->tick();
    r.core->AddLogLine(QStringLiteral("TST"), QStringLiteral("kept after a crash"), StyleNormal);
    // The clock moves to 10:21:01 on the same day, so the save comes from the running time and not
    // from a day change. The file is read while the core is alive, and the missing closing line
    // shows that the log is still open.
    r.f.now = r.f.now.addSecs(61);
    r.core->tick();
    QFile file(logFileName(r.f.programDir(), r.f.now.date()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument doc;
    ASSERT_TRUE(kv::richtext::readRtf(file.readAll(), doc));
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("kept after a crash")));
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("** Log Closed")));
}

// Job scripts run whatever they and their environment file say, with the
// scheduler's rights: like KvStart, the launcher refuses files that another
// user could have changed (the script, ENVARS.sh, a program of the bin folder,
// or a folder above them writable by group or others).
TEST(JobLauncher, ScriptsOthersMayChangeAreNotStarted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programDir = dir.filePath(QStringLiteral("program")) + QLatin1Char('/');
    const QString jobs = kv::services::jobsFolder(programDir);
    const QString bin = kv::services::binFolder(programDir);
    ASSERT_TRUE(QDir().mkpath(jobs));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString script = jobs + QLatin1Char('/') + kv::services::jobScriptName(kv::services::JobKind::Publish);
    const QString environment = jobs + QLatin1Char('/') + kv::services::environmentFileName();
    const QString program = bin + QStringLiteral("/KvStatusGen");
    writeFile(script, "#!/bin/sh\nexit 0\n");
    writeFile(environment, "export KVBINDIR=''\n");
    writeFile(program, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    const QString jobId = QStringLiteral("202603040915001");
    // Each round opens one path to others and closes it again, so a refusal can be put down to
    // that path alone.
    for (const QString &opened : {script, environment, program, bin, jobs}) {
        SCOPED_TRACE(opened.toStdString());
        QFile::setPermissions(opened, QFile::permissions(opened) | QFile::WriteGroup | QFile::WriteOther);
        // The same launcher is started again after the refusal, which shows that a refused start
        // leaves it usable.
        JobLauncher launcher(programDir, kv::services::JobKind::Publish);
        auto started = launcher.start(jobId);
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.errorKind(), kv::ErrorKind::Refused);
        EXPECT_TRUE(started.error().contains(QStringLiteral("other users"), Qt::CaseInsensitive)) << started.error().toStdString();
        EXPECT_FALSE(launcher.running());
        QFile::setPermissions(opened, QFile::permissions(opened) & ~(QFile::WriteGroup | QFile::WriteOther));
        auto again = launcher.start(jobId);
        EXPECT_TRUE(again.ok()) << again.error().toStdString();
        // The script must have ended before the launcher goes out of scope and the next round
        // changes permissions again.
        EXPECT_TRUE(launcher.waitForFinished(10000));
    }
}
