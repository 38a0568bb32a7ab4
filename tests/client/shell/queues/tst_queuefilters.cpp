// The Display-box filter builders of the three queue pages: the lines they
// give by the user's rights (texts as the original engines' mode writes
// them), quoting of names with apostrophes, inactive users, departments
// without users; and every condition they give runs on both engines inside
// its page's statement.

#include "queuefixture.h"

#include <queues/queuefilters.h>
#include <queues/queuesql.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <settings/sqltools.h>

#include <gtest/gtest.h>

using namespace kv::queues;

namespace kvtest {
namespace {

// Builders return "name=condition" lines separated by CRLF. Empty pieces are dropped, so
// "A=1\r\nB=2\r\n" gives two entries, not three, and size() and last() count real lines only.
QStringList lines(const QString &text) { return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

class QueueFiltersTest : public QueueTest {
protected:
    // Reads the department's users straight from the table, active or not, so the expected text
    // does not depend on the builders under test. The ids stay in row order, and ownerList carries
    // that order on unchanged.
    QStringList operIdsOf(const QString &deptId)
    {
        QStringList ids;
        auto rs = db->query(QStringLiteral("SELECT OPERID FROM USERS WHERE DEPTS_ID = :k"), {{QStringLiteral(":k"), deptsId(deptId)}});
        // An ASSERT macro cannot stand here, because it returns without a value and this method
        // returns a list.
        EXPECT_TRUE(rs.ok());
        for (auto &r = *rs; !r->eof(); r->next())
            ids << r->value(0).toString();
        return ids;
    }
    // Builds the condition expected for a department: one comparison with the department's own id,
    // then one per user, joined by OR inside a single pair of parentheses. With no ids, only the
    // department's own comparison is left.
    QString ownerList(const QString &first, const QString &column, const QStringList &ids)
    {
        QString text = QStringLiteral("(%1 = %2").arg(column == QLatin1String("NOperId") ? QStringLiteral("NOperID") : column, q(first));
        for (const QString &id : ids)
            text += QStringLiteral(" OR %1 = %2").arg(column, q(id));
        return text + QLatin1Char(')');
    }
    void revoke(const QString &operId, const QString &right)
    {
        exec(QStringLiteral("UPDATE USERS SET %1 = 0 WHERE OPERID = :o").arg(right), {{QStringLiteral(":o"), operId}});
    }
};

TEST_P(QueueFiltersTest, CurrentQueueWithViewAllListsEveryActiveUserAndEveryDepartment)
{
    // The row has to exist. Otherwise the check below that FORMER is not offered would pass for
    // want of such a user.
    const int former = usersId(QStringLiteral("FORMER"));
    ASSERT_GT(former, 0);
    {
        // The scheduled line's date is written in the connection's own form.
        const QStringList got = lines(GetCurrentQueueFilters(*db, queueUser(QStringLiteral("TBAKER")), clockNow));
        // The fixed lines are read by index below, so the test stops here if the list is too
        // short.
        ASSERT_GE(got.size(), 6);
        EXPECT_EQ(got.at(0), QStringLiteral("All Inquiries="));
        EXPECT_EQ(got.at(1), QStringLiteral("My Inquiries=((NOper = 'TBAKER') OR (NOper = 'SUPPORT'))"));
        EXPECT_EQ(got.at(2), QStringLiteral("--users--="));
        // The blank before the last parenthesis belongs to the expected text, as the whole line is
        // compared.
        EXPECT_EQ(got.at(3), QStringLiteral("Scheduled=((State = 'S') OR ((State = 'W') AND (WhenSched >= %1)) )")
                                 .arg(kv::DateToSQL(db->sqlMode(), clockNow)));
        EXPECT_TRUE(got.contains(QStringLiteral("TBAKER=Users_ID = %1").arg(usersId(QStringLiteral("TBAKER")))));
        EXPECT_FALSE(got.contains(QStringLiteral("FORMER=Users_ID = %1").arg(former))) << "inactive users are not offered";
        // indexOf gives -1 when the separator is missing. Demanding more than 3 puts it after the
        // four fixed lines at 0 to 3, which the slice and the loop below rely on.
        const qsizetype depts = got.indexOf(QStringLiteral("--departments--="));
        ASSERT_GT(depts, 3);
        // The slice runs to the end of the list, so this comparison also fixes the order of the
        // departments and proves that nothing follows them.
        EXPECT_EQ(got.mid(depts + 1),
                  QStringList({QStringLiteral("DEV=") + ownerList(QStringLiteral("DEV"), QStringLiteral("NOper"), operIdsOf(QStringLiteral("DEV"))),
                               QStringLiteral("SALES=") + ownerList(QStringLiteral("SALES"), QStringLiteral("NOper"), operIdsOf(QStringLiteral("SALES"))),
                               QStringLiteral("SUPPORT=") + ownerList(QStringLiteral("SUPPORT"), QStringLiteral("NOper"), operIdsOf(QStringLiteral("SUPPORT")))}));
        // A department's list names its inactive users too.
        EXPECT_TRUE(got.last().contains(QStringLiteral(" OR NOper = 'FORMER'")));
        // The users between the separators come by OPERID.
        QStringList names;
        // User lines lie between index 4 and the separator. Only the text before the first equals
        // sign is the name, since the condition has one too: "TBAKER=Users_ID = 3" gives "TBAKER".
        for (qsizetype i = 4; i < depts; ++i)
            names << got.at(i).section(QLatin1Char('='), 0, 0);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        EXPECT_EQ(names, sorted);
    }
}

// Names are quoted as SQL literals; a department without users compares with
// its own id only; the lists of the three pages follow the rights.
TEST_P(QueueFiltersTest, TableOfRightsQuotesAndEmptyDepartments)
{
    // The name is handed over as a plain value with a single apostrophe. In the UPDATE further
    // down it stands inside the SQL text, so there it has to be doubled.
    auto dept = db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"), {{QStringLiteral("DEPTID"), QStringLiteral("QA'S")}});
    ASSERT_TRUE(dept.ok());
    auto empty = db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"), {{QStringLiteral("DEPTID"), QStringLiteral("EMPTY")}});
    ASSERT_TRUE(empty.ok());
    const int oneil = addUser(QStringLiteral("O'NEIL"), QStringLiteral("QA'S"));
    // The rights are cleared before queueUser is called for this user, and the assertions below
    // confirm that both are gone.
    exec(QStringLiteral("UPDATE USERS SET SEC_VIEW_ALL = 0, SEC_VIEW_TASKS = 0 WHERE OPERID = 'O''NEIL'"));
    const QueueUser all = queueUser(QStringLiteral("TBAKER"));
    const QueueUser own = queueUser(QStringLiteral("O'NEIL"));
    // The cases compare two extremes, a user with both rights and a user with neither. Any mixture
    // would make the expected lists wrong, so the test stops here.
    ASSERT_TRUE(all.viewAll && all.viewTasks);
    ASSERT_FALSE(own.viewAll || own.viewTasks);
    // The history page's department line compares with this numeric key, where the other two pages
    // list the users' ids.
    const int k = int(*dept);
    // Entries are compared as whole lines and with case. An excluded "All Inquiries=" therefore
    // matches only a line with an empty condition, and would not catch "All Inquiries=()".
    struct Case {
        const char *name;
        QString text;
        QStringList contains;
        QStringList excludes;
    };
    // The builders run while this list is being filled, so all rows must be in the database by
    // now. The spellings NOperId, NOperID and NOPERID are part of the expectation: for the same
    // department, the list with all rights writes NOperId for its users and the own list writes
    // NOperID.
    const QList<Case> cases = {
        {"current, all: quoted department, empty department",
         GetCurrentQueueFilters(*db, all, clockNow),
         {QStringLiteral("QA'S=(NOper = 'QA''S' OR NOper = 'O''NEIL')"), QStringLiteral("EMPTY=(NOper = 'EMPTY')"),
          QStringLiteral("O'NEIL=Users_ID = %1").arg(oneil)},
         {}},
        {"current, own: the user, the department, My Inquiries",
         GetCurrentQueueFilters(*db, own, clockNow),
         {QStringLiteral("O'NEIL=Users_ID = %1").arg(oneil), QStringLiteral("QA'S=(NOper = 'QA''S' OR NOper = 'O''NEIL')"),
          QStringLiteral("My Inquiries=((NOper = 'O''NEIL') OR (NOper = 'QA''S'))")},
         {QStringLiteral("All Inquiries="), QStringLiteral("--users--=")}},
        {"history, all: inactive users listed, departments by DEPTS_ID",
         GetHistoryQueueFilters(*db, all),
         {QStringLiteral("All Inquiries=()"), QStringLiteral("--users--=()"), QStringLiteral("--departments--=()"),
          QStringLiteral("FORMER=(Finished <> 0) AND Users_ID = %1").arg(usersId(QStringLiteral("FORMER"))),
          QStringLiteral("QA'S=(Finished <> 0) AND ((USERS.Depts_ID = %1) or (NOper = 'QA''S'))").arg(k),
          QStringLiteral("My Inquiries=((NOper = 'TBAKER') OR (NOper = 'SUPPORT')) and (FINISHED <> 0)")},
         {}},
        {"history, own",
         GetHistoryQueueFilters(*db, own),
         {QStringLiteral("My Inquiries=((NOper = 'O''NEIL') OR (NOper = 'QA''S')) and (FINISHED <> 0)"),
          QStringLiteral("O'NEIL=(Finished <> 0) AND Users_ID = %1").arg(oneil),
          QStringLiteral("QA'S=(Finished <> 0) AND ((USERS.Depts_ID = %1) or (NOper = 'QA''S'))").arg(k)},
         {}},
        {"tasks, all: active users with a leading blank",
         GetTaskQueueFilters(*db, all),
         {QStringLiteral("All Tasks="), QStringLiteral("Assigned By Me=(SOperId = 'TBAKER')"),
          QStringLiteral("My Tasks=((NOperId = 'TBAKER') OR (NOperId = 'SUPPORT'))"), QStringLiteral("O'NEIL= NOPERID = 'O''NEIL'"),
          QStringLiteral("QA'S=(NOperID = 'QA''S' OR NOperId = 'O''NEIL')"), QStringLiteral("EMPTY=(NOperID = 'EMPTY')")},
         {QStringLiteral("FORMER= NOPERID = 'FORMER'")}},
        {"tasks, own",
         GetTaskQueueFilters(*db, own),
         {QStringLiteral("O'NEIL= NOPERID = 'O''NEIL'"), QStringLiteral("QA'S=(NOperID = 'QA''S' OR NOperID = 'O''NEIL')"),
          QStringLiteral("My Tasks=((NOperID = 'O''NEIL') OR (NOperID = 'QA''S'))")},
         {QStringLiteral("All Tasks=")}},
    };
    for (const Case &c : cases) {
        const QStringList got = lines(c.text);
        for (const QString &line : c.contains)
            EXPECT_TRUE(got.contains(line)) << c.name << ": missing " << line.toStdString() << "\n" << c.text.toStdString();
        for (const QString &line : c.excludes)
            EXPECT_FALSE(got.contains(line)) << c.name << ": unexpected " << line.toStdString();
    }
    // Without the right the lines come in their fixed order: user, department, own.
    EXPECT_EQ(lines(GetCurrentQueueFilters(*db, own, clockNow)).size(), 3);
    // My Inquiries comes last here, whereas with the right to view all it is the second line.
    EXPECT_EQ(lines(GetCurrentQueueFilters(*db, own, clockNow)).last().section(QLatin1Char('='), 0, 0), QStringLiteral("My Inquiries"));
}

// A user whose department record is missing gets lists without a department
// line, and "My Inquiries" compares with the user alone.
TEST_P(QueueFiltersTest, UserWithoutDepartment)
{
    addUser(QStringLiteral("LONER"), QString());
    const QueueUser loner = queueUser(QStringLiteral("LONER"));
    // A key of 0 stands for no department.
    EXPECT_EQ(loner.deptsId, 0);
    const QStringList got = lines(GetCurrentQueueFilters(*db, loner, clockNow));
    // The whole list is compared, so an extra department line would fail. The double parentheses
    // stay even around a single comparison.
    EXPECT_EQ(got, QStringList({QStringLiteral("LONER=Users_ID = %1").arg(loner.usersId),
                                QStringLiteral("My Inquiries=((NOper = 'LONER'))")}));
    EXPECT_EQ(lines(GetTaskQueueFilters(*db, loner)).last(), QStringLiteral("My Tasks=((NOperID = 'LONER'))"));
}

// Every line of every builder runs in its page's statement on this engine.
TEST_P(QueueFiltersTest, EveryConditionRunsOnTheEngine)
{
    // The apostrophe makes the engine parse a quoted name in user, department and own lines.
    addUser(QStringLiteral("O'NEIL"), QStringLiteral("SUPPORT"));
    const int mode = int(db->sqlMode());
    // The statement counts open days in the syntax of its mode, so the mode passed on must be that
    // of the engine connected.
    ASSERT_TRUE(mode == 3 || mode == 4);
    for (const char *oper : {"TBAKER", "O'NEIL"}) {
        QueueUser user = queueUser(QLatin1String(oper));
        for (bool right : {true, false}) {
            // The rights are changed only in this copy, not in the table. Two users with two
            // settings each give four sets of lists.
            user.viewAll = user.viewTasks = right;
            const FilterList current(GetCurrentQueueFilters(*db, user, clockNow));
            for (int i = 0; i < current.size(); ++i) {
                // One flag drives both Hide Waiting and Line Only, so each condition runs with
                // neither and with both.
                for (bool hide : {false, true}) {
                    const QString filter = buildDisplayFilter({current.conditionAt(i), hide, hide, clockNow, db->sqlMode()});
                    auto rs = db->query(currentQueueSql(filter, mode, clockNow.date()));
                    // Only success counts. The result may be empty, as the aim is that the engine
                    // accepts the statement.
                    EXPECT_TRUE(rs.ok()) << current.names().at(i).toStdString() << ": " << rs.error().toStdString();
                }
            }
            const FilterList history(GetHistoryQueueFilters(*db, user));
            for (int i = 0; i < history.size(); ++i) {
                // Separator lines go through as well. Their "()" must not reach the SQL, as empty
                // parentheses are no valid condition.
                auto rs = db->query(historyQueueBase() + historyConditions(history.conditionAt(i), clockNow.date().addDays(-30), clockNow.date(), db->sqlMode()));
                EXPECT_TRUE(rs.ok()) << history.names().at(i).toStdString() << ": " << rs.error().toStdString();
            }
            const FilterList tasks(GetTaskQueueFilters(*db, user));
            for (int i = 0; i < tasks.size(); ++i) {
                for (bool completed : {false, true}) {
                    // The same flag asks for completed tasks and for pending ones beside them, so
                    // the second round runs the longest form, with the date range and the OR part.
                    TasksInput input{tasks.conditionAt(i), completed, true, clockNow.date().addDays(-7), clockNow.date(), completed, db->sqlMode()};
                    auto rs = db->query(tasksQueueBase() + tasksConditions(input));
                    EXPECT_TRUE(rs.ok()) << tasks.names().at(i).toStdString() << ": " << rs.error().toStdString();
                }
            }
        }
    }
}

// Parameterised tests run only once their suite is instantiated. Without this line none of the
// tests above would get an engine.
KV_DB_INSTANTIATE(QueueFiltersTest);

} // namespace
} // namespace kvtest
