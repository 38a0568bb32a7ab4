// Reading designs and guarding their SQL: a design describes, it never runs
// anything but one bound SELECT.
#include "guiapp.h"
#include "reportfixture.h"

#include <report/condition.h>
#include <report/sqlguard.h>
#include <report/valueformat.h>

using namespace kv::report;
using kvtest::design;

namespace {

class ReportDesignTest : public kvtest::ReportFixture {};

struct SqlCase {
    const char *name;
    const char *sql;
    bool allowed;
};

} // namespace

TEST(ReportSqlGuard, AllowsOnlyOneReadingSelect)
{
    const SqlCase cases[] = {
        {"plain select", "SELECT * FROM INQ", true},
        {"select with trailing semicolon", "select ID from INQ where ID = :id;  ", true},
        {"keyword inside a literal", "SELECT * FROM INQ WHERE NOTES = 'delete; drop table'", true},
        {"keyword in a comment", "SELECT ID -- then DELETE\n FROM INQ", true},
        {"column named like a word", "SELECT OWNER, UPDATED, DELETED FROM BUGS", true},
        {"delete", "DELETE FROM INQ", false},
        {"second statement", "SELECT 1; DELETE FROM INQ", false},
        {"second statement after a comment", "SELECT 1 /* x */ ; /* y */ SELECT 2", false},
        {"select into", "SELECT * INTO COPY FROM INQ", false},
        {"update", "update INQ set NOTES = ''", false},
        {"with clause that writes", "WITH x AS (DELETE FROM INQ RETURNING *) SELECT * FROM x", false},
        {"pragma", "PRAGMA writable_schema = 1", false},
        {"attach", "SELECT 1 FROM INQ; ATTACH 'x.db' AS x", false},
        {"empty", "", false},
        {"dollar quote hiding a second statement", "SELECT $$'$$ AS X; COMMIT; DELETE FROM TIMELOG; --'", false},
        {"tagged dollar quote hiding a second statement", "SELECT $q$'$q$ AS X; DELETE FROM TIMELOG; --'", false},
        {"E-string hiding a second statement", "SELECT E'\\'' AS X; UPDATE USERS SET SUPERVISOR = 1; --'", false},
        {"lower-case e-string", "SELECT e'\\'' AS X; DELETE FROM TIMELOG; --'", false},
        {"dollar-quoted text", "SELECT $$it's; DELETE$$ AS X FROM INQ", true},
        {"E-string with an escaped quote", "SELECT E'it\\'s; drop' AS X FROM INQ", true},
        {"positional marker is no dollar quote", "SELECT * FROM INQ WHERE ID = $1", true},
        {"dollar inside a name", "SELECT A$B FROM INQ", true},
        {"setval", "SELECT setval('s', 1)", false},
        {"nextval", "SELECT nextval('s')", false},
        {"advisory lock", "SELECT pg_advisory_lock(1)", false},
        {"advisory lock, shared, with a comment before the call", "SELECT pg_advisory_lock_shared /* x */ (1)", false},
        {"try advisory lock", "SELECT pg_try_advisory_xact_lock(1)", false},
        {"terminate backend", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity", false},
        {"cancel backend", "SELECT pg_cancel_backend(1)", false},
        {"sleep", "SELECT pg_sleep(100)", false},
        {"sleep for", "SELECT pg_sleep_for('1 hour')", false},
        {"read file", "SELECT pg_read_file('/etc/passwd')", false},
        {"read binary file", "SELECT pg_read_binary_file('x')", false},
        {"schema-qualified call", "SELECT pg_catalog.pg_sleep(10)", false},
        {"quoted function name", "SELECT \"pg_sleep\"(10)", false},
        {"set_config", "SELECT set_config('statement_timeout', '0', false)", false},
        {"statement run from text", "SELECT query_to_xml('DELETE FROM INQ', true, false, '')", false},
        {"dblink", "SELECT * FROM dblink('x', 'DELETE FROM INQ') AS t(a int)", false},
        {"large object export", "SELECT lo_export(1, '/tmp/x')", false},
        {"load extension", "SELECT load_extension('x.so')", false},
        {"function name in a literal", "SELECT 'pg_sleep(1)' AS X FROM INQ", true},
        {"column named like a function, not called", "SELECT NEXTVAL FROM SEQS", true},
        {"commit", "SELECT 1; COMMIT", false},
        {"unterminated literal", "SELECT 'abc FROM INQ", false},
        {"unterminated dollar quote", "SELECT $$ AS X; DELETE FROM INQ", false},
        {"unterminated comment", "SELECT 1 /* DELETE FROM INQ", false},
        {"nested comment", "SELECT 1 /* /* */ 'x */ , pg_sleep(1) --'", false},
        {"unicode escape name", "SELECT U&\"pg\\005fsleep\"(1)", false},
        {"quote inside brackets", "SELECT (ARRAY['x]'])[1] AS X; DELETE FROM T; --'", false},
        {"brackets hiding a call", "SELECT a[pg_sleep(100)] FROM INQ", false},
        {"backticks hiding a second statement", "SELECT `'` AS X; DELETE FROM T; --'`", false},
        {"array subscript", "SELECT (ARRAY[1, 2])[1] AS X", true},
        {"bracketed name", "SELECT [Inquiry No] FROM INQ", true},
        {"comment ended by a carriage return", "SELECT 1 AS X --\r; DELETE FROM T", false},
        {"comment ended by a carriage return and line feed", "SELECT ID -- first\r\n FROM INQ", true},
        {"nested comment hiding a second statement", "SELECT 1 AS X /* /* */ 'x */ ; DELETE FROM T; --'", false},
        {"comment opened by a slash after the opening", "SELECT 1 /*/ DELETE */ AS X", true},
        {"E-string after a number", "SELECT 1E'\\'' AS X; DELETE FROM T; --'", false},
        {"dollar quote after a number", "SELECT 1$$'$$ AS X; DELETE FROM T; --'", false},
        {"dollar quote after a positional marker", "SELECT $1$$'$$ AS X; DELETE FROM T; --'", false},
        {"quoted text after the semicolon", "SELECT )$1AS X;'DELETE FROM T; --'", false},
        {"text after the semicolon", "SELECT 1 AS X; 'x'", false},
        {"dollar quote after an exponent", "SELECT 2.5e0$$;$$ AS X; DELETE FROM T; --$$", false},
        {"dollar quote after a number after a dollar quote", "SELECT $$x$$0E0$$'$$ AS X; DELETE FROM T; --'", false},
        {"E-string after a lone dollar", "SELECT $E'\\'' AS X; DELETE FROM T; --'", false},
        {"E-string right after a dollar quote", "SELECT $$x$$E'\\'' AS X; DELETE FROM T; --'", false},
        {"keyword glued to a number", "SELECT 105e3rollback AS R", false},
        {"numbers as they are spelled", "SELECT 1.5e3 AS A, 0x1F AS B, 1_000 AS C, .5E2 AS D, 1e+5 AS E", true},
        {"function name in brackets", "SELECT [load_extension]('x.so')", false},
        {"function name in backticks", "SELECT `load_extension`('x.so')", false},
        {"typed literal", "SELECT X'FF' AS B, date'2026-01-02' AS D", true},
        {"sign beyond ASCII glued to an E", "SELECT \xe2\x82\xac" "E'\\' ; DELETE FROM T; --'", false},
    };
    for (const SqlCase &c : cases)
        EXPECT_EQ(checkSelectOnly(QString::fromUtf8(c.sql)).ok(), c.allowed) << c.name;
    // A NUL ends the text where the engines stop reading it.
    const QString nul = QStringLiteral("SELECT 1 AS X") + QChar(0) + QStringLiteral("'; DELETE FROM T; --'");
    EXPECT_FALSE(checkSelectOnly(nul).ok());
}

TEST(ReportSqlGuard, FindsParametersOutsideLiteralsAndCasts)
{
    EXPECT_EQ(sqlParameterNames("SELECT * FROM T WHERE A = :a AND B = ':b' AND C::text = :C AND D = :a"),
              QStringList({"a", "C"}));
}

TEST_F(ReportDesignTest, DesignWithAStatementOtherThanSelectIsRefused)
{
    addRows(3);
    auto parsed = parseDesign(design("<dataset name=\"inq\">DELETE FROM INQ</dataset>"
                                     "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"5\"/>"));
    ASSERT_FALSE(parsed.ok());
    EXPECT_TRUE(parsed.error().contains("only a SELECT")) << parsed.error().toStdString();

    // A design assembled in memory meets the same check when it runs.
    ReportDesign d;
    d.datasets.append({"inq", DatasetKind::Sql, "SELECT * FROM INQ; DELETE FROM INQ", {}});
    Band band;
    band.dataset = "inq";
    d.bands.append(band);
    m_engine.setDesign(d);
    auto model = m_engine.prepare();
    ASSERT_FALSE(model.ok());
    EXPECT_EQ(model.errorKind(), kv::ErrorKind::Refused);
    EXPECT_EQ(m_db->scalar("SELECT COUNT(*) FROM INQ")->toInt(), 3) << "nothing was deleted";
}

TEST_F(ReportDesignTest, DatasetsRunInsideATransactionThatIsRolledBack)
{
    addRows(2);
    // A SELECT reads in a transaction the engine rolls back; the caller's own
    // transaction depth is what it was before.
    const int depth = m_db->transactionDepth();
    auto model = tryPrepare(design("<dataset name=\"inq\">SELECT * FROM INQ</dataset>"
                                   "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"5\"/>"));
    ASSERT_TRUE(model.ok()) << model.error().toStdString();
    EXPECT_EQ(m_db->transactionDepth(), depth);
    EXPECT_TRUE(m_db->execute("INSERT INTO TLOG VALUES (1, 1, 'x')").ok()) << "the database is not left locked";
}

TEST(ReportDesignParse, BadDesignsNameTheirProblem)
{
    kvtest::ensureGuiApplication();
    const struct {
        const char *name;
        const char *xml;
        const char *message;
    } cases[] = {
        {"not xml", "<report-design", "not valid XML"},
        {"other root", "<other/>", "not a report design"},
        {"unknown band", "<report-design><band type=\"script\"/></report-design>", "unknown band type"},
        {"script element", "<report-design><script>x</script></report-design>", "unknown element <script>"},
        {"band without dataset", "<report-design><band type=\"master\" name=\"M\"/></report-design>",
         "names no dataset"},
        {"group without condition",
         "<report-design><band type=\"group-header\"/></report-design>", "needs a condition"},
        {"bad length", "<report-design><band type=\"title\" height=\"tall\"/></report-design>", "height"},
        {"unknown master", "<report-design><dataset name=\"a\" master=\"b\">SELECT 1</dataset></report-design>",
         "unknown master"},
    };
    for (const auto &c : cases) {
        auto parsed = parseDesign(c.xml);
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_TRUE(parsed.error().contains(QString::fromUtf8(c.message))) << c.name << ": "
                                                                          << parsed.error().toStdString();
    }
    EXPECT_TRUE(parseDesign(emptyDesignXml()).ok());
}

TEST(ReportValues, FormatsAndConditions)
{
    const kv::FormatSettings fs = kv::FormatSettings::us();
    const QDateTime moment(QDate(2025, 12, 24), QTime(15, 7, 9));
    EXPECT_EQ(formatValue(3.14159, "%2.2f", fs), "3.14");
    EXPECT_EQ(formatValue(7, "%3d", fs), "  7");
    EXPECT_EQ(formatValue("abc", "%2.2f", fs), "abc");
    EXPECT_EQ(formatValue(moment, "mmm dd, yy", fs), "Dec 24, 25");
    EXPECT_EQ(formatValue(moment, "hh:nn am/pm", fs), "03:07 pm");
    EXPECT_EQ(formatValue("2025-12-24 15:07:09", "dd/mm/yyyy", fs), "24/12/2025");
    EXPECT_EQ(formatValue(moment, {}, fs), "12/24/2025 3:07:09 PM");
    EXPECT_EQ(formatValue(QDate(2025, 1, 2), {}, fs), "1/2/2025");
    EXPECT_EQ(formatValue(true, {}, fs), "True");
    EXPECT_EQ(formatValue(QVariant(), "%2.2f", fs), "");

    const NameLookup lookup = [](const QString &n, bool *found) {
        *found = n == "A" || n == "EMPTY" || n == "T";
        return n == "A" ? QVariant(5) : n == "T" ? QVariant("Yes") : QVariant(QString());
    };
    const struct {
        const char *condition;
        bool result;
    } cases[] = {{"A", true}, {"!A", false}, {"EMPTY", false}, {"!EMPTY", true}, {"A > 4", true},
                 {"A <= 4", false}, {"A = 5", true}, {"A <> 5", false}, {"T = 'yes'", true}, {"T <> 'a=b'", true}};
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(evaluateCondition(c.condition, lookup, &error), c.result) << c.condition;
        EXPECT_TRUE(error.isEmpty()) << c.condition;
    }
    QString error;
    evaluateCondition("NOPE = 1", lookup, &error);
    EXPECT_TRUE(error.contains("NOPE"));
}

// A caption from outside prints as it stands: brackets never make it a
// placeholder, and a field's placeholder names the field.
TEST(ReportDesignText, CaptionsStayTextAndFieldsArePlaceholders)
{
    EXPECT_EQ(kv::report::literalText(QStringLiteral("Serial [INQNO] (old)")), QStringLiteral("Serial (INQNO) (old)"));
    EXPECT_EQ(kv::report::literalText(QString()), QString());
    EXPECT_EQ(kv::report::fieldPlaceholder(QStringLiteral("INQNO")), QStringLiteral("[INQNO]"));
}
