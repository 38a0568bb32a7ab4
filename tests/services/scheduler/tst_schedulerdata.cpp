/*
 * Checks TMainData, which claims the scheduler's role in the database and the server folder, reads
 * the settings rows and writes the .JOB files. Tests put rows into GlobalSettings, obtain the
 * object through create() and read rows, INI values and job files back. LoadSettings() comes
 * before settings are looked up or jobs are built. The claim lasts as long as the object and its
 * destructor takes it back, so inner blocks are used to see both states. The last test repeats the
 * main steps on PostgreSQL with a connection of its own.
 */
#include "schedulerfixture.h"

#include <services/common/jobfile.h>
#include <dbfixture.h>
#include <ini/inifile.h>
#include <newdb/newdatabase.h>

#include <QTemporaryDir>

#include <QFile>

#include <gtest/gtest.h>

using namespace kv::scheduler;
using kvtest::scheduler::SchedulerFolders;

namespace {

// The key is compared in capitals, so `group` must be passed in capitals too. A failed query gives
// "<error>", which cannot be mistaken for an empty value.
QString row(SchedulerFolders &f, const QString &group)
{
    auto v = f.database()->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE UPPER(DATAKEY) = :k"),
                                  {{QStringLiteral(":k"), group}});
    return v ? v.value().toString() : QStringLiteral("<error>");
}

} // namespace

TEST(SchedulerData, MarksTheRunningSchedulerAndKeepsASecondOneOut)
{
    SchedulerFolders f;
    ASSERT_TRUE(f.valid()) << f.error().toStdString();
    {
        // The block bounds the object's life: what follows the closing brace sees the marks as its
        // destructor leaves them.
        auto data = TMainData::create(f.options());
        ASSERT_TRUE(data) << data.error().toStdString();
        EXPECT_EQ(row(f, QStringLiteral("PO_COMP")), QStringLiteral("ComputerName=TESTPC"));
        EXPECT_TRUE(QFile::exists(f.serverDir() + QStringLiteral("KVSCHEDULER.LCK")));
        kv::ini::IniFile ini(f.serverDir() + QStringLiteral("KVSCHEDULER.INI"));
        EXPECT_EQ(ini.readString(QStringLiteral("PO_COMP"), QStringLiteral("Active"), {}), QStringLiteral("1"));

        // Same folders and database, another computer name. The refusal must leave the first
        // scheduler's marks alone, so the row and the INI file are both read again and still say
        // TESTPC.
        auto options = f.options();
        options.computerName = QStringLiteral("OTHERPC");
        auto second = TMainData::create(options);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error(), AlreadyRunningMessage);
        EXPECT_EQ(row(f, QStringLiteral("PO_COMP")), QStringLiteral("ComputerName=TESTPC"));
        EXPECT_EQ(ini.readString(QStringLiteral("PO_COMP"), QStringLiteral("ComputerName"), {}), QStringLiteral("TESTPC"));
    }
    // The marks are reset rather than deleted: the row stays with an empty name and the INI file
    // gets Active=0. The .LCK file is the one that disappears.
    EXPECT_EQ(row(f, QStringLiteral("PO_COMP")), QStringLiteral("ComputerName="));
    kv::ini::IniFile ini(f.serverDir() + QStringLiteral("KVSCHEDULER.INI"));
    EXPECT_EQ(ini.readString(QStringLiteral("PO_COMP"), QStringLiteral("Active"), {}), QStringLiteral("0"));
    EXPECT_FALSE(QFile::exists(f.serverDir() + QStringLiteral("KVSCHEDULER.LCK")));
}

