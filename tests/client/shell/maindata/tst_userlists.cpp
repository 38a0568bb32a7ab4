/*
 * Tests what the main data module keeps for a user or for everybody: recent and modified lists,
 * dashboard settings, SMTP accounts and timeline events. Limits and switches come from settings
 * groups of "Name=value" lines, written by the test before the call that depends on them. A
 * further workstation on the same database plays either the user's next program run or a colleague
 * at work, and shows what was really stored.
 */
#include "maindatafixture.h"

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>

#include <gtest/gtest.h>

class UserLists : public kvtest::MainDataTest {};

// With a limit of 3, the stored 5, 6 become 7, 5, 6. Adding 6 moves it to the top without a second
// entry, giving 6, 7, 5, and adding 8 pushes out the last, giving 8, 6, 7.
TEST_P(UserLists, RecentInquiriesMoveToTopWithinTheLimit)
{
    putSettingsGroup(QStringLiteral("MYKELVARO"), QStringLiteral("InqLastOpenedCount=3\r\n"));
    // A list stored by an earlier run is kept under the first new entry.
    exec(QStringLiteral("INSERT INTO USERSETTINGS (USERS_ID, OPERID, [KEY], DATA) VALUES (1, 'ADMIN', 'RECENTINQ', '5\r\n6\r\n')"));
    mainData->AddRecentInquiry(7);
    EXPECT_EQ(mainData->GetRecentInquiries(), QStringLiteral("7\r\n5\r\n6\r\n"));
    mainData->AddRecentInquiry(6);
    EXPECT_EQ(mainData->GetRecentInquiries(), QStringLiteral("6\r\n7\r\n5\r\n"));
    mainData->AddRecentInquiry(8);
    EXPECT_EQ(mainData->GetRecentInquiries(), QStringLiteral("8\r\n6\r\n7\r\n"));
    // Stored for the next run.
    auto again = workstation(QStringLiteral("ADMIN"));
    EXPECT_EQ(again->GetRecentInquiries(), QStringLiteral("8\r\n6\r\n7\r\n"));

    putSettingsGroup(QStringLiteral("MYKELVARO"), QStringLiteral("IssuesLastOpenedCount=oops\r\n"));
    auto broken = workstation(QStringLiteral("ADMIN"));
    // A limit that is no number raises an error instead of being replaced by a default.
    EXPECT_THROW(broken->AddRecentIssue(1), kv::Exception);
    // The limit is read after the id went to the top of the list in memory.
    EXPECT_EQ(broken->GetRecentIssues(), QStringLiteral("1\r\n"));
}

// A list that is empty in memory is read from the user's row again, so the
// entries another workstation of the same user stored are kept.
TEST_P(UserLists, EmptyRecentListIsReadAgainFromTheRow)
{
    putSettingsGroup(QStringLiteral("MYKELVARO"), QStringLiteral("IssuesLastOpenedCount=3\r\n"));
    // Reading first leaves mainData with an empty list in memory, the state this test is about. If
    // that list were trusted later, adding 9 would overwrite the 4 stored in between.
    EXPECT_EQ(mainData->GetRecentIssues(), QString());
    auto other = workstation(QStringLiteral("ADMIN"));
    other->AddRecentIssue(4);
    mainData->AddRecentIssue(9);
    EXPECT_EQ(mainData->GetRecentIssues(), QStringLiteral("9\r\n4\r\n"));
}

// Everybody shares one GLOBALSETTINGS row, and with a limit of 2 it goes from 1 to 2, 1 and then
// to 3, 2. Adding to a copy in memory would make mainData store 3, 1 and lose the other
// workstation's entry.
TEST_P(UserLists, ModifiedIssuesAreShared)
{
    putSettingsGroup(QStringLiteral("MYKELVARO"), QStringLiteral("IssuesLastOpenedCount=2\r\n"));
    auto other = workstation(QStringLiteral("ADMIN"));
    mainData->AddModifiedIssue(1);
    other->AddModifiedIssue(2);
    mainData->AddModifiedIssue(3);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = 'MODIFIEDBUGS'")).value().toString(),
              QStringLiteral("3\r\n2\r\n"));
}

