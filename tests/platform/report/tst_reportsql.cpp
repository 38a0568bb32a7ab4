// A report layout's SQL is outside input (layouts arrive in imported
// archives): hostile datasets are refused with a message, on both engines,
// and leave every table as it was.
#include "guiapp.h"

#include <dbfixture.h>
#include <report/reportengine.h>
#include <report/sqlguard.h>

using namespace kv::report;

namespace {

class ReportSqlTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::ensureGuiApplication();
        kvtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("CREATE TABLE TIMELOG (TIMELOG_ID integer PRIMARY KEY, LOGMINS integer)"));
        exec(QStringLiteral("CREATE TABLE USERS (USERS_ID integer PRIMARY KEY, OPERID varchar(10), SUPERVISOR smallint)"));
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, LOGMINS) VALUES (:i, 10)"), {{QStringLiteral(":i"), i}});
        exec(QStringLiteral("INSERT INTO USERS (USERS_ID, OPERID, SUPERVISOR) VALUES (1, 'ADMIN', 1)"));
        exec(QStringLiteral("INSERT INTO USERS (USERS_ID, OPERID, SUPERVISOR) VALUES (2, 'CLERK', 0)"));
        m_engine.setConnection(db);
    }

    // A design of one master band over one dataset, assembled in memory so
    // that it skips the checks of reading a design file.
    kv::Result<PageModel> run(const QString &sql)
    {
        ReportDesign d;
        d.datasets.append({QStringLiteral("ds"), DatasetKind::Sql, sql, {}});
        Band band;
        band.dataset = QStringLiteral("ds");
        band.height = 5;
        d.bands.append(band);
        m_engine.setDesign(d);
        return m_engine.prepare();
    }

    int count(const char *sql) { return db->scalar(QString::fromUtf8(sql))->toInt(); }

    ReportEngine m_engine;
};

TEST_P(ReportSqlTest, HostileDatasetsAreRefusedAndChangeNothing)
{
    const struct {
        const char *name;
        const char *sql;
        const char *message;
    } cases[] = {
        {"dollar quote", "SELECT $$'$$ AS X; COMMIT; DELETE FROM TIMELOG; --'", "only one statement"},
        {"E-string", "SELECT E'\\'' AS X; COMMIT; UPDATE USERS SET SUPERVISOR = 1; --'", "only one statement"},
        {"quote inside brackets", "SELECT (ARRAY['x]'])[1] AS X; DELETE FROM TIMELOG; --'", "only one statement"},
        {"comment ended by a carriage return", "SELECT 1 AS X --\r; DELETE FROM TIMELOG", "only one statement"},
        {"nested comment", "SELECT 1 AS X /* /* */ 'x */ ; DELETE FROM TIMELOG; --'", "comment inside a comment"},
        {"setval", "SELECT setval('timelog_seq', 1) AS X", "setval"},
        {"advisory lock", "SELECT pg_advisory_lock(42) AS X", "pg_advisory_lock"},
        {"terminate", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity", "pg_terminate_backend"},
        {"sleep", "SELECT pg_sleep(30) AS X", "pg_sleep"},
        {"read file", "SELECT pg_read_file('/etc/passwd') AS X", "pg_read_file"},
    };
    for (const auto &c : cases) {
        auto model = run(QString::fromUtf8(c.sql));
        ASSERT_FALSE(model.ok()) << c.name;
        EXPECT_EQ(model.errorKind(), kv::ErrorKind::Refused) << c.name;
        EXPECT_TRUE(model.error().contains(QString::fromUtf8(c.message))) << c.name << ": " << model.error().toStdString();
        EXPECT_TRUE(model.error().contains(QStringLiteral("Dataset \"ds\""))) << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM TIMELOG"), 3) << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM USERS WHERE SUPERVISOR = 1"), 1) << c.name;
        // Nothing is left open or locked.
        EXPECT_EQ(db->transactionDepth(), 0) << c.name;
        EXPECT_FALSE(db->inReadOnly()) << c.name;
    }
    // A layout file with the same dataset is refused when it is read.
    auto parsed = parseDesign("<report-design><dataset name=\"ds\">SELECT $$'$$ AS X; COMMIT; DELETE FROM TIMELOG; --'"
                              "</dataset></report-design>");
    ASSERT_FALSE(parsed.ok());
    EXPECT_TRUE(parsed.error().contains(QStringLiteral("only one statement"))) << parsed.error().toStdString();
    exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, LOGMINS) VALUES (9, 1)"));
}

TEST_P(ReportSqlTest, ADatasetThatRunsTooLongIsStopped)
{
    // A slow statement the guard cannot tell from an honest one.
    m_engine.setStatementTimeout(300);
    const QString slow = isPg() ? QStringLiteral("SELECT COUNT(*) AS N FROM generate_series(1, 1000000000) AS g")
                                : QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                                                 "SELECT COUNT(*) AS N FROM c");
    auto model = run(slow);
    ASSERT_FALSE(model.ok());
    EXPECT_TRUE(model.error().contains(QStringLiteral("Dataset \"ds\""))) << model.error().toStdString();
    EXPECT_EQ(db->transactionDepth(), 0);
    exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, LOGMINS) VALUES (9, 1)"));
}

TEST_P(ReportSqlTest, AnHonestDatasetStillReads)
{
    auto model = run(QStringLiteral("SELECT TIMELOG_ID, LOGMINS FROM TIMELOG ORDER BY TIMELOG_ID"));
    ASSERT_TRUE(model.ok()) << model.error().toStdString();
    EXPECT_EQ(db->transactionDepth(), 0);
    exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, LOGMINS) VALUES (9, 1)"));
}

KV_DB_INSTANTIATE(ReportSqlTest);

} // namespace
