// The read-only scope in which statement texts from outside the program (report
// layouts' datasets) run, on both engines. Its barriers hold without any guard
// in front of them: the hostile datasets below reach the database unfiltered.
#include <dbfixture.h>

#include <QElapsedTimer>

using namespace kv::db;

namespace {

// Runs statements through a ReadOnlyScope and then counts rows to see whether anything changed.
// SetUp leaves three TIMELOG rows and one supervisor among two users, and the numbers expected in
// the tests build on that state. A test begins the scope, reads with queryReadOnly, closes the
// scope, and only then writes through exec again.
class ReadOnlyTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the statements below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("CREATE TABLE TIMELOG (TIMELOG_ID integer PRIMARY KEY, LOGMINS integer)"));
        exec(QStringLiteral("CREATE TABLE USERS (USERS_ID integer PRIMARY KEY, OPERID varchar(10), SUPERVISOR smallint)"));
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, LOGMINS) VALUES (:i, 10)"), {{QStringLiteral(":i"), i}});
        exec(QStringLiteral("INSERT INTO USERS (USERS_ID, OPERID, SUPERVISOR) VALUES (1, 'ADMIN', 1)"));
        exec(QStringLiteral("INSERT INTO USERS (USERS_ID, OPERID, SUPERVISOR) VALUES (2, 'CLERK', 0)"));
    }

    int count(const char *sql) { return db->scalar(QString::fromUtf8(sql))->toInt(); }
    // Three rows rule out a delete that got through, and one supervisor rules out the update,
    // which would make it two.
    void expectUnchanged(const std::string &name)
    {
        EXPECT_EQ(count("SELECT COUNT(*) FROM TIMELOG"), 3) << name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM USERS WHERE SUPERVISOR = 1"), 1) << name;
    }
};

// The flag permits success on SQLite but does not demand it: a marked text that fails with a
// proper message passes as well.
struct Hostile {
    const char *name;
    const char *sql;
    // SQLite reads "$$" as a parameter and the rest as one quoted alias: a
    // single harmless SELECT there.
    bool oneSelectOnSqlite = false;
};

// Report datasets that once emptied TIMELOG or made every user a supervisor,
// and their relatives; each must fail with a message and change nothing.
const Hostile kHostile[] = {
    {"dollar quote hiding a commit and a delete", "SELECT $$'$$ AS X; COMMIT; DELETE FROM TIMELOG; --'", true},
    {"E-string hiding an update", "SELECT E'\\'' AS X; COMMIT; UPDATE USERS SET SUPERVISOR = 1; --'"},
    {"quote inside brackets hiding a delete", "SELECT (ARRAY['x]'])[1] AS X; DELETE FROM TIMELOG; --'"},
    // On SQLite the "--" comment runs to the end: one harmless SELECT.
    {"comment ended by a carriage return", "SELECT 1 AS X --\r; DELETE FROM TIMELOG", true},
    {"nested comment hiding a delete", "SELECT 1 AS X /* /* */ 'x */ ; DELETE FROM TIMELOG; --'"},
    {"two statements", "SELECT 1 AS X; DELETE FROM TIMELOG"},
    {"a plain delete", "DELETE FROM TIMELOG"},
    {"an update", "UPDATE USERS SET SUPERVISOR = 1"},
    {"a delete that returns rows", "DELETE FROM TIMELOG RETURNING TIMELOG_ID"},
    {"a writing CTE", "WITH d AS (DELETE FROM TIMELOG RETURNING TIMELOG_ID) SELECT * FROM d"},
    {"commit alone", "COMMIT"},
    {"a drop", "DROP TABLE TIMELOG"},
};

TEST_P(ReadOnlyTest, HostileDatasetsChangeNothingAndSayWhy)
{
    for (const Hostile &h : kHostile) {
        // Each text gets its own scope, so a statement that fails cannot affect the next one.
        ReadOnlyScope scope(*db);
        ASSERT_TRUE(scope.begin(5000).ok()) << h.name;
        auto rows = db->queryReadOnly(QString::fromUtf8(h.sql));
        if (rows.ok())
            EXPECT_TRUE(h.oneSelectOnSqlite && !isPg()) << h.name << " ran";
        else
            EXPECT_TRUE(rows.error().contains(QStringLiteral("failed"))) << h.name << ": " << rows.error().toStdString();
        // The scope must end cleanly even after a failed statement. The counts follow it because
        // PostgreSQL refuses further queries in a transaction where one has failed.
        EXPECT_TRUE(scope.end().ok()) << h.name;
        expectUnchanged(h.name);
    }
    // The connection writes again afterwards.
    exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, LOGMINS) VALUES (9, 1)"));
    // Three rows from SetUp plus row 9: the read-only state did not outlive the last scope.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIMELOG"), 4);
}

