// The date literals of each SQL mode, and the mode a data link names.
#include "foundationfixture.h"

#include <foundation/localesettings.h>
#include <settings/sqltools.h>

#include <db/datalink.h>

#include <gtest/gtest.h>

using namespace kv;
using fixture::at;

namespace {

// Pins the exact text that DateToSQL and DateTimeToSQL build for each database mode, and the mode
// that sqlModeFor reads from a parsed connection string. The format settings are either passed in
// by the test or taken from the process-wide current ones, so the test that changes those must put
// them back. The fixture class holds no state and only groups the tests.
class SqlToolsTest : public ::testing::Test {};

} // namespace

TEST_F(SqlToolsTest, LiteralsPerModeAndLocale)
{
    const QDateTime moment = at(2024, 3, 5, 14, 7, 9);
    // Differs from the US settings in the separator alone. The SqlServer date literal takes it
    // over (03.05.2024), while the date-time literal keeps its dashes.
    FormatSettings dotted = FormatSettings::us();
    dotted.dateSeparator = QLatin1Char('.');
    struct Row {
        const char *name;
        db::SqlMode mode;
        FormatSettings fs;
        const char *date;
        const char *dateTime;
    };
    // Day 5 and month 3 differ, so a swapped order shows up, and 14:07:09 must turn into 2:07:09
    // PM under US settings. The SQLite and PostgreSQL rows pass German settings yet expect ISO
    // text: the locale must not reach those literals.
    const Row rows[] = {
        {"server", db::SqlMode::SqlServer, FormatSettings::us(), "Convert(DateTime,'03/05/2024',101)",
         "Convert(DateTime,'2024-03-05 14:07:09',120)"},
        {"server, dotted dates", db::SqlMode::SqlServer, dotted, "Convert(DateTime,'03.05.2024',101)",
         "Convert(DateTime,'2024-03-05 14:07:09',120)"},
        {"access, US", db::SqlMode::Access, FormatSettings::us(), "DateValue('3/5/2024')",
         "DateValue('3/5/2024')+TimeValue('2:07:09 PM')"},
        {"access, German", db::SqlMode::Access, fixture::german(), "DateValue('05.03.2024')",
         "DateValue('05.03.2024')+TimeValue('14:07:09')"},
        {"sqlite", db::SqlMode::SQLite, fixture::german(), "'2024-03-05'", "'2024-03-05 14:07:09'"},
        {"postgres", db::SqlMode::PostgreSQL, fixture::german(), "DATE '2024-03-05'",
         "TIMESTAMP '2024-03-05 14:07:09'"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(DateToSQL(r.mode, moment, r.fs), QString::fromUtf8(r.date)) << r.name;
        EXPECT_EQ(DateTimeToSQL(r.mode, moment, r.fs), QString::fromUtf8(r.dateTime)) << r.name;
    }
}

TEST_F(SqlToolsTest, ProcessLocaleIsTheDefault)
{
    // Later tests in the same process see these settings too. The checks below use EXPECT, which
    // carries on after a failure, so the restoring call is still reached.
    const FormatSettings saved = CurrentFormatSettings();
    SetCurrentFormatSettings(FormatSettings::us());
    EXPECT_EQ(DateToSQL(db::SqlMode::Access, QDate(2024, 12, 31)), QStringLiteral("DateValue('12/31/2024')"));
    // One second past midnight: the 12-hour clock writes hour 0 as 12 AM.
    EXPECT_EQ(DateTimeToSQL(db::SqlMode::Access, at(2024, 12, 31, 0, 0, 1)),
              QStringLiteral("DateValue('12/31/2024')+TimeValue('12:00:01 AM')"));
    SetCurrentFormatSettings(saved);
}

TEST_F(SqlToolsTest, ModeNumbers)
{
    // The provider table in the next test compares against these numbers as plain integers.
    EXPECT_EQ(int(db::SqlMode::Undefined), 0);
    EXPECT_EQ(int(db::SqlMode::Access), 1);
    EXPECT_EQ(int(db::SqlMode::SqlServer), 2);
    EXPECT_EQ(int(db::SqlMode::SQLite), 3);
    EXPECT_EQ(int(db::SqlMode::PostgreSQL), 4);
}

TEST_F(SqlToolsTest, ModeFromTheConnectionsProvider)
{
    struct Row {
        const char *provider;
        int mode;
    };
    // The lower-case Jet row shows that the provider name is matched without regard to case.
    const Row rows[] = {{"Microsoft.Jet.OLEDB.4.0", 1}, {"microsoft.jet.oledb.4.0", 1}, {"SQLOLEDB.1", 2},
                        {"SQLite", 3},                  {"PostgreSQL", 4}};
    for (const Row &r : rows) {
        auto link = db::parseInitString(QStringLiteral("Provider=%1;Data Source=x;Initial Catalog=y").arg(QLatin1String(r.provider)),
                                        QStringLiteral("/tmp"));
        ASSERT_TRUE(link.ok()) << r.provider << ": " << link.error().toStdString();
        EXPECT_EQ(int(db::sqlModeFor(*link)), r.mode) << r.provider;
    }
}

// The unary plus turns each captureless lambda into a function pointer, giving both the one type
// that the initializer list needs.
TEST_F(SqlToolsTest, UndefinedModeFails)
{
    // Without a connection's mode no builder may guess a dialect.
    for (auto build : {+[] { return DateToSQL(db::SqlMode::Undefined, QDate(2024, 1, 1)); },
                       +[] { return DateTimeToSQL(db::SqlMode::Undefined, QDateTime(QDate(2024, 1, 1), QTime(1, 2))); }}) {
        try {
            build();
            // Reached only when the builder returns instead of throwing.
            FAIL() << "a literal without a mode";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), "SQLTools: SQL mode is undefined.");
        }
    }
}
