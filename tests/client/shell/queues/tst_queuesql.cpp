// The statements of the queue pages as text: the current queue in the
// original engines' modes, the display filter with Hide Waiting and Line
// Only, the history's date range and the tasks page's conditions; and the
// default layouts line by line.

#include <queues/queuelayouts.h>
#include <queues/queuesql.h>
#include <queues/queueviews.h>

#include <core/exception.h>
#include <db/datalink.h>
#include <settings/sqltools.h>

#include <gtest/gtest.h>

using namespace kv::queues;

namespace kvtest {
namespace {

// These tests compare text and need no database. The fixed time makes every date in the expected
// statements predictable.
class QueueSqlTest : public ::testing::Test {
protected:
    static constexpr kv::db::SqlMode server = kv::db::SqlMode::SqlServer; // the texts below are SQL Server's
    // Day 17 cannot be taken for a month, so swapped day and month would show in the text.
    const QDateTime now{QDate(2026, 12, 17), QTime(10, 30, 15)};
};

// The base keeps the placeholder for the days-open column, which currentQueueSql replaces by mode.
// The outer parentheses around the FINISHED test matter: a filter is appended with AND, which
// binds tighter than OR and would otherwise apply to the IS NULL half alone.
const QString kBase = QStringLiteral(
    "SELECT PRIORITY.*, INQUIRY.*, CATEGORY.*, DEPTS.*, PROD.*, (SELECT U.OPERID FROM USERS U WHERE INQUIRY.USERLOCKED = "
    "U.USERS_ID) AS USERLOCKEDOPERID, Priority.Importance AS NumericImportance,~DAYS_OPEN_TEMPLATE~,  USERS.OPERID FROM "
    "(PRIORITY RIGHT JOIN (DEPTS RIGHT JOIN (CATEGORY RIGHT JOIN ((INQUIRY LEFT JOIN USERS ON INQUIRY.NOPER = "
    "USERS.OPERID) LEFT JOIN PROD ON INQUIRY.PROD_ID = PROD.PROD_ID) ON CATEGORY.CATEGORY_ID = PROD.CATEGORY_ID) ON "
    "DEPTS.DEPTS_ID = USERS.DEPTS_ID) ON PRIORITY.PRIORITY_ID = INQUIRY.PRIORITY_ID) WHERE ((INQUIRY.FINISHED = 0) or "
    "(INQUIRY.FINISHED IS NULL))");

TEST_F(QueueSqlTest, CurrentQueueStatementPerMode)
{
    EXPECT_EQ(currentQueueBase(), kBase);
    QString access = kBase;
    access.replace(QStringLiteral("~DAYS_OPEN_TEMPLATE~"), QStringLiteral("DATEDIFF('D',SDATE,DATE()) as DAYS_OPEN"));
    // An empty filter adds no AND; the ordering follows the base directly.
    EXPECT_EQ(currentQueueSql(QString(), 1, now.date()), access + QStringLiteral("\r\n Order By INQUIRY.SDATE DESC"));
    // This local text hides the fixture's mode constant of the same name for the rest of the test.
    QString server = kBase;
    server.replace(QStringLiteral("~DAYS_OPEN_TEMPLATE~"), QStringLiteral("DATEDIFF(dd,SDATE,GETDATE()) as DAYS_OPEN"));
    EXPECT_EQ(currentQueueSql(QStringLiteral("Users_ID = 4"), 2, now.date()),
              server + QStringLiteral(" AND Users_ID = 4\r\n Order By INQUIRY.SDATE DESC"));
    // The engines of this platform count days from the page's own clock.
    EXPECT_TRUE(currentQueueSql(QString(), 3, now.date()).contains(QStringLiteral("julianday(date('2026-12-17'))")));
    EXPECT_TRUE(currentQueueSql(QString(), 4, now.date()).contains(QStringLiteral("DATE '2026-12-17'")));
    // These are the values just outside the accepted modes 1 to 4.
    for (int mode : {0, 5}) {
        try {
            (void)currentQueueSql(QString(), mode, now.date());
            // Reached only when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << "mode " << mode;
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unable to query database.  Sql mode is not properly set."));
        }
    }
}

// Only a user's line names an owner: the name shown is that user's OPERID.
TEST_F(QueueSqlTest, OwnerOfADisplayChoice)
{
    struct Case {
        const char *name;
        const char *condition;
        const char *owner;
    };
    // A name comes back only when the condition is exactly "Users_ID = " and a number. Text after
    // the number, as in X, or no number, as in Y, gives an empty owner, as do the department and
    // own lines, although they mention users.
    const Case cases[] = {
        {"TBAKER", "Users_ID = 3", "TBAKER"},
        {"O'NEIL", "Users_ID = 12", "O'NEIL"},
        {"My Inquiries", "((NOper = 'TBAKER') OR (NOper = 'SUPPORT'))", ""},
        {"SUPPORT", "(NOper = 'SUPPORT' OR NOper = 'TBAKER')", ""},
        {"Scheduled", "((State = 'S') OR ((State = 'W') AND (WhenSched >= '2026-12-17')) )", ""},
        {"All Inquiries", "", ""},
        {"X", "Users_ID = 3 OR 1 = 1", ""},
        {"Y", "Users_ID = ", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(currentQueueOwner(QString::fromUtf8(c.name), QLatin1String(c.condition)), QString::fromUtf8(c.owner)) << c.name;
    // The owner's comparison is placed before the display filter, with the apostrophe doubled. In
    // mode 2 the same argument leaves no trace.
    EXPECT_TRUE(currentQueueSql(QStringLiteral("Users_ID = 12"), 3, now.date(), QStringLiteral("O'NEIL"))
                    .contains(QLatin1String("AND (INQUIRY.NOPER = 'O''NEIL') AND Users_ID = 12\r\n")));
    // The original engines' statement stays as it is.
    EXPECT_FALSE(currentQueueSql(QStringLiteral("Users_ID = 12"), 2, now.date(), QStringLiteral("O'NEIL")).contains(QLatin1String("O''NEIL")));
}

TEST_F(QueueSqlTest, DisplayFilterTable)
{
    // This tail closes the parenthesis opened by "((STATE <> 'W') " in the cases below. Together
    // they hide only waiting inquiries whose time has not passed: at 10:30:15 one scheduled for
    // 10:00 stays and one for 11:00 goes.
    const QString waiting = QStringLiteral("OR (STATE = 'W' AND WhenSched < Convert(DateTime,'2026-12-17 10:30:15',120)))");
    struct Case {
        const char *name;
        DisplayFilterInput input;
        QString expected;
    };
    // The input holds the condition, Hide Waiting, Line Only, the time and the mode. The parts
    // that apply are joined with AND in that order, with no AND in front of the first. "()" counts
    // as no condition.
    const QList<Case> cases = {
        {"nothing", {QString(), false, false, now, server}, QString()},
        {"all inquiries of the history's kind", {QStringLiteral("()"), false, false, now, server}, QString()},
        {"condition alone", {QStringLiteral("Users_ID = 3"), false, false, now, server}, QStringLiteral("Users_ID = 3")},
        {"hide waiting alone", {QString(), true, false, now, server}, QStringLiteral("((STATE <> 'W') ") + waiting},
        {"hide waiting after a condition", {QStringLiteral("Users_ID = 3"), true, false, now, server},
         QStringLiteral("Users_ID = 3 AND ((STATE <> 'W') ") + waiting},
        {"line only alone", {QString(), false, true, now, server}, QStringLiteral("(LINE <> '') AND NOT (Line IS NULL)")},
        {"both after a condition", {QStringLiteral("Users_ID = 3"), true, true, now, server},
         QStringLiteral("Users_ID = 3 AND ((STATE <> 'W') ") + waiting + QStringLiteral(" AND (LINE <> '') AND NOT (Line IS NULL)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(buildDisplayFilter(c.input), c.expected) << c.name;
}

TEST_F(QueueSqlTest, HistoryRangeReachesTheStartOfTheDayAfterTo)
{
    const QDate day(2026, 12, 17);
    // From and to are the same day, yet the range runs from 12/17 to 12/18, so the whole of the
    // 17th is covered. The "()" is dropped and the text starts with the range.
    EXPECT_EQ(historyConditions(QStringLiteral("()"), day, day, server),
              QStringLiteral("((LDate >= Convert(DateTime,'12/17/2026',101)) AND (LDate <= Convert(DateTime,'12/18/2026',101))) "
                             "AND (FINISHED <> 0)"));
    // The closing test on FINISHED is added even when the condition already carries one.
    EXPECT_EQ(historyConditions(QStringLiteral("(Finished <> 0) AND Users_ID = 2"), day.addDays(-7), day, server),
              QStringLiteral("(Finished <> 0) AND Users_ID = 2 AND ((LDate >= Convert(DateTime,'12/10/2026',101)) AND "
                             "(LDate <= Convert(DateTime,'12/18/2026',101))) AND (FINISHED <> 0)"));
    // The base ends in an open WHERE, so historyConditions must never give an empty text. The date
    // range, present even for "()", sees to that.
    EXPECT_TRUE(historyQueueBase().endsWith(QStringLiteral("ON PRIORITY.PRIORITY_ID = INQUIRY.PRIORITY_ID) WHERE ")));
    EXPECT_FALSE(historyQueueBase().contains(QStringLiteral("DAYS_OPEN")));
}

TEST_F(QueueSqlTest, TasksConditionsTable)
{
    const QDate start(2026, 12, 10), end(2026, 12, 17);
    // Unlike the history's range, this one ends at 23:59:59 of the last day itself. It is a
    // suffix, hence the leading AND.
    const QString range = QStringLiteral(" AND ((LASTDATE >= Convert(DateTime,'12/10/2026',101)) and (LASTDATE <= "
                                         "Convert(DateTime,'2026-12-17 23:59:59',120)))");
    struct Case {
        const char *name;
        TasksInput input;
        QString expected;
    };
    // Pending tasks alone ignore the dates, so start and end do not appear in the first two texts.
    // Where pending ones are added to completed ones, they follow an OR; AND binds tighter, so the
    // date range limits the completed tasks only. The condition is repeated after the OR, as
    // otherwise everybody's pending tasks would be added.
    const QList<Case> cases = {
        {"pending, all tasks", {QString(), false, true, start, end, false, server}, QStringLiteral("((COMPLETE = 0) )")},
        {"pending, a user", {QStringLiteral(" NOPERID = 'TB'"), false, true, start, end, false, server},
         QStringLiteral("((COMPLETE = 0)  AND  NOPERID = 'TB')")},
        {"completed by completion date", {QString(), true, true, start, end, false, server}, QStringLiteral("((COMPLETE <> 0) )") + range},
        {"completed, created, also pending of the condition",
         {QStringLiteral("(SOperId = 'TB')"), true, false, start, end, true, server},
         QStringLiteral("((COMPLETE <> 0)  AND (SOperId = 'TB')) AND ((CREATEDDATE >= Convert(DateTime,'12/10/2026',101)) and "
                        "(CREATEDDATE <= Convert(DateTime,'2026-12-17 23:59:59',120))) OR ((COMPLETE=0) and ((SOperId = 'TB')))")},
        {"completed, also every pending", {QString(), true, true, start, end, true, server},
         QStringLiteral("((COMPLETE <> 0) )") + range + QStringLiteral(" OR (COMPLETE=0)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tasksConditions(c.input), c.expected) << c.name;
    // This base also ends in an open where; the test on COMPLETE, present in each case above,
    // fills it.
    EXPECT_EQ(tasksQueueBase(), QStringLiteral("select * from viewtasks where "));
}

TEST_F(QueueSqlTest, DefaultLayoutsLineByLine)
{
    const QStringList current = currentQueueFactoryLayout().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The count is asserted first because entries are then read by index.
    ASSERT_EQ(current.size(), 41);
    EXPECT_EQ(current.at(0), QStringLiteral("BILLABLE=Billable;75;imagebool[-1,23];0;"));
    EXPECT_EQ(current.at(1), QStringLiteral("CATNAME=Category;100;String;1;12"));
    // Trailing fields may be left out: this line has no fifth field, while BILLABLE keeps an empty
    // one.
    EXPECT_TRUE(current.contains(QStringLiteral("DAYS_OPEN=Days Open;75;String;1")));
    EXPECT_TRUE(current.contains(QStringLiteral("CONUSRFLD7=User 7;75;String;0;0")));
    EXPECT_TRUE(current.contains(QStringLiteral("STATE=Who/What/When;110;whowhatwhen[14,USERLOCKEDOPERID,WhenSched];1;7")));
    EXPECT_EQ(current.last(), QStringLiteral("USERFLAG=Flag;40;imageint[1,2,3,4,5,6,0];1;18"));
    const QStringList history = historyQueueDefaultLayout().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(history.first(), QStringLiteral("CONADDR1=Address 1;75;String;0;"));
    // The same column is visible in the current queue's layout and hidden here; the fourth field,
    // 1 or 0, makes the difference.
    EXPECT_TRUE(history.contains(QStringLiteral("USERFLAG=Flag;40;imageint[1,2,3,4,5,6,0];0")));
    EXPECT_TRUE(history.contains(QStringLiteral("LDATE=Finished On;75;String;1;2")));
    const QStringList tasks = tasksQueueDefaultLayout().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(tasks.size(), 17);
    EXPECT_EQ(tasks.at(0), QStringLiteral("TASKS_ID=Task #;75;String;1"));
    EXPECT_EQ(tasks.at(1), QStringLiteral("SYSFLAG=Alert;40;sysalert[8];1;0"));
    // This line ends after its third field, and the name is in mixed case, so both are pinned as
    // they stand.
    EXPECT_EQ(tasks.at(3), QStringLiteral("Complete=Complete;35;imagebool[-1,9]"));
    // A saved view without a Days Open column gets it hidden, sorted in.
    const QString saved = completeSavedView(QStringLiteral("INQNO=Inquiry #;60;String;1;1\r\nCONCOM=Company;150;String;1;2\r\n"));
    // The lines are sorted by column name, so CONCOM moves ahead of INQNO although it was given
    // second. Their own fields stay untouched, so the last numbers, 2 and 1, still hold the saved
    // order.
    EXPECT_EQ(saved, QStringLiteral("CONCOM=Company;150;String;1;2\r\nDAYS_OPEN=Days Open;75;String;0;0\r\nINQNO=Inquiry #;60;String;1;1\r\n"));
}

} // namespace
} // namespace kvtest
