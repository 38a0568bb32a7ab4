/*
 * Runs the escalation program against a database and a server folder and checks what it leaves
 * behind: INQUIRY rows, notice files in the Out folder, the job file and the console text. The
 * fixture creates three priorities that lead from one to the next, and its helpers add due
 * inquiries and settings groups. A test first writes its rows, then calls run(), which uses the
 * same connection and the fixed time in now, and then reads the results back. The tests run once
 * for each database engine, so the SQL in them has to suit both.
 */
#include <escalate/escalation.h>

#include <schedulerfixture.h>

#include <services/common/jobfile.h>
#include <foundation/localesettings.h>
#include <services/common/jobfilenames.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>

#include <dbfixture.h>
#include <newdb/newdatabase.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace kv::escalate;
using kvtest::scheduler::SchedulerFolders;

namespace {

// Runs on a demo server folder (SQLite) and on a PostgreSQL database beside
// a server folder of its own.
class Escalation : public ::testing::TestWithParam<kvtest::Engine> {
protected:
    // Leaves db, serverDir and out ready for either engine, then empties INQUIRY and PRIORITY so
    // that the ids and counts in the tests are known. A skip or a failed ASSERT returns from here
    // at once, and the test body is then not run.
    void SetUp() override
    {
        if (GetParam() == kvtest::Engine::SQLite) {
            f = std::make_unique<SchedulerFolders>();
            ASSERT_TRUE(f->valid()) << f->error().toStdString();
            db = f->database();
            serverDir = f->serverDir();
        } else {
            if (qEnvironmentVariableIsEmpty("KV_TEST_PG"))
                GTEST_SKIP() << "KV_TEST_PG is not set";
            auto created = kvtest::TestDatabase::create(kvtest::Engine::PostgreSQL);
            ASSERT_TRUE(created) << created.error().toStdString();
            // Kept in a member because the test database has to outlive SetUp.
            pg = std::move(created.value());
            auto connected = pg->connect();
            ASSERT_TRUE(connected) << connected.error().toStdString();
            db = connected.value();
            kv::newdb::NewDatabaseOptions options;
            options.supervisorPassword = QStringLiteral("secret-for-tests");
            auto schema = kv::newdb::createSchema(*db, options);
            ASSERT_TRUE(schema) << schema.error().toStdString();
            // The closing slash matters: folder names are appended to serverDir directly.
            serverDir = pgServer.filePath(QStringLiteral("server")) + QLatin1Char('/');
            // The program's working folders are made by hand on this branch; mkpath also creates
            // the server folder above them.
            QDir().mkpath(serverDir + QStringLiteral("JOBQUEUE"));
            QDir().mkpath(serverDir + QStringLiteral("PostOfficeBoxes/Out"));
        }
        exec(QStringLiteral("DELETE FROM INQUIRY"));
        exec(QStringLiteral("DELETE FROM PRIORITY"));
        // 1 Normal -> 2 Urgent -> 3 Critical (which never escalates further).
        priority(1, QStringLiteral("Normal"), QStringLiteral("1 Hours"), 2, QString(), false, {});
        // The list mixes the kinds of recipient: an address, the operator id BOSS that leads to
        // the same address, x#CURRENT for the inquiry's own operator, and NOBODY, who has no USERS
        // row added here. The tests expect a repeated address once and a console line for NOBODY.
        priority(2, QStringLiteral("Urgent"), QStringLiteral("30 Mins"), 3, QStringLiteral("BOSS"), true,
                 QStringLiteral("boss@example.org\r\nBOSS\r\nx#CURRENT\r\nNOBODY"));
        // Code 0 ends the chain: an inquiry that gets here has a null ESCPRI.
        priority(3, QStringLiteral("Critical"), QStringLiteral("Never"), 0, QString(), true, QStringLiteral("crit@example.org"));
        exec(QStringLiteral("INSERT INTO USERS (OPERID, OPNAME, OPEMAIL, USERACTIVE) VALUES ('BOSS', 'Boss', 'boss@example.org', 1)"));
        exec(QStringLiteral("INSERT INTO USERS (OPERID, OPNAME, OPEMAIL, USERACTIVE) VALUES ('ANNA', 'Anna', 'anna@example.org', 1)"));
        out = serverDir + QStringLiteral("PostOfficeBoxes/Out/");
        // An unnamed file that vanishes when closed. run() writes to it and consoleText() reads it
        // back.
        console = std::tmpfile();
    }
    void TearDown() override
    {
        // Still null when SetUp was skipped or failed before opening it, since TearDown runs then
        // too.
        if (console)
            std::fclose(console);
    }