TEST(SchedulerData, LoadSettingsKeepsAMissingRowsListAndSaysSo)
{
    SchedulerFolders f;
    ASSERT_TRUE(f.valid()) << f.error().toStdString();
    // HolidayCount says 2, but day number 0 is not taken as a holiday, so one entry is left:
    // 46085, which is 4 March 2026.
    f.setGroup(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleAdvanced=-1\nHolidayCount=2\nHoliday1=0;none\nHoliday2=46085;Feast"));
    f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\nMAILSERVER=pop.example\nSmtpServer=smtp.example"));
    f.removeGroup(QStringLiteral("ESCSERVER"));
    auto data = TMainData::create(f.options());
    ASSERT_TRUE(data) << data.error().toStdString();
    auto loaded = data.value()->LoadSettings();
    // Two separate conditions: the load gave no error, and the value it returned is true.
    ASSERT_TRUE(loaded && loaded.value());
    // Asked for in small letters here and in capitals further down, so a setting's name is found
    // in either case.
    EXPECT_EQ(data.value()->GetSetting(QStringLiteral("mailserver")), QStringLiteral("pop.example"));
    EXPECT_EQ(data.value()->settings().scheduler.holidays.size(), 1);
    EXPECT_EQ(data.value()->loadWarnings().size(), 1); // ESCSERVER
    EXPECT_TRUE(QFile::exists(f.programDir() + QStringLiteral("jobs/ENVARS.sh")));

    f.removeGroup(QStringLiteral("POSTOFFICE"));
    // The second load finds neither POSTOFFICE nor ESCSERVER but keeps the mail server read by the
    // first. Two rows are missing and there are two warnings, not three, so ESCSERVER is not
    // counted once more from the earlier load.
    loaded = data.value()->LoadSettings();
    ASSERT_TRUE(loaded && loaded.value());
    EXPECT_EQ(data.value()->GetSetting(QStringLiteral("MAILSERVER")), QStringLiteral("pop.example"));
    EXPECT_EQ(data.value()->loadWarnings().size(), 2);
}

TEST(SchedulerData, JobFilesOfEachKind)
{
    SchedulerFolders f;
    ASSERT_TRUE(f.valid()) << f.error().toStdString();
    f.setGroup(QStringLiteral("POSTOFFICE"),
               QStringLiteral("SENDMETHOD=POSTOFFICE\nMAILSERVER=pop.example\nMAILUSER=popuser\nMAILPASSWORD=poppw\n"
                              "SmtpServer=smtp.example\nSmtpAccount=smtpuser\nSmtpPassword=smtppw\nUseSmtpLogon=0\n"
                              "DeleteMsgsFromServer=0"));
    f.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("EscSvrSMTPSendAuth=-1\nEscSvrSMTPServer=esc.example\nEscSvrSMTPUserId=escuser"));
    auto created = TMainData::create(f.options());
    ASSERT_TRUE(created);
    auto &data = *created.value();
    ASSERT_TRUE(data.LoadSettings());

    const QString inId = data.GetJobId();
    ASSERT_TRUE(data.BuildInboundEmailJob(inId));
    kv::services::JobFile in(f.jobQueue() + inId + QStringLiteral(".JOB"));
    EXPECT_EQ(in.type(), QStringLiteral("emailretrieve"));
    EXPECT_EQ(in.ini().readString(QStringLiteral("kvpop3"), QStringLiteral("server"), {}), QStringLiteral("pop.example"));
    EXPECT_EQ(in.ini().readString(QStringLiteral("kvpop3"), QStringLiteral("DeleteMsgsFromServer"), {}), QStringLiteral("0"));
    EXPECT_EQ(in.ini().readString(QStringLiteral("kvimpemail"), QStringLiteral("emailinbox"), {}), data.InboxDir());

    const QString outId = data.GetJobId();
    // The test does not move the clock between the two calls, so an id cannot rest on the time
    // alone.
    EXPECT_NE(outId, inId);
    // The empty last argument names no sender, which is enough with a single account; with several
    // accounts an address picks one.
    ASSERT_TRUE(data.BuildOutboundEmailJob(outId, {QStringLiteral("AAA.kve"), QStringLiteral("BBB.KVE")}, QString()));
    kv::services::JobFile out(f.jobQueue() + outId + QStringLiteral(".JOB"));
    // With UseSmtpLogon=0 the send job logs on with the POP3 user: popuser is written although
    // SmtpAccount says smtpuser.
    EXPECT_EQ(out.ini().readString(QStringLiteral("kvsmtp"), QStringLiteral("username"), {}), QStringLiteral("popuser"));
    EXPECT_EQ(out.ini().readString(QStringLiteral("jobinfo"), QStringLiteral("retrycount"), {}), QStringLiteral("0"));
    ASSERT_EQ(out.listedMessages().size(), 2);
    // The extension is cut off in either case, so BBB.KVE is listed as BBB.
    EXPECT_EQ(out.listedMessages()[1].name, QStringLiteral("BBB"));

    const QString escId = data.GetJobId();
    ASSERT_TRUE(data.BuildEscalationJob(escId));
    kv::services::JobFile esc(f.jobQueue() + escId + QStringLiteral(".JOB"));
    // An escalation job takes its server from the ESCSERVER row, so esc.example stands here and
    // not the smtp.example of POSTOFFICE.
    EXPECT_EQ(esc.ini().readString(QStringLiteral("kvsmtp"), QStringLiteral("server"), {}), QStringLiteral("esc.example"));
    EXPECT_FALSE(esc.ini().sectionExists(QStringLiteral("email")));
}