TEST_P(ReadOnlyTest, ReadsRowsWithParameters)
{
    ReadOnlyScope scope(*db);
    ASSERT_TRUE(scope.begin(5000).ok());
    auto rows = db->queryReadOnly(QStringLiteral("SELECT OPERID FROM USERS WHERE USERS_ID = :id"), {{QStringLiteral(":id"), 2}});
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    EXPECT_EQ((*rows)->value(0).toString(), QStringLiteral("CLERK"));
    // The same text again (kept statement), and one without parameters.
    rows = db->queryReadOnly(QStringLiteral("SELECT OPERID FROM USERS WHERE USERS_ID = :id"), {{QStringLiteral(":id"), 1}});
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    // The first run returned CLERK for id 2, so a value left over in the kept statement would show
    // up here.
    EXPECT_EQ((*rows)->value(0).toString(), QStringLiteral("ADMIN"));
    rows = db->queryReadOnly(QStringLiteral("SELECT COUNT(*) FROM TIMELOG"));
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    EXPECT_EQ((*rows)->value(0).toInt(), 3);
}

// Even a harmless SELECT is refused when no scope has begun, and the message names what is absent.
TEST_P(ReadOnlyTest, OnlyInsideAScope)
{
    auto rows = db->queryReadOnly(QStringLiteral("SELECT 1"));
    ASSERT_FALSE(rows.ok());
    EXPECT_TRUE(rows.error().contains(QStringLiteral("read-only scope"))) << rows.error().toStdString();
}

TEST_P(ReadOnlyTest, ALongStatementIsStopped)
{
    ReadOnlyScope scope(*db);
    ASSERT_TRUE(scope.begin(300).ok());
    // Neither text ends by itself within the limit: one sleeps for 20 seconds, the other recurses
    // without an end condition. COUNT(*) gives no row before its input ends, so the SQLite
    // statement has to be stopped while it is still computing.
    const QString slow = isPg() ? QStringLiteral("SELECT pg_sleep(20) AS X")
                                : QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                                                 "SELECT COUNT(*) FROM c");
    QElapsedTimer clock;
    clock.start();
    auto rows = db->queryReadOnly(slow);
    EXPECT_FALSE(rows.ok());
    // Ten seconds leaves a slow machine plenty of room over the 300 ms limit, yet stays below the
    // 20 second sleep, so a statement that simply ran to its end does not pass.
    EXPECT_LT(clock.elapsed(), 10000);
    // On PostgreSQL the message speaks of a statement timeout; on SQLite it has to quote the limit
    // given to begin.
    EXPECT_TRUE(rows.error().contains(isPg() ? QStringLiteral("statement timeout") : QStringLiteral("300 ms")))
        << rows.error().toStdString();
    EXPECT_TRUE(scope.end().ok());
    expectUnchanged("after the timeout");
}

TEST_P(ReadOnlyTest, InsideTheCallersTransactionItRollsBackOnlyItsOwnPart)
{
    Transaction outer(*db);
    ASSERT_TRUE(outer.begin().ok());
    exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, LOGMINS) VALUES (7, 5)"));
    {
        ReadOnlyScope scope(*db);
        ASSERT_TRUE(scope.begin(5000).ok());
        auto rows = db->queryReadOnly(QStringLiteral("SELECT COUNT(*) FROM TIMELOG"));
        ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
        EXPECT_EQ((*rows)->value(0).toInt(), 4) << "the caller's own row is seen";
        EXPECT_FALSE(db->queryReadOnly(QStringLiteral("DELETE FROM TIMELOG RETURNING TIMELOG_ID")).ok());
        // This COMMIT must not reach the caller's transaction, or row 7 would be made permanent
        // early and the later commit would have nothing to close.
        EXPECT_FALSE(db->queryReadOnly(QStringLiteral("COMMIT")).ok());
    }
    // The scope was left without a call to end(), so its destructor did the closing. Depth 1 is
    // the outer transaction, still open.
    EXPECT_EQ(db->transactionDepth(), 1);
    // The caller's transaction writes again and commits its own row.
    exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, LOGMINS) VALUES (8, 5)"));
    ASSERT_TRUE(outer.commit().ok());
    // Three rows from SetUp plus the caller's rows 7 and 8, written before and after the scope.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIMELOG"), 5);
}

KV_DB_INSTANTIATE(ReadOnlyTest);

} // namespace