    // Replaces a group. The old row is deleted without regard to case, so a differently spelled
    // key cannot remain beside the new one.
    void setGroup(const QString &group, const QString &text)
    {
        exec(QStringLiteral("DELETE FROM GlobalSettings WHERE UPPER(DATAKEY) = UPPER(:k)"), {{QStringLiteral(":k"), group}});
        auto r = db->insert(QStringLiteral("GlobalSettings"), QStringLiteral("GlobalSettings_ID"),
                            {{QStringLiteral("DATAKEY"), group}, {QStringLiteral("DATA"), text}});
        ASSERT_TRUE(r) << r.error().toStdString();
    }
    QString jobQueue() const { return serverDir + QStringLiteral("JOBQUEUE/"); }

    void exec(const QString &sql, const kv::db::Params &p = {})
    {
        // The ASSERT leaves only this helper. A failed statement marks the test as failed, but the
        // test body goes on with its next line.
        auto r = db->execute(sql, p);
        ASSERT_TRUE(r) << r.error().toStdString();
    }
    // The argument after is a number and a unit, such as "30 Mins", or "Never". It says how long
    // an inquiry stays in this priority; code is the id of the priority that follows, 0 for none.
    void priority(int id, const QString &desc, const QString &after, int code, const QString &user, bool mail,
                  const QString &list)
    {
        exec(QStringLiteral("INSERT INTO PRIORITY (PRIORITY_ID, ESCDESC, ESCAFTER, ESCCODE, ESCUSER, EMAIL_USER, EMAIL) "
                            "VALUES (:id, :d, :a, :c, :u, :m, :l)"),
             {{QStringLiteral(":id"), id}, {QStringLiteral(":d"), desc}, {QStringLiteral(":a"), after},
              {QStringLiteral(":c"), code}, {QStringLiteral(":u"), user}, {QStringLiteral(":m"), mail},
              {QStringLiteral(":l"), list}});
    }
    // A due inquiry (escalation time an hour ago).
    void inquiry(int id, int pri, const QVariant &escPri, const QVariant &escOper = {})
    {
        // The number is the id padded to five digits, so id 10 is "00010" in subjects and console
        // lines. Operator ANNA and SYSFLAG 1 are the starting values that the hand-over checks
        // compare with.
        exec(QStringLiteral("INSERT INTO INQUIRY (INQUIRY_ID, INQNO, PRIORITY_ID, ESCPRI, ESCOPER, NOPER, SYSFLAG, ESCDATE, "
                            "FINISHED, STATE, CONNAME, ORIGPROB) VALUES (:id, :no, :p, :e, :o, 'ANNA', 1, :d, 0, 'P', 'Carla', 'It broke')"),
             {{QStringLiteral(":id"), id}, {QStringLiteral(":no"), QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'))},
              {QStringLiteral(":p"), pri}, {QStringLiteral(":e"), escPri}, {QStringLiteral(":o"), escOper},
              {QStringLiteral(":d"), now.addSecs(-3600)}});
    }
    QVariant column(int id, const QString &name)
    {
        // A column name cannot be bound as a parameter, so it is put into the SQL text; pass only
        // literal column names. A failed read gives a null QVariant, which toInt turns into 0.
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM INQUIRY WHERE INQUIRY_ID = :id").arg(name),
                            {{QStringLiteral(":id"), id}});
        return v ? v.value() : QVariant();
    }
    // Each call builds a new console, frame and options over the same file, connection and clock,
    // so a test can run the program more than once. The return value is the exit code.
    int run(const QStringList &arguments = {})
    {
        kv::services::Console c(console, false);
        kv::services::JobProgramFrame frame(c, kv::services::SchedulerNotifier(QString()));
        EscalateOptions o;
        o.serverFolder = kv::ServerFolder::fromStored(serverDir);
        o.connection = db;
        // Reads now at the moment of the call, so the program sees the fixture's time and not the
        // real one.
        o.clock = [this] { return now; };
        // Copied here, so a test has to set the hook before it calls run().
        o.beforeEscalate = beforeEscalate;
        return runKvEscalate(arguments, o, frame);
    }
    // Returns the output of all runs so far, not just the last. The flush and rewind are needed to
    // switch the file from writing to reading, and reading on to the end lets a later run() append
    // after the old text.
    QString consoleText()
    {
        std::fflush(console);
        std::rewind(console);
        QByteArray all;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, console)) > 0)
            all.append(buf, qsizetype(n));
        return QString::fromUtf8(all);
    }
    // Returns the bare file name, which is what run() takes as its argument. To open the file, a
    // test puts jobQueue() in front.
    QString writeEscalationJob(const QString &id)
    {
        kv::services::JobFileBuilder job(jobQueue(), id);
        job.setJobInfo(kv::services::jobkeys::Escalation, now);
        // ASSERT cannot be used in a function that returns a value, so this is an EXPECT.
        EXPECT_TRUE(job.finish());
        return id + QStringLiteral(".JOB");
    }

    // Members are destroyed from last to first. This puts db before pg, pgServer and f, so the
    // fixture's hold on the connection ends before the database and folders go.
    std::unique_ptr<SchedulerFolders> f;
    QTemporaryDir pgServer;
    std::unique_ptr<kvtest::TestDatabase> pg;
    QString serverDir;
    std::shared_ptr<kv::db::Connection> db;
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(10, 20, 0));
    std::function<void(const DueInquiry &)> beforeEscalate; // another user's change between read and write
    QString out;
    std::FILE *console = nullptr;
};

} // namespace