TEST(SchedulerData, SendJobForAnUnknownSenderIsRefusedWithMultipleAccounts)
{
    SchedulerFolders f;
    ASSERT_TRUE(f.valid());
    f.setGroup(QStringLiteral("POSTOFFICE"),
               QStringLiteral("MultipleSmtp=-1\nSmtpAccounts={\"a@x_org\":{\"ManagedEmailAddress\":\"a@x.org\",\"SmtpServer\":\"s1\"}}"));
    auto created = TMainData::create(f.options());
    ASSERT_TRUE(created);
    ASSERT_TRUE(created.value()->LoadSettings());
    EXPECT_TRUE(created.value()->BuildOutboundEmailJob(created.value()->GetJobId(), {QStringLiteral("M.kve")},
                                                       QStringLiteral("a@x.org")));
    EXPECT_FALSE(created.value()->BuildOutboundEmailJob(created.value()->GetJobId(), {QStringLiteral("M.kve")},
                                                        QStringLiteral("b@x.org")));
}

TEST(SchedulerData, ValidLoginWantsTheRightPasswordOfASupervisor)
{
    SchedulerFolders f;
    ASSERT_TRUE(f.valid());
    auto created = TMainData::create(f.options());
    ASSERT_TRUE(created);
    auto &data = *created.value();
    EXPECT_TRUE(data.ValidLogin(QStringLiteral("ADMIN"), QStringLiteral("secret-for-tests")));
    // Differs from the right password in the case of its first letter, so the comparison must
    // respect case.
    auto wrong = data.ValidLogin(QStringLiteral("ADMIN"), QStringLiteral("Secret-for-tests"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), QStringLiteral("Invalid Password"));
    EXPECT_EQ(wrong.errorKind(), kv::ErrorKind::Refused);
    // An unknown user is told apart by the kind, so the window shows no
    // message of its own for it.
    auto nobody = data.ValidLogin(QStringLiteral("NOBODY"), QStringLiteral("x"));
    ASSERT_FALSE(nobody);
    EXPECT_EQ(nobody.errorKind(), kv::ErrorKind::NotFound);
}

// The marks, the settings and the login check on a PostgreSQL database.
TEST(SchedulerDataPostgreSQL, MarksSettingsAndLogin)
{
    // Without the variable the test is skipped, so a machine with no PostgreSQL server does not
    // report a failure.
    if (qEnvironmentVariableIsEmpty("KV_TEST_PG"))
        GTEST_SKIP() << "KV_TEST_PG is not set";
    auto pg = kvtest::TestDatabase::create(kvtest::Engine::PostgreSQL);
    ASSERT_TRUE(pg) << pg.error().toStdString();
    auto connected = pg.value()->connect();
    ASSERT_TRUE(connected);
    auto db = connected.value();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("secret-for-tests");
    ASSERT_TRUE(kv::newdb::createSchema(*db, options));
    (void)db->execute(QStringLiteral("DELETE FROM GlobalSettings WHERE UPPER(DATAKEY) IN ('SCHEDULER', 'POSTOFFICE')"));
    // Rows under this key were deleted first, so the one inserted here is the row that gets read.
    // SCHEDULER is not put back, and LoadSettings() has to succeed without it.
    ASSERT_TRUE(db->insert(QStringLiteral("GlobalSettings"), QStringLiteral("GlobalSettings_ID"),
                           {{QStringLiteral("DATAKEY"), QStringLiteral("POSTOFFICE")},
                            {QStringLiteral("DATA"), QStringLiteral("SENDMETHOD=POSTOFFICE\nMAILSERVER=pop.example")}}));
    QTemporaryDir dir;
    TMainData::Options o;
    o.serverFolder = kv::ServerFolder::fromStored(dir.filePath(QStringLiteral("server")));
    o.programDir = dir.filePath(QStringLiteral("program"));
    o.computerName = QStringLiteral("PGPC");
    // The lambda holds a shared copy of the test's own connection and hands it to TMainData. The
    // connection therefore outlives the object, and the last query needs it to see the mark after
    // destruction.
    o.openDatabase = [db]() -> kv::Result<std::shared_ptr<kv::db::Connection>> { return db; };
    {
        auto created = TMainData::create(o);
        ASSERT_TRUE(created) << created.error().toStdString();
        auto loaded = created.value()->LoadSettings();
        ASSERT_TRUE(loaded && loaded.value());
        EXPECT_EQ(created.value()->GetSetting(QStringLiteral("MAILSERVER")), QStringLiteral("pop.example"));
        EXPECT_TRUE(created.value()->ValidLogin(QStringLiteral("ADMIN"), QStringLiteral("secret-for-tests")));
        // The key is compared as it stands, without UPPER as in row(), and PostgreSQL respects
        // case, so the mark must be stored as PO_COMP in capitals.
        auto v = db->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE DATAKEY = 'PO_COMP'"));
        ASSERT_TRUE(v);
        EXPECT_EQ(v.value().toString(), QStringLiteral("ComputerName=PGPC"));
    }
    auto v = db->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE DATAKEY = 'PO_COMP'"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v.value().toString(), QStringLiteral("ComputerName="));
}
