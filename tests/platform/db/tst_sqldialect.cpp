// Engine-specific SQL fragments.
#include <db/sqldialect.h>

#include <gtest/gtest.h>

using namespace kv::db;

namespace {

// Compares the SQL text that SqlDialect builds for each mode with literals; no database is
// involved. Date literals depend on the mode and partly on the format settings: SqlServer takes
// over the date separator, Access the whole patterns, SQLite and PostgreSQL neither. Row limits
// come from selectHead and selectTail together, because a mode places the limit at one end of the
// statement or the other.
const QDateTime kMoment(QDate(2024, 3, 5), QTime(14, 7, 9));

// Only the separator differs from us(), so a dot in a date can come from nowhere else.
kv::FormatSettings dotted()
{
    kv::FormatSettings fs = kv::FormatSettings::us();
    fs.dateSeparator = QLatin1Char('.');
    return fs;
}

TEST(SqlDialect, SqlServerLiterals)
{
    const SqlDialect d(SqlMode::SqlServer, kv::FormatSettings::us());
    EXPECT_EQ(d.dateLiteral(kMoment), QStringLiteral("Convert(DateTime,'03/05/2024',101)"));
    // The date and time form keeps a fixed year-first layout.
    EXPECT_EQ(d.dateTimeLiteral(kMoment), QStringLiteral("Convert(DateTime,'2024-03-05 14:07:09',120)"));
    // The locale's date separator replaces "/" in the 101 conversion.
    EXPECT_EQ(SqlDialect(SqlMode::SqlServer, dotted()).dateLiteral(kMoment), QStringLiteral("Convert(DateTime,'03.05.2024',101)"));
}

TEST(SqlDialect, AccessLiteralsFollowTheLocale)
{
    const SqlDialect d(SqlMode::Access, kv::FormatSettings::us());
    EXPECT_EQ(d.dateTimeLiteral(kMoment), QStringLiteral("DateValue('3/5/2024')+TimeValue('2:07:09 PM')"));
    EXPECT_EQ(d.dateLiteral(kMoment), QStringLiteral("DateValue('3/5/2024')"));
    // The pattern keeps its "/" and the separator field turns it into a dot, so dd/mm/yyyy gives
    // 05.03.2024. Date and time are formatted separately and joined with "+".
    kv::FormatSettings german = kv::FormatSettings::us();
    german.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    german.longTimeFormat = QStringLiteral("hh:nn:ss");
    german.dateSeparator = QLatin1Char('.');
    EXPECT_EQ(SqlDialect(SqlMode::Access, german).dateTimeLiteral(kMoment),
              QStringLiteral("DateValue('05.03.2024')+TimeValue('14:07:09')"));
}

TEST(SqlDialect, EmbeddedEnginesUseIsoLiterals)
{
    // The dotted settings are passed on purpose: if they were used, the dashes would come out as
    // dots.
    const SqlDialect lite(SqlMode::SQLite, dotted());
    EXPECT_EQ(lite.dateLiteral(kMoment), QStringLiteral("'2024-03-05'"));
    EXPECT_EQ(lite.dateTimeLiteral(kMoment), QStringLiteral("'2024-03-05 14:07:09'"));
    const SqlDialect pg(SqlMode::PostgreSQL, dotted());
    EXPECT_EQ(pg.dateLiteral(kMoment), QStringLiteral("DATE '2024-03-05'"));
    EXPECT_EQ(pg.dateTimeLiteral(kMoment), QStringLiteral("TIMESTAMP '2024-03-05 14:07:09'"));
}

TEST(SqlDialect, UndefinedModeRaises)
{
    // Building a dialect without a mode is allowed; the error is raised when a literal is
    // requested.
    const SqlDialect d(SqlMode::Undefined, kv::FormatSettings::us());
    try {
        (void)d.dateLiteral(kMoment);
        // Without this line a call that returns normally would pass unnoticed. The try block is
        // there to compare the message, while the check further down looks at the type only.
        FAIL() << "no error";
    } catch (const SqlModeUndefinedError &e) {
        EXPECT_STREQ(e.what(), "SQLTools: SQL mode is undefined.");
    }
    EXPECT_THROW((void)d.dateTimeLiteral(kMoment), SqlModeUndefinedError);
}

TEST(SqlDialect, RowLimits)
{
    // A top of 0 or below means no limit, at either end. The head carries its own trailing space
    // and the tail its leading one, so callers join the parts without adding any.
    struct Case {
        SqlMode mode;
        bool distinct;
        int top;
        const char *head;
        const char *tail;
    };
    const Case cases[] = {
        {SqlMode::Access, true, 10, "DISTINCT top 10 ", ""},
        {SqlMode::SqlServer, false, 5, "top 5 ", ""},
        {SqlMode::SqlServer, true, 0, "DISTINCT ", ""},
        {SqlMode::Access, false, -1, "", ""},
        {SqlMode::SQLite, true, 10, "DISTINCT ", " LIMIT 10"},
        {SqlMode::PostgreSQL, false, 3, "", " LIMIT 3"},
        {SqlMode::PostgreSQL, false, 0, "", ""},
    };
    for (const Case &c : cases) {
        const SqlDialect d(c.mode, kv::FormatSettings::us());
        EXPECT_EQ(d.selectHead(c.distinct, c.top), QString::fromLatin1(c.head)) << int(c.mode) << c.top;
        EXPECT_EQ(d.selectTail(c.top), QString::fromLatin1(c.tail)) << int(c.mode) << c.top;
    }
    // The statement of a module select on BUGS in mode 2.
    const SqlDialect d(SqlMode::SqlServer, kv::FormatSettings::us());
    // Both calls get the same limit. In this mode the tail is empty, so the 10 appears once, in
    // the head.
    EXPECT_EQ(QStringLiteral("select ") + d.selectHead(true, 10) + QStringLiteral("* from BUGS") + d.selectTail(10),
              QStringLiteral("select DISTINCT top 10 * from BUGS"));
}

TEST(SqlDialect, QuotingAndRewrite)
{
    EXPECT_EQ(SqlDialect::quoteString(QStringLiteral("O'Brien's")), QStringLiteral("'O''Brien''s'"));
    // A null string still becomes a quoted empty literal, not SQL NULL and not a gap in the
    // statement.
    EXPECT_EQ(SqlDialect::quoteString(QString()), QStringLiteral("''"));
    const QString sql = QStringLiteral("select [NAME] from [USERS] where X = '[Y]'");
    // Brackets go only where they enclose names; '[Y]' is a string value and keeps its own. The
    // other two modes checked here leave the statement as it is.
    EXPECT_EQ(SqlDialect(SqlMode::PostgreSQL).rewrite(sql), QStringLiteral("select NAME from USERS where X = '[Y]'"));
    EXPECT_EQ(SqlDialect(SqlMode::SQLite).rewrite(sql), sql);
    EXPECT_EQ(SqlDialect(SqlMode::Access).rewrite(sql), sql);
}

TEST(SqlDialect, DateArithmeticTexts)
{
    // The operands are SQL expressions, inserted as they are without quotes. Their order is kept,
    // and a negative count such as -2 moves the date back.
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    EXPECT_EQ(SqlDialect(SqlMode::SqlServer).daysBetween(a, b), QStringLiteral("DATEDIFF(day,A,B)"));
    EXPECT_EQ(SqlDialect(SqlMode::Access).daysBetween(a, b), QStringLiteral("DateDiff('d',A,B)"));
    EXPECT_EQ(SqlDialect(SqlMode::SqlServer).addDays(a, -2), QStringLiteral("DATEADD(day,-2,A)"));
    EXPECT_EQ(SqlDialect(SqlMode::Access).addDays(a, 3), QStringLiteral("DateAdd('d',3,A)"));
    EXPECT_EQ(SqlDialect(SqlMode::SqlServer).now(), QStringLiteral("GETDATE()"));
    EXPECT_EQ(SqlDialect(SqlMode::Access).now(), QStringLiteral("Now()"));
    // Modes 3 and 4 are run against the engines in the connection tests.
}

} // namespace