TEST_P(Escalation, NextEscalationTimeFollowsTheNewPrioritysDelay)
{
    struct Case {
        QString after;
        qint64 secs; // -1: never
    };
    // The delay belongs to priority 2, the one being entered, and counts from now, not from the
    // old ESCDATE: "30 Mins" gives 10:50, though the inquiry was due at 9:20. "x hours" has no
    // number and counts as one hour, and its lower-case unit is accepted.
    const Case cases[] = {{QStringLiteral("30 Mins"), 1800}, {QStringLiteral("2 Hours"), 7200},
                          {QStringLiteral("1 Days"), 86400}, {QStringLiteral("x hours"), 3600},
                          {QStringLiteral("Never"), -1}};
    for (const Case &c : cases) {
        exec(QStringLiteral("UPDATE PRIORITY SET ESCAFTER = :a WHERE PRIORITY_ID = 2"), {{QStringLiteral(":a"), c.after}});
        // Every round uses id 10 again, so the row of the round before must go first.
        exec(QStringLiteral("DELETE FROM INQUIRY"));
        inquiry(10, 1, 2);
        EXPECT_EQ(run(), 0) << consoleText().toStdString();
        const QDateTime next = column(10, QStringLiteral("ESCDATE")).toDateTime();
        // "Never" is stored as a date at the end of year 9999, not as null. Only the date part is
        // compared.
        if (c.secs < 0)
            EXPECT_EQ(next.date(), QDate(9999, 12, 31)) << c.after.toStdString();
        else
            EXPECT_EQ(now.secsTo(next), c.secs) << c.after.toStdString();
        EXPECT_EQ(column(10, QStringLiteral("PRIORITY_ID")).toInt(), 2);
        // The next step is loaded from the priority just entered: its ESCCODE 3 and its ESCUSER
        // BOSS.
        EXPECT_EQ(column(10, QStringLiteral("ESCPRI")).toInt(), 3);
        EXPECT_EQ(column(10, QStringLiteral("ESCOPER")).toString(), QStringLiteral("BOSS"));
    }
}

