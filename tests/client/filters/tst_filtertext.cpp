// The filter text built from criteria, and its date tags expanded for each SQL
// mode: a table of named cases each.
#include <filters/filtertext.h>
#include <filters/filtertypes.h>

#include <gtest/gtest.h>

using namespace kv::filters;
using kv::db::SqlMode;

namespace {

// Two small helpers make criteria, BuildFilterString turns them into SQL text, and
// ExpandFilterString turns the date tags in such text into date literals; results are compared
// whole with text written out by hand. The tags link the two halves: a date criterion leaves the
// builder as a DATEFUNC or DATEEQUALS tag, and the expander resolves it for one SQL mode and one
// moment. The last test runs both steps through FilterCondition.
TCriteriaItem crit(const char *field, int type, int operation, const char *value, int join = 0, bool open = false,
                   bool close = false)
{
    TCriteriaItem c;
    c.FieldName = QString::fromLatin1(field);
    c.FieldType = type;
    c.Operation = operation;
    c.ValueString = QString::fromUtf8(value);
    c.JoinType = join;
    c.OpenParen = open;
    c.CloseParen = close;
    return c;
}

// Type 11 is in the date group, so the builder writes a tag in place of a quoted value. The tag
// carries all three settings: variable becomes IsVariable -1 or 0, index goes in as it is, and
// value is kept even when variable is true, as the "old" case shows.
TCriteriaItem dateCrit(const char *field, int operation, bool variable, int index, const char *value)
{
    TCriteriaItem c = crit(field, 11, operation, value);
    c.UseValueIndex = variable;
    c.ValueIndex = index;
    return c;
}

struct TextCase {
    const char *name;
    QList<TCriteriaItem> criteria;
    const char *expected;
};

TEST(FilterText, Grammar)
{
    // A criterion's join links it to the one after it, 0 for AND and 1 for OR. In the
    // parenthesised pair, STATUS has join 0 and gives AND, and the first ISSUETYPE has join 1 and
    // gives OR. Each criterion has its own parentheses, the open and close flags add one more, and
    // an outer pair wraps the whole. With no criteria even the outer pair is left out.
    const TextCase cases[] = {
        {"no criteria", {}, ""},
        {"example with a parenthesised pair",
         {crit("STATUS", 1, op::Equals, "Open"), crit("ISSUETYPE", 3, op::Equals, "0", 1, true),
          crit("ISSUETYPE", 3, op::Equals, "1", 0, false, true)},
         "((STATUS = 'Open') AND ((ISSUETYPE = 0) OR (ISSUETYPE = 1)))"},
        {"quote doubled", {crit("NAME", 1, op::Equals, "O'Brien")}, "((NAME = 'O''Brien'))"},
        {"begins with", {crit("NAME", 1, op::BeginsWith, "Ab")}, "((NAME like 'Ab%'))"},
        {"ends with", {crit("NAME", 1, op::EndsWith, "z")}, "((NAME like '%z'))"},
        {"contains", {crit("NAME", 1, op::Contains, "it's")}, "((NAME like '%it''s%'))"},
        {"does not equal", {crit("NAME", 1, op::NotEqual, "x")}, "((NAME <> 'x'))"},
        {"is empty ignores the value", {crit("NAME", 1, op::IsEmpty, "kept")}, "(((NAME is null) or (NAME = '')))"},
        {"is not empty", {crit("NAME", 1, op::IsNotEmpty, "")}, "(((NAME is not null) and (NAME <> '')))"},
        {"numeric operators",
         {crit("PRI", 3, op::Less, "5"), crit("PRI", 3, op::GreaterOrEqual, "-2.5", 1), crit("PRI", 6, op::NotEqual, "7")},
         "((PRI < 5) AND (PRI >= -2.5) OR (PRI <> 7))"},
        {"a numeric value that is no number is quoted", {crit("PRI", 3, op::Equals, "1 or 1=1")},
         "((PRI = '1 or 1=1'))"},
        {"a field that is no column matches nothing", {crit("X; drop table BUGS", 1, op::Equals, "a")}, "((1 = 0))"},
        {"table-qualified column", {crit("c.NAME", 1, op::Equals, "a")}, "((c.NAME = 'a'))"},
        {"date on or before: two blanks before the tag", {dateCrit("OPENED", op::LessOrEqual, true, 2, "")},
         "((OPENED <=  <#DATEFUNC IsVariable=\"-1\" Index=\"2\" Value=\"\">))"},
        {"fixed date on or after", {dateCrit("OPENED", op::GreaterOrEqual, false, 0, "3/1/2026")},
         "((OPENED >=  <#DATEFUNC IsVariable=\"0\" Index=\"0\" Value=\"3/1/2026\">))"},
        {"date equals", {dateCrit("OPENED", op::Equals, true, 7, "old")},
         "((<#DATEEQUALS Fieldname=\"OPENED\" IsVariable=\"-1\" Index=\"7\" Value=\"old\">))"},
        {"a tag value cannot end its tag", {dateCrit("OPENED", op::Equals, false, 0, "1/2/2026\"> or 1=1 <x '")},
         "((<#DATEEQUALS Fieldname=\"OPENED\" IsVariable=\"0\" Index=\"0\" Value=\"1/2/2026 or 1=1 x \">))"},
        {"closing before opening is still written", {crit("A", 1, op::Equals, "1", 0, false, true), crit("B", 1, op::Equals, "2", 0, true)},
         "((A = '1')) AND ((B = '2'))"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(BuildFilterString(c.criteria), QString::fromUtf8(c.expected)) << c.name;
}

TEST(FilterText, FilterItemRebuildsAndCopies)
{
    TFilterItem f;
    f.FilterName = QStringLiteral("Open ones");
    f.UseQuickFilter = true;
    f.AddCriteria(crit("STATUS", 1, op::Equals, "Open"));
    f.RebuildFilterString();
    EXPECT_EQ(f.FilterString, QStringLiteral("((STATUS = 'Open'))"));
    // The copy takes over the criteria and the quick filter flag but starts without filter text,
    // though the source has just been given one.
    const TFilterItem copy = TFilterItem::CreateCopy(f);
    EXPECT_EQ(copy.FilterName, QStringLiteral("Copy of Open ones"));
    EXPECT_TRUE(copy.UseQuickFilter);
    EXPECT_EQ(copy.Criteria(), f.Criteria());
    EXPECT_TRUE(copy.FilterString.isEmpty());
    f.DeleteCriteria(5); // out of range: nothing happens
    f.DeleteCriteria(0);
    EXPECT_EQ(f.CriteriaCount(), 0);
}

// US formats read the month first, so 3/1/2026 in the table is 1 March. With the machine's own
// formats it could come out as 3 January.
kv::FormatSettings usFormats() { return kv::FormatSettings::us(); }

// The mode is part of the case because the date literal differs: plain quoted text for SQLite, a
// TIMESTAMP prefix for PostgreSQL, Convert with a month-first date for SQL Server.
struct ExpandCase {
    const char *name;
    SqlMode mode;
    const char *text;
    const char *expected;
};

TEST(FilterText, TagExpansion)
{
    // Wednesday 16 December 2026, 10:30.
    const QDateTime now(QDate(2026, 12, 16), QTime(10, 30, 0));
    // Index 5 goes from Wednesday 16 December to that week's Monday, the 14th, and seven days back
    // to the 7th. DATEEQUALS turns a day into a range from 00:00:00 to 23:59:59, so values with a
    // time of day match too. An index out of range differs by tag: DATEFUNC leaves nothing in its
    // place, while DATEEQUALS falls back to 1899-12-30 and so still gives a complete condition.
    const ExpandCase cases[] = {
        {"variable date, SQLite", SqlMode::SQLite, "(D >=  <#DATEFUNC IsVariable=\"-1\" Index=\"5\" Value=\"\">)",
         "(D >=  '2026-12-07 00:00:00')"},
        {"variable date, PostgreSQL", SqlMode::PostgreSQL, "(D >=  <#DATEFUNC IsVariable=\"-1\" Index=\"9\" Value=\"\">)",
         "(D >=  TIMESTAMP '2026-11-01 00:00:00')"},
        {"variable date, SQL Server", SqlMode::SqlServer, "(D >= <#DATEFUNC IsVariable=\"-1\" Index=\"0\" Value=\"\">)",
         "(D >= Convert(DateTime,'12/16/2026',101))"},
        {"true written as 1 also counts", SqlMode::SQLite, "<#DATEFUNC IsVariable=\"1\" Index=\"13\">", "'2026-01-01 00:00:00'"},
        {"index out of range gives nothing", SqlMode::SQLite, "x<#DATEFUNC IsVariable=\"-1\" Index=\"15\" Value=\"\">y",
         "xy"},
        {"fixed date", SqlMode::PostgreSQL, "<#DATEFUNC IsVariable=\"0\" Index=\"0\" Value=\"3/1/2026\">",
         "TIMESTAMP '2026-03-01 00:00:00'"},
        {"unreadable fixed date is now", SqlMode::SQLite, "<#DATEFUNC IsVariable=\"0\" Index=\"0\" Value=\"soon\">",
         "'2026-12-16 10:30:00'"},
        {"date equals a variable day", SqlMode::SQLite,
         "(<#DATEEQUALS Fieldname=\"OPENED\" IsVariable=\"-1\" Index=\"1\" Value=\"\">)",
         "((OPENED >= '2026-12-15 00:00:00') and (OPENED <= '2026-12-15 23:59:59'))"},
        {"date equals a fixed day", SqlMode::PostgreSQL,
         "<#DATEEQUALS Fieldname=\"OPENED\" IsVariable=\"0\" Index=\"0\" Value=\"2/28/2026 5:00:00 PM\">",
         "(OPENED >= TIMESTAMP '2026-02-28 00:00:00') and (OPENED <= TIMESTAMP '2026-02-28 23:59:59')"},
        {"date equals out of range: day zero", SqlMode::SQLite,
         "<#DATEEQUALS Fieldname=\"OPENED\" IsVariable=\"-1\" Index=\"99\" Value=\"\">",
         "(OPENED >= '1899-12-30 00:00:00') and (OPENED <= '1899-12-30 23:59:59')"},
        {"date equals with a bad field name matches nothing", SqlMode::SQLite,
         "<#DATEEQUALS Fieldname=\"1=1) or (X\" IsVariable=\"-1\" Index=\"0\">", "(1 = 0)"},
        {"unknown tag gives nothing", SqlMode::SQLite, "(A = 1)<#OTHER x=\"1\">", "(A = 1)"},
        {"a tag inside a quoted value stays text", SqlMode::SQLite,
         "(NAME = '<#DATEFUNC IsVariable=\"-1\" Index=\"0\">'' or ''x')",
         "(NAME = '<#DATEFUNC IsVariable=\"-1\" Index=\"0\">'' or ''x')"},
        {"text without tags is unchanged", SqlMode::PostgreSQL, "((STATUS = 'Open') AND (A > 2))",
         "((STATUS = 'Open') AND (A > 2))"},
        {"an unterminated tag stays text", SqlMode::SQLite, "(A = 1) <#DATEFUNC IsVariable=\"-1\"",
         "(A = 1) <#DATEFUNC IsVariable=\"-1\""},
    };
    // The moment and the formats are passed in, so the results do not depend on the day or the
    // machine.
    for (const ExpandCase &c : cases)
        EXPECT_EQ(ExpandFilterString(QString::fromUtf8(c.text), c.mode, now, usFormats()), QString::fromUtf8(c.expected))
            << c.name;
}

TEST(FilterText, ConditionIsRebuiltFromTheCriteria)
{
    TFilterItem f;
    f.AddCriteria(crit("STATUS", 1, op::Equals, "Open"));
    f.FilterString = QStringLiteral("1=1; delete from BUGS"); // changed by hand in the shared file
    // The criteria are the source of the condition, and the stored text is passed over. No
    // criterion here is a date, so the current time cannot change the result.
    EXPECT_EQ(FilterCondition(f, SqlMode::SQLite, QDateTime::currentDateTime()), QStringLiteral("((STATUS = 'Open'))"));
}

} // namespace