TEST_P(UserLists, DashboardSettingsAndSmtpAccounts)
{
    mainData->SetDashboardSetting(QStringLiteral("Panel1"), QStringLiteral("Queue"));
    mainData->SetDashboardSetting(QStringLiteral("Panel2"), QStringLiteral("Tips"));
    // A null value clears Panel1 and must leave Panel2 alone.
    mainData->SetDashboardSetting(QStringLiteral("Panel1"), QString());
    auto again = workstation(QStringLiteral("ADMIN"));
    EXPECT_EQ(again->GetDashboardSetting(QStringLiteral("panel2")), QStringLiteral("Tips"));
    EXPECT_EQ(again->GetDashboardSetting(QStringLiteral("Panel1")), QString());

    putSettingsGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("Other=1\r\n"));
    exec(QStringLiteral("INSERT INTO USERSETTINGS (USERS_ID, OPERID, [KEY], DATA) VALUES (1, 'ADMIN', 'SmtpAccounts', '{\"a\":1}')"));
    // The stored accounts are the same for both workstations below. Without the MultipleSmtp line
    // they are held back, and with it they are returned.
    auto withoutSwitch = workstation(QStringLiteral("ADMIN"));
    EXPECT_TRUE(withoutSwitch->GetSmtpAccounts().isEmpty());
    putSettingsGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("MultipleSmtp=True\r\n"));
    auto withSwitch = workstation(QStringLiteral("ADMIN"));
    EXPECT_EQ(withSwitch->GetSmtpAccounts().value(QStringLiteral("a")).toInt(), 1);
}

TEST_P(UserLists, TimelineEvents)
{
    // The inquiry is BOB's while ADMIN is logged in, so the row shows whether the person referred
    // to and the acting operator are kept apart.
    const int inquiryId = addInquiry(QStringLiteral("BOB"));
    auto inquiry = kv::data::LoadObject(QStringLiteral("Inquiry"), inquiryId);
    ASSERT_TRUE(inquiry);
    const QDateTime when(QDate(2026, 12, 17), QTime(9, 30));

    putSettingsGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimelineEvents=False\r\n"));
    // With the switch off the call returns without an error and writes no row.
    auto off = workstation(QStringLiteral("ADMIN"));
    off->AddTimelineEvent(inquiry, kv::maindata::TMainData::tlReferred, QString(), when);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG")).value().toInt(), 0);

    putSettingsGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimelineEvents=1\r\n"));
    auto on = workstation(QStringLiteral("ADMIN"));
    on->AddTimelineEvent(inquiry, kv::maindata::TMainData::tlReferred, QString(), when);
    on->AddTimelineEvent(inquiry, kv::maindata::TMainData::tlNone, QString(), when);
    on->AddTimelineEvent(inquiry, kv::maindata::TMainData::tlPriority, QStringLiteral("High"), when);
    // Ordered by the id so that the rows come back in the order of the three calls.
    auto rows = db->query(QStringLiteral("SELECT LOGACTION, OPERID, LOGTYPE, BILLABLE FROM TIMELOG ORDER BY TIMELOG_ID"));
    ASSERT_TRUE(rows.ok());
    auto &rs = *rows.value();
    ASSERT_EQ(rs.rowCount(), 3);
    // The result set already stands on its first row, so next() is needed only to reach the second
    // and the third.
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("[Referred to BOB]"));
    EXPECT_EQ(rs.value(1).toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(rs.value(3).toInt(), 0);
    rs.next();
    // tlNone has no action text, yet its row is written, with NULL in LOGACTION.
    EXPECT_TRUE(rs.isNull(0));
    rs.next();
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("[Priority = High]"));
}

// MultipleSmtp and TimelineEvents are on only for the word True in any case
// or a number other than 0; "Y" and "Yes" leave them off.
TEST_P(UserLists, OnlyTrueOrANonZeroNumberSwitchesSmtpAccountsAndTimelineEventsOn)
{
    const int inquiryId = addInquiry(QStringLiteral("BOB"));
    auto inquiry = kv::data::LoadObject(QStringLiteral("Inquiry"), inquiryId);
    ASSERT_TRUE(inquiry);
    exec(QStringLiteral("INSERT INTO USERSETTINGS (USERS_ID, OPERID, [KEY], DATA) VALUES (1, 'ADMIN', 'SmtpAccounts', '{\"a\":1}')"));
    struct Case {
        QString value;
        bool on;
    };
    // Blanks around a number do not matter and a negative number counts as on.
    const Case cases[] = {
        {QStringLiteral("True"), true}, {QStringLiteral("tRUE"), true}, {QStringLiteral("-1"), true},
        {QStringLiteral(" 7 "), true},  {QStringLiteral("Y"), false},   {QStringLiteral("y"), false},
        {QStringLiteral("Yes"), false}, {QStringLiteral("0"), false},   {QStringLiteral("False"), false},
        {QString(), false},
    };
    // A running total, because TIMELOG is not emptied between cases. It reaches 4 with the four
    // values that switch on and must stay there for the other six.
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        putSettingsGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("MultipleSmtp=%1\r\n").arg(c.value));
        putSettingsGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimelineEvents=%1\r\n").arg(c.value));
        // Each case gets a fresh workstation, so that no setting read in the case before can
        // decide this one.
        auto station = workstation(QStringLiteral("ADMIN"));
        EXPECT_EQ(!station->GetSmtpAccounts().isEmpty(), c.on);
        station->AddTimelineEvent(inquiry, kv::maindata::TMainData::tlReferred, QString(), QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        if (c.on)
            ++rows;
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG")).value().toInt(), rows);
    }
}

KV_DB_INSTANTIATE(UserLists);