TEST_P(Escalation, HandOverOnlyWhenAnEscalationOperatorIsSet)
{
    // The two inquiries differ only in ESCOPER. Inquiry 11 has none and must keep its operator,
    // even though priority 2 names BOSS for the step after.
    inquiry(10, 1, 2, QStringLiteral("BOSS"));
    inquiry(11, 1, 2);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(column(10, QStringLiteral("NOPER")).toString(), QStringLiteral("BOSS"));
    // The hand-over adds the bit 0x8000 and leaves the bits already there: 1 becomes 32769.
    EXPECT_EQ(column(10, QStringLiteral("SYSFLAG")).toInt(), 1 | 0x8000);
    EXPECT_EQ(column(11, QStringLiteral("NOPER")).toString(), QStringLiteral("ANNA"));
    EXPECT_EQ(column(11, QStringLiteral("SYSFLAG")).toInt(), 1);
    // Escalated into the last priority: no further step.
    exec(QStringLiteral("UPDATE INQUIRY SET ESCDATE = :d"), {{QStringLiteral(":d"), now.addSecs(-1)}});
    // The first run left inquiry 11 in priority 2, due in 30 minutes. The update above makes it
    // due again, so this run takes it on to priority 3.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(column(11, QStringLiteral("PRIORITY_ID")).toInt(), 3);
    // ESCCODE 0 of priority 3 is written as null, and its "Never" as the far date.
    EXPECT_TRUE(column(11, QStringLiteral("ESCPRI")).isNull());
    EXPECT_EQ(column(11, QStringLiteral("ESCDATE")).toDateTime().date(), QDate(9999, 12, 31));
}

TEST_P(Escalation, APriorityThatNeverEscalatesLeavesTheInquiryAlone)
{
    // Here the priority the inquiry is already in never escalates, whereas the first test gives
    // that delay to the one being entered. The lower-case spelling must count as well, and the run
    // still ends with 0.
    exec(QStringLiteral("UPDATE PRIORITY SET ESCAFTER = 'never' WHERE PRIORITY_ID = 1"));
    inquiry(10, 1, 2);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(column(10, QStringLiteral("PRIORITY_ID")).toInt(), 1);
    EXPECT_TRUE(consoleText().contains(QStringLiteral(" Never escalate this priority.")));
}

TEST_P(Escalation, AnInquiryWithoutANextPriorityIsReportedAndTheOthersStillEscalate)
{
    inquiry(10, 1, QVariant());   // escalation on, but nothing to escalate to
    inquiry(11, 1, 2);
    exec(QStringLiteral("UPDATE PRIORITY SET ESCAFTER = '3 Weeks' WHERE PRIORITY_ID = 3"));
    inquiry(12, 2, 3);            // a unit nobody knows
    // By id, good inquiries stand between and after the failing ones, which shows that a failure
    // does not stop the loop.
    inquiry(13, 1, 2);
    // A single failed inquiry is enough for exit code 1, although the others are escalated.
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(column(10, QStringLiteral("PRIORITY_ID")).toInt(), 1);
    EXPECT_EQ(column(11, QStringLiteral("PRIORITY_ID")).toInt(), 2);
    // The unknown unit is in priority 3, the one inquiry 12 would enter, so it must stay in
    // priority 2 with nothing half written.
    EXPECT_EQ(column(12, QStringLiteral("PRIORITY_ID")).toInt(), 2);
    EXPECT_EQ(column(13, QStringLiteral("PRIORITY_ID")).toInt(), 2);
    const QString text = consoleText();
    EXPECT_TRUE(text.contains(QStringLiteral("* (1) Unable to locate priority to escalate from/to (inquiry 00010)")));
    EXPECT_TRUE(text.contains(QStringLiteral("* (2) Unknown unit type \"Weeks\" (inquiry 00012)")));
    // Counts only the inquiries that were escalated, 11 and 13, not the four that were due.
    EXPECT_TRUE(text.contains(QStringLiteral("Processed and adjusted priorities on 2 inquiries")));
}

