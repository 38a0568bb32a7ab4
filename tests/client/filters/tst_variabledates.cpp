// The first day of each of the 15 variable dates, worked out by hand for days
// at month, quarter and year ends (and the days that sit in another year's
// ISO week).
#include <filters/filtertypes.h>

#include <gtest/gtest.h>

#include <array>

using namespace kv::filters;

namespace {

QDate d(const char *iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

struct Day {
    const char *today;
    std::array<const char *, VariableDateCount> starts; // by index 0..14
};

const Day Days[] = {
    // Thursday, last day of the year.
    {"2026-12-31", {"2026-12-31", "2026-12-30", "2026-12-24", "2026-12-28", "2026-12-17", "2026-12-21", "2026-12-01",
                    "2026-12-01", "2026-11-01", "2026-11-01", "2026-10-01", "2026-10-01", "2026-07-01", "2026-01-01",
                    "2025-01-01"}},
    // Friday, first day of the year, in the last ISO week of the year before.
    {"2027-01-01", {"2027-01-01", "2026-12-31", "2026-12-25", "2026-12-28", "2026-12-18", "2026-12-21", "2026-12-02",
                    "2027-01-01", "2026-11-02", "2026-12-01", "2026-11-01", "2027-01-01", "2026-10-01", "2027-01-01",
                    "2026-01-01"}},
    // Monday 30 December that already belongs to ISO week 1 of the next year.
    {"2024-12-30", {"2024-12-30", "2024-12-29", "2024-12-23", "2024-12-30", "2024-12-16", "2024-12-23", "2024-11-30",
                    "2024-12-01", "2024-10-31", "2024-11-01", "2024-10-01", "2024-10-01", "2024-07-01", "2024-01-01",
                    "2023-01-01"}},
    // Tuesday, end of the first quarter.
    {"2026-03-31", {"2026-03-31", "2026-03-30", "2026-03-24", "2026-03-30", "2026-03-17", "2026-03-23", "2026-03-01",
                    "2026-03-01", "2026-01-30", "2026-02-01", "2026-01-01", "2026-01-01", "2025-10-01", "2026-01-01",
                    "2025-01-01"}},
    // Saturday, end of February.
    {"2026-02-28", {"2026-02-28", "2026-02-27", "2026-02-21", "2026-02-23", "2026-02-14", "2026-02-16", "2026-01-29",
                    "2026-02-01", "2025-12-30", "2026-01-01", "2025-12-01", "2026-01-01", "2025-10-01", "2026-01-01",
                    "2025-01-01"}},
    // Thursday, leap day.
    {"2024-02-29", {"2024-02-29", "2024-02-28", "2024-02-22", "2024-02-26", "2024-02-15", "2024-02-19", "2024-01-30",
                    "2024-02-01", "2023-12-31", "2024-01-01", "2023-12-01", "2024-01-01", "2023-10-01", "2024-01-01",
                    "2023-01-01"}},
};

TEST(VariableDates, EachIndexAtMonthAndYearEnds)
{
    for (const Day &day : Days) {
        for (int i = 0; i < VariableDateCount; ++i)
            EXPECT_EQ(variableDateStart(i, d(day.today)), d(day.starts[i]))
                << "today " << day.today << ", index " << i << " (" << variableDateName(i).toStdString() << ")";
    }
}

TEST(VariableDates, NamedCases)
{
    // "Last Quarter" in the middle of February: 1 October of the year before.
    EXPECT_EQ(variableDateStart(12, d("2026-02-15")), d("2025-10-01"));
    // "Last Week" on a Wednesday: the Monday of the week before.
    EXPECT_EQ(variableDateStart(5, d("2026-12-16")), d("2026-12-07"));
    // "This Week" on a Sunday belongs to the week that began six days before.
    EXPECT_EQ(variableDateStart(3, d("2026-12-20")), d("2026-12-14"));
}

TEST(VariableDates, OutOfRangeIndexHasNoDate)
{
    EXPECT_FALSE(variableDateStart(-1, d("2026-12-16")).isValid());
    EXPECT_FALSE(variableDateStart(15, d("2026-12-16")).isValid());
    EXPECT_EQ(variableDateName(15), QString());
}

TEST(VariableDates, Names)
{
    ASSERT_EQ(variableDateNames().size(), VariableDateCount);
    EXPECT_EQ(variableDateName(0), QStringLiteral("Today"));
    EXPECT_EQ(variableDateName(4), QStringLiteral("Last 14 days"));
    EXPECT_EQ(variableDateName(10), QStringLiteral("Last two months"));
    EXPECT_EQ(variableDateName(14), QStringLiteral("Last Year"));
}

TEST(FilterCodes, FieldGroupsAndOperationTexts)
{
    for (int code : {2, 3, 4, 6, 7, 14, 25, 0x103})
        EXPECT_EQ(fieldGroup(code), FieldGroup::Numeric) << code;
    for (int code : {9, 10, 11, 0x20B})
        EXPECT_EQ(fieldGroup(code), FieldGroup::Date) << code;
    for (int code : {0, 1, 5, 8, 12, 16, 24})
        EXPECT_EQ(fieldGroup(code), FieldGroup::Text) << code;
    const char *texts[] = {"(not specified)", "=", "<", "<=", ">", ">=", "begins with", "ends with", "contains", "<>",
                           "Is Empty", "Is Not Empty", "(not specified)"};
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(OperationText(code), QString::fromLatin1(texts[code])) << code;
    EXPECT_EQ(OperationText(-1), QStringLiteral("(not specified)"));
}

} // namespace
