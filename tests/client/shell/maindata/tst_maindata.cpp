/*
 * Drives a main data module, and often a second one on the same database, through numbering, SQL,
 * inquiry locks, queue counters, session values and creation from a data link. Several tests act
 * through the module and then read the table over the fixture's own connection, so that the stored
 * row is checked as well as the returned value. The modules meet in the UNIQNUMS, INQUIRY and
 * USERCOUNTS rows and in the lock files of the server folder.
 */
#include "maindatafixture.h"

#include <filelock/netfilelock.h>
#include <foundation/exceptionclasses.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>

#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

using kv::maindata::TMainData;

class MainData : public kvtest::MainDataTest {};

// The third argument decides what happens when the table has no counter row: true creates it and
// hands out 1, false raises. NEXTNUM holds the number handed out last, so it is 2 after the second
// draw.
TEST_P(MainData, AtomicNumberCreatedOnDemandThenCounts)
{
    EXPECT_EQ(mainData->GetAtomicNumber(QStringLiteral("HOTTIPS"), QStringLiteral("TIPID"), true), QStringLiteral("1"));
    EXPECT_EQ(mainData->GetAtomicNumber(QStringLiteral("HOTTIPS"), QStringLiteral("TIPID"), true), QStringLiteral("2"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'HOTTIPS'")).value().toInt(), 2);
    try {
        mainData->GetAtomicNumber(QStringLiteral("NOSUCH"), QStringLiteral("X"), false);
        // Returns from the test as failed when no exception came, so the catch block below is the
        // only way to pass.
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot Locate Unique Number record"));
    }
}

// A counter that was set below zero hands out what it stores: -1 gives "0"
// (the caller's own check rejects it) and the next call "1", no number lost.
TEST_P(MainData, AtomicNumberOfACounterBelowZeroIsStoredAndHandedOut)
{
    // Relies on a new database already having a BUGS counter: an UPDATE adds no row, and the draws
    // below pass false.
    exec(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = -1 WHERE TABLE_NAME = 'BUGS'"));
    EXPECT_EQ(mainData->GetAtomicNumber(QStringLiteral("BUGS"), QStringLiteral("BUGID"), false), QStringLiteral("0"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'BUGS'")).value().toInt(), 0);
    EXPECT_EQ(mainData->GetAtomicNumber(QStringLiteral("BUGS"), QStringLiteral("BUGID"), false), QStringLiteral("1"));
}

TEST_P(MainData, AtomicNumberFailsWhileAnotherHoldsTheLock)
{
    const QString lockPath = mainData->Settings().GetServerPath() + QStringLiteral("inquiry.lck");
    // Another workstation's lock: a separate process holds the file.
    QProcess holder;
    // flock keeps the file locked while its sleep runs. The path has to be the one the module
    // builds, which is the server path, the table name as passed and ".lck".
    holder.start(QStringLiteral("/usr/bin/flock"), {lockPath, QStringLiteral("sleep"), QStringLiteral("5")});
    ASSERT_TRUE(holder.waitForStarted());
    // waitForStarted() tells only that the process runs, not that it has the lock yet. A draw made
    // too early would succeed and end in FAIL().
    QThread::msleep(300);
    try {
        mainData->GetAtomicNumber(QStringLiteral("inquiry"), QStringLiteral("inqno"), false);
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to lock down atomic Number\r\n(") + lockPath + QLatin1Char(')'));
    }
    holder.kill();
    holder.waitForFinished();
}

// Sixteen workstations draw inquiry numbers at once: every number is handed
// out exactly once and none is skipped.
TEST_P(MainData, ManyProcessesDrawWithoutDuplicateOrGap)
{
    // Each drawing process connects through this data link file, so the processes have only the
    // database and the server folder in common.
    const QString udl = testDb->writeUdl();
    const int processes = 16;
    const int each = 15;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(KVTEST_DRAWNUMBERS),
                 {udl, serverFolder.path(), QStringLiteral("inquiry"), QString::number(each)});
        running.push_back(std::move(p));
    }
    QList<int> numbers;
    // Waiting happens in a second loop, after every process has been started. Waiting in the first
    // loop would run them one after another, with nobody competing.
    for (auto &p : running) {
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray &line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                numbers.append(line.toInt());
    }
    ASSERT_EQ(numbers.size(), processes * each);
    // NEXTNUM is the last number drawn, so taking off the 16 * 15 = 240 draws gives the value
    // before the run. With 240 stored at the end, start is 0 and the numbers must be 1 to 240.
    const int start = db->scalar(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'inquiry'")).value().toInt() -
                      processes * each;
    QSet<int> seen(numbers.begin(), numbers.end());
    EXPECT_EQ(seen.size(), numbers.size()) << "a number was handed out twice";
    for (int n = start + 1; n <= start + processes * each; ++n)
        EXPECT_TRUE(seen.contains(n)) << "gap at " << n;
}

TEST_P(MainData, ExecSqlDecidesByTheFirstWord)
{
    const int inquiry = addInquiry();
    // The nested SELECT must not turn this into a query: the statement starts with UPDATE, so it
    // is executed and Generic() stays null.
    mainData->ExecSql(QStringLiteral("UPDATE INQUIRY SET NOPER = 'X' WHERE INQUIRY_ID IN (SELECT INQUIRY_ID FROM INQUIRY)"));
    EXPECT_EQ(mainData->Generic(), nullptr);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT NOPER FROM INQUIRY WHERE INQUIRY_ID = %1").arg(inquiry)).value().toString(),
              QStringLiteral("X"));
    // Leading blanks and lower case must not hide the SELECT, which has to open a result set in
    // Generic().
    mainData->ExecSql(QStringLiteral("  select * from INQUIRY"));
    ASSERT_NE(mainData->Generic(), nullptr);
    EXPECT_EQ(mainData->Generic()->rowCount(), 1);
    EXPECT_EQ(mainData->CountSql(QStringLiteral("SELECT COUNT(*) FROM INQUIRY")), 1);
}

// Two workstations race for one inquiry: exactly one wins.
TEST_P(MainData, InquiryLockHasOneWinner)
{
    addUser(QStringLiteral("BOB"));
    auto bob = workstation(QStringLiteral("BOB"));
    const int inquiry = addInquiry();
    EXPECT_TRUE(mainData->LockInquiry(inquiry));
    EXPECT_FALSE(bob->LockInquiry(inquiry));
    EXPECT_TRUE(mainData->LockInquiry(inquiry)); // the holder may take it again
    bob->UnlockInquiry(inquiry);                  // not bob's to release
    // Still refused, which proves that bob's unlock left the holder's lock in place.
    EXPECT_FALSE(bob->LockInquiry(inquiry));
    // The start-up's clearing releases the whole lock: the holder's name goes too.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT OPENID FROM INQUIRY WHERE INQUIRY_ID = %1").arg(inquiry)).value().toString(),
              QStringLiteral("ADMIN"));
    mainData->ClearUserLocks();
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT USERLOCKED FROM INQUIRY WHERE INQUIRY_ID = %1").arg(inquiry)).value().isNull());
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT OPENID FROM INQUIRY WHERE INQUIRY_ID = %1").arg(inquiry)).value().isNull());
    // After the clearing the roles can change: bob takes the lock and ADMIN is now the one
    // refused.
    EXPECT_TRUE(bob->LockInquiry(inquiry));
    EXPECT_FALSE(mainData->LockInquiry(inquiry));
}

TEST_P(MainData, QueueCountsAndDailyCounters)
{
    addInquiry(QStringLiteral("ADMIN"));
    addInquiry(QStringLiteral("ADMIN"));
    // This name is not translated to the logged-in operator: both inquiries are ADMIN's, yet the
    // open count is 0.
    auto mine = mainData->GetQueueCounts(QStringLiteral("My Inquiries"), true);
    EXPECT_EQ(mine.open, 0);

    // An operator without a counter row gets one and reads 0 and 0.
    auto admin = mainData->GetQueueCounts(QStringLiteral("ADMIN"), true);
    EXPECT_EQ(admin.open, 2);
    EXPECT_EQ(admin.finished, 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM USERCOUNTS WHERE OPERID = 'ADMIN'")).value().toInt(), 1);

    // Two workstations finishing at once both count.
    auto other = workstation(QStringLiteral("ADMIN"));
    // Each module adds to the stored row. If one of them wrote back a count kept in its own
    // memory, the result would be 1 and not 2.
    mainData->IncFinishedCount(QStringLiteral("ADMIN"));
    other->IncFinishedCount(QStringLiteral("ADMIN"));
    EXPECT_EQ(mainData->GetQueueCounts(QStringLiteral("ADMIN"), false).finished, 2);
    EXPECT_EQ(mainData->GetQueueCounts(QStringLiteral("All Inquiries"), true).finished, 2);
    EXPECT_EQ(mainData->GetQueueCounts(QStringLiteral("nobody"), true).open, 0);

    // Cleared today at 00:01: kept; cleared yesterday at 23:59: reset.
    exec(QStringLiteral("UPDATE USERCOUNTS SET LASTCLEARED = :t"), {{QStringLiteral(":t"), QDateTime(QDate(2026, 12, 17), QTime(0, 1))}});
    // The calendar day decides, not the hours gone by. At 10:00 on the 17th, 00:01 lies 9 h 59 min
    // back and is kept, while 23:59 of the 16th lies only 10 h 1 min back and is reset.
    mainData->ResetDailyCounts();
    EXPECT_EQ(mainData->GetQueueCounts(QStringLiteral("ADMIN"), false).finished, 2);
    exec(QStringLiteral("UPDATE USERCOUNTS SET LASTCLEARED = :t"), {{QStringLiteral(":t"), QDateTime(QDate(2026, 12, 16), QTime(23, 59))}});
    mainData->ResetDailyCounts();
    EXPECT_EQ(mainData->GetQueueCounts(QStringLiteral("ADMIN"), false).finished, 0);
}

TEST_P(MainData, SessionValues)
{
    mainData->SetSession(QStringLiteral("LASTBUG.CATNAME"), QStringLiteral("Printers"));
    // Read back in lower case on purpose: the names of session values match in any case.
    EXPECT_EQ(mainData->GetSession(QStringLiteral("lastbug.catname")), QStringLiteral("Printers"));
    mainData->SetSession(QStringLiteral("LASTBUG.CATNAME"), QString());
    EXPECT_EQ(mainData->GetSession(QStringLiteral("LASTBUG.CATNAME")), QString());
}

TEST(MainDataCreate, MissingDataLinkIsAFatalConfigurationError)
{
    // The program folder is empty, and the error has to name it so that the user knows where the
    // file was expected.
    QTemporaryDir program;
    kv::maindata::MainDataOptions options;
    options.programFolder = program.path();
    try {
        TMainData::MainDataCreate(options);
        FAIL();
    } catch (const kv::EFatalConfigurationError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Unable to locate the database connection file KvClient.udl in ") +
                                         program.path()))
            << e.what();
    }
}

// The data link is found whatever the case of its name (a folder copied from
// a Windows server may hold KVCLIENT.UDL).
TEST_P(MainData, DataLinkIsFoundWithoutRegardToCase)
{
    // The module asks for KvClient.udl. On a file system that tells case apart, opening that exact
    // name would miss this file.
    testDb->writeUdl(QStringLiteral("KVCLIENT.UDL"));
    kv::maindata::MainDataOptions options;
    options.programFolder = testDb->folder();
    options.localDataFolder = serverFolder.filePath(QStringLiteral("local-udl"));
    auto created = TMainData::MainDataCreate(options);
    ASSERT_NE(created, nullptr);
    // A new database holds one user, so the count shows that the connection made from the link
    // really works.
    EXPECT_EQ(created->Connection()->scalar(QStringLiteral("SELECT COUNT(*) FROM USERS")).value().toInt(), 1);
}

KV_DB_INSTANTIATE(MainData);