// A database failure while one inquiry is written is reported as a database
// error, not as a priority that is missing; the inquiry after it still escalates.
TEST_P(Escalation, ADatabaseFailureIsReportedAsSuchAndTheOthersStillEscalate)
{
    inquiry(11, 1, 2);
    inquiry(12, 1, 2);
    // The hook is called before each inquiry is written. The renames rely on 11 being handled
    // before 12; the other way round, the table would not be there to rename back.
    beforeEscalate = [this](const DueInquiry &q) {
        // The table is away while the first inquiry is written, back for the second.
        exec(q.id == 11 ? QStringLiteral("ALTER TABLE INQUIRY RENAME TO INQUIRYAWAY")
                        : QStringLiteral("ALTER TABLE INQUIRYAWAY RENAME TO INQUIRY"));
    };
    (void)run();
    // Can be read only because the hook for inquiry 12 has brought the table back. Inquiry 11
    // keeps its old priority, as its write failed.
    EXPECT_EQ(column(11, QStringLiteral("PRIORITY_ID")).toInt(), 1);
    EXPECT_EQ(column(12, QStringLiteral("PRIORITY_ID")).toInt(), 2);
    const QString text = consoleText();
    EXPECT_TRUE(text.contains(QStringLiteral("* (3) "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(inquiry 00011)"))) << text.toStdString();
    // Number 1 is the message for a missing priority, which would send an operator looking in the
    // wrong place.
    EXPECT_FALSE(text.contains(QStringLiteral("* (1) "))) << text.toStdString();
}

// Another user closes one inquiry and moves another to a new priority after
// the run has read them: neither is escalated over that change, no notice is
// written for them, and the inquiry nobody touched is still escalated.
TEST_P(Escalation, AnInquiryChangedMeanwhileIsNotEscalatedOverTheChange)
{
    // Notices are switched on so that the file count at the end can show which inquiries got one.
    setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("EMailNotification=1"));
    setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("ManagedEmailAddress=help@example.org"));
    inquiry(10, 1, 2);
    inquiry(11, 1, 2);
    inquiry(12, 1, 2);
    beforeEscalate = [this](const DueInquiry &q) {
        if (q.id == 10)
            exec(QStringLiteral("UPDATE INQUIRY SET FINISHED = 1, STATE = 'C' WHERE INQUIRY_ID = 10"));
        if (q.id == 11)
            exec(QStringLiteral("UPDATE INQUIRY SET PRIORITY_ID = 3, ESCPRI = NULL WHERE INQUIRY_ID = 11"));
    };
    // Giving way to another user's change is not a failure, so the exit code stays 0.
    EXPECT_EQ(run(), 0) << consoleText().toStdString();
    EXPECT_EQ(column(10, QStringLiteral("PRIORITY_ID")).toInt(), 1);
    EXPECT_EQ(column(10, QStringLiteral("NOPER")).toString(), QStringLiteral("ANNA"));
    // The other user's values, 3 and null, remain. An escalation would have written 2 and 3 over
    // them.
    EXPECT_EQ(column(11, QStringLiteral("PRIORITY_ID")).toInt(), 3);
    EXPECT_TRUE(column(11, QStringLiteral("ESCPRI")).isNull());
    EXPECT_EQ(column(12, QStringLiteral("PRIORITY_ID")).toInt(), 2);
    EXPECT_EQ(consoleText().count(QStringLiteral("Changed by another user meanwhile, not escalated.")), 2);
    EXPECT_TRUE(consoleText().contains(QStringLiteral("Processed and adjusted priorities on 1 inquiries")));
    // One notice: the escalated inquiry's.
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.KVE")}, QDir::Files).size(), 1);
}

// A notice after a hand-over is about the inquiry as saved: "#CURRENT"
// reaches the operator it was handed to, the "Operator :" line names them,
// and "Dated :" shows the opening time in the user's formats.
TEST_P(Escalation, NoticeAfterAHandOverNamesTheNewOwner)
{
    // The format settings are shared by the whole process, so the old ones are saved here and put
    // back straight after the run. That happens before the first ASSERT that could leave the test
    // early and pass US formats on to later tests.
    const kv::FormatSettings before = kv::CurrentFormatSettings();
    kv::SetCurrentFormatSettings(kv::FormatSettings::us());
    setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("EMailNotification=1"));
    setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("ManagedEmailAddress=help@example.org"));
    // Urgent notices go only to the inquiry's current operator.
    exec(QStringLiteral("UPDATE PRIORITY SET EMAIL = 'x#CURRENT' WHERE PRIORITY_ID = 2"));
    inquiry(10, 1, 2, QStringLiteral("BOSS")); // ANNA's inquiry, handed to BOSS when it escalates
    exec(QStringLiteral("UPDATE INQUIRY SET SDATE = :d WHERE INQUIRY_ID = 10"),
         {{QStringLiteral(":d"), QDateTime(QDate(2026, 3, 1), QTime(9, 15, 0))}});
    const int rc = run();
    kv::SetCurrentFormatSettings(before);
    EXPECT_EQ(rc, 0) << consoleText().toStdString();
    EXPECT_EQ(column(10, QStringLiteral("NOPER")).toString(), QStringLiteral("BOSS"));

    const QStringList files = QDir(out).entryList({QStringLiteral("*.KVE")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    auto message = kv::mime::MimeMessage::parseFile(out + files[0]);
    ASSERT_TRUE(message);
    QStringList to;
    for (const auto &a : message.value().to())
        to << a.address;
    // ANNA owned the inquiry when it was read. A recipient list built from that state would name
    // her instead.
    EXPECT_EQ(to, QStringList{QStringLiteral("boss@example.org")});
    EXPECT_EQ(message.value().subject(), QStringLiteral("Inquiry 00010 has escalated to Urgent"));
    const QString body = message.value().plainBody();
    EXPECT_TRUE(body.contains(QStringLiteral("Operator : BOSS"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("ANNA"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Dated    : 3/1/2026 9:15:00 AM"))) << body.toStdString();
    // The whole notice, as the operator it was handed to reads it.
    QFile expected(QStringLiteral(KV_ESCALATE_TEST_DATA "/notice-after-hand-over.txt"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // The body may use CR LF line ends while the expected text is compared with LF, so a copy is
    // converted first.
    QString normalised = body;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(normalised, QString::fromUtf8(expected.readAll()));
    EXPECT_TRUE(consoleText().contains(QStringLiteral("   Emailing boss@example.org")));
}

TEST_P(Escalation, NoticesForTheJobsOwnSendStepAreListedInTheJob)
{
    // With EMailNotification=2 the notices are .ESM files named in the job file, for a later step
    // of that job to send. With 1 they are .KVE files for the post office, as the next test shows.
    setGroup(QStringLiteral("ESCSERVER"),
               QStringLiteral("EMailNotification=2\nEscSvrSMTPServer=esc.example\nEscSvrSMTPFromAddress=esc@example.org\n"
                              "EscSvrSMTPFromDisplay=Escalations"));
    inquiry(10, 1, 2);
    inquiry(11, 1, 2);
    const QString job = writeEscalationJob(QStringLiteral("260304102000000"));
    EXPECT_EQ(run({job}), 0) << consoleText().toStdString();
    // Opened after the run, so that it reads the list the program added to the job.
    kv::services::JobFile file(jobQueue() + job);
    const auto listed = file.listedMessages();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].name.endsWith(QStringLiteral(".ESM")));
    // The server from the escalation settings is passed on in the job file, where the send step
    // can find it.
    EXPECT_EQ(file.ini().readString(QStringLiteral("kvsmtp"), QStringLiteral("server"), {}), QStringLiteral("esc.example"));
    auto message = kv::mime::MimeMessage::parseFile(out + listed[0].name);
    ASSERT_TRUE(message);
    EXPECT_EQ(message.value().subject(), QStringLiteral("Inquiry 00010 has escalated to Urgent"));
    // boss@example.org by address and by operator id, anna through #CURRENT: each once.
    QStringList to;
    for (const auto &a : message.value().to())
        to << a.address;
    EXPECT_EQ(to, (QStringList{QStringLiteral("boss@example.org"), QStringLiteral("anna@example.org")}));
    EXPECT_EQ(message.value().from().value(0).address, QStringLiteral("esc@example.org"));
    EXPECT_TRUE(message.value().plainBody().contains(QStringLiteral("Contact  : Carla")));
    // A recipient without an address is reported and left out; the run still ended with 0.
    EXPECT_TRUE(consoleText().contains(QStringLiteral("   Unable to email NOBODY, no email address")));
}

TEST_P(Escalation, NoticesThroughThePostOfficeArePendingMessages)
{
    setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("EMailNotification=1"));
    setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("ManagedEmailAddress=help@example.org"));
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeLineEvents=-1"));
    inquiry(10, 1, 2);
    EXPECT_EQ(run(), 0);
    const QStringList files = QDir(out).entryList({QStringLiteral("*.KVE")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The name has a fixed length: 32 characters and the four of ".KVE".
    EXPECT_EQ(files[0].size(), 36);
    auto message = kv::mime::MimeMessage::parseFile(out + files[0]);
    ASSERT_TRUE(message);
    // This sender name is the default, as no display name is set. The address comes from the post
    // office group.
    EXPECT_EQ(message.value().from().value(0).name, QStringLiteral("Kelvaro Escalation Event"));
    EXPECT_EQ(message.value().from().value(0).address, QStringLiteral("help@example.org"));
    // The entry is logged under the operator id -ESCSVR-, not under ANNA, and only TimeLineEvents
    // is set for it here.
    auto logged = db->scalar(QStringLiteral("SELECT LOGACTION FROM TIMELOG WHERE INQUIRY_ID = 10 AND OPERID = '-ESCSVR-'"));
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged.value().toString(), QStringLiteral("[Escalated to Urgent]"));
}

// The timeline text is cut to its 30-character column without splitting a
// character: an emoji that would straddle the cut is left out whole.
TEST_P(Escalation, TimelineTextIsCutToWholeCharacters)
{
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeLineEvents=-1"));
    // "[Escalated to " takes 14 units and the U's 15, which makes 29. The emoji would fill units
    // 30 and 31 and so cross the limit of 30; it is dropped whole, and the "x" and closing bracket
    // after it are lost too.
    const QString desc = QString(15, QLatin1Char('U')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("x");
    // Added beside the fixture's three priorities, with an empty mail list and no next step.
    priority(4, desc, QStringLiteral("1 Hours"), 0, QString(), false, {});
    inquiry(12, 1, 4);
    EXPECT_EQ(run(), 0) << consoleText().toStdString();
    auto logged = db->scalar(QStringLiteral("SELECT LOGACTION FROM TIMELOG WHERE INQUIRY_ID = 12 AND OPERID = '-ESCSVR-'"));
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged.value().toString(), QStringLiteral("[Escalated to ") + QString(15, QLatin1Char('U')));
}

TEST_P(Escalation, ANoticeThatWasNotSentIsKeptListedAgainAndReported)
{
    setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("EMailNotification=2\nEscSvrSMTPServer=esc.example"));
    inquiry(10, 1, 2);
    // The first run has no job file to list its notice in: kept and reported.
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(consoleText().contains(QStringLiteral("is kept in the Out folder")));
    const QStringList kept = QDir(out).entryList({QStringLiteral("*.ESM")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    // The next run lists it in its own job.
    const QString job = writeEscalationJob(QStringLiteral("260304103000000"));
    // Inquiry 10 is not due again until 10:50, so this run escalates nothing, and the single
    // message listed can only be the kept one. The exit code is 1 again because an earlier notice
    // was found unsent.
    EXPECT_EQ(run({job}), 1);
    kv::services::JobFile file(jobQueue() + job);
    ASSERT_EQ(file.listedMessages().size(), 1);
    // The same file is listed under its old name, not a second copy.
    EXPECT_EQ(file.listedMessages()[0].name, kept[0]);
    EXPECT_TRUE(consoleText().contains(QStringLiteral("was not sent by an earlier job")));
}

TEST_P(Escalation, NothingDue)
{
    inquiry(10, 1, 2);
    // One minute ahead of the clock, so the inquiry is on file but not yet due. An empty run is a
    // success.
    exec(QStringLiteral("UPDATE INQUIRY SET ESCDATE = :d"), {{QStringLiteral(":d"), now.addSecs(60)}});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(consoleText().contains(QStringLiteral("There are no inquiries to process.")));
}

// Without this the TEST_P bodies would not run at all. The PostgreSQL round skips itself in SetUp
// when KV_TEST_PG is empty.
INSTANTIATE_TEST_SUITE_P(Engines, Escalation,
                         ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
