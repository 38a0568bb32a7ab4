// Tokens, date keywords and the locale's date conversion.
#include "foundationfixture.h"

#include <foundation/dateconvert.h>
#include <foundation/parsertools.h>

#include <gtest/gtest.h>

using namespace kv;
using fixture::at;

TEST(GetToken, Table)
{
    struct Row {
        const char *source;
        const char *delimiter;
        int index;
        const char *expected;
    };
    const Row rows[] = {
        {"a,b,,c", ",", 1, "a"},
        {"a,b,,c", ",", 2, "b"},
        {"a,b,,c", ",", 3, ""},       // empty piece between two delimiters
        {"a,b,,c", ",", 4, "c"},
        {"a,b,,c", ",", 5, ""},       // beyond the last piece
        {"a,b,,c", ",", 0, ""},
        {"a,b,,c", ",", -1, ""},
        {"x]]y", "]]", 2, "y"},       // several characters
        {"x]]]y", "]]", 2, "]y"},     // occurrences do not overlap
        {"abc", ",", 1, "abc"},       // no delimiter: the whole text
        {"abc", ",", 2, ""},
        {"abc", "", 1, "abc"},        // an empty delimiter is never found
        {"abc", "", 2, ""},
        {"", ",", 1, ""},
        {"a,", ",", 2, ""},           // the piece behind a trailing delimiter
        {",a", ",", 1, ""},
        {"aXbxc", "x", 2, "c"},       // case-sensitive
        {"F=Caption;100;;1;2", ";", 3, ""},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(GetToken(QString::fromUtf8(r.source), QString::fromUtf8(r.delimiter), r.index),
                  QString::fromUtf8(r.expected))
            << r.source << " / " << r.delimiter << " / " << r.index;
    }
}

TEST(CountTokens, Table)
{
    struct Row {
        const char *source;
        const char *delimiter;
        int expected;
    };
    const Row rows[] = {
        {"a,b,,c", ",", 4}, {"", ",", 1},    {"abc", "", 1},    {"a,", ",", 2},
        {",", ",", 2},      {"x]]]y", "]]", 2}, {"]]]]", "]]", 3}, {"aXbxc", "x", 2},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CountTokens(QString::fromUtf8(r.source), QString::fromUtf8(r.delimiter)), r.expected) << r.source;
}

TEST(ParseDateMacro, Keywords)
{
    // Wednesday, 14 February 2024, in the afternoon.
    const QDateTime now = at(2024, 2, 14, 15, 30, 12);
    struct Row {
        const char *text;
        QDateTime expected;
    };
    const Row rows[] = {
        {"TODAY", at(2024, 2, 14)},
        {"TODAY-7", at(2024, 2, 7)},           // midnight seven days back
        {"today -7", at(2024, 2, 7)},
        {" today +3 ", at(2024, 2, 17)},
        {"thismonth+1", at(2024, 2, 2)},
        {"THISWEEK", at(2024, 2, 11)},         // the Sunday of the week
        {"LASTWEEK", at(2024, 2, 4)},
        {"LASTMONTH", at(2024, 1, 1)},
        {"THISQUARTER", at(2024, 1, 1)},
        {"LASTQUARTER", at(2023, 10, 1)},      // the year changes in the first quarter
        {"THISYEAR", at(2024, 1, 1)},
        {"LastYear+31", at(2023, 2, 1)},
        {"THISMONTH-1", at(2024, 1, 31)},
        {"NOSUCHWORD", at(1899, 12, 30)},      // day zero of the date system
        {"2/14/2024", at(2024, 2, 14)},        // a date in the short date format
    };
    for (const Row &r : rows)
        EXPECT_EQ(ParseDateMacro(QString::fromUtf8(r.text), now, FormatSettings::us()), r.expected) << r.text;
}

TEST(ParseDateMacro, WeekAndQuarterBoundaries)
{
    const FormatSettings us = FormatSettings::us();
    // On a Sunday the week starts that day; on a Saturday six days back.
    EXPECT_EQ(ParseDateMacro(QStringLiteral("THISWEEK"), at(2024, 2, 11, 9), us), at(2024, 2, 11));
    EXPECT_EQ(ParseDateMacro(QStringLiteral("THISWEEK"), at(2024, 2, 17, 9), us), at(2024, 2, 11));
    EXPECT_EQ(ParseDateMacro(QStringLiteral("THISQUARTER"), at(2024, 12, 31, 23), us), at(2024, 10, 1));
    EXPECT_EQ(ParseDateMacro(QStringLiteral("LASTQUARTER"), at(2024, 7, 1), us), at(2024, 4, 1));
    EXPECT_EQ(ParseDateMacro(QStringLiteral("LASTMONTH"), at(2024, 1, 31), us), at(2023, 12, 1));
}

TEST(ParseDateMacro, ConversionErrors)
{
    const QDateTime now = at(2024, 2, 14);
    const FormatSettings us = FormatSettings::us();
    // An ISO date has no "/": it reads as keyword 2024 with the offset "-01-05".
    EXPECT_THROW(ParseDateMacro(QStringLiteral("2024-01-05"), now, us), EConvertError);
    EXPECT_THROW(ParseDateMacro(QStringLiteral("TODAY+x"), now, us), EConvertError);
    // The offset is read from the sign on: no blank may follow the sign.
    EXPECT_THROW(ParseDateMacro(QStringLiteral("TODAY+ 1"), now, us), EConvertError);
    EXPECT_THROW(ParseDateMacro(QStringLiteral("today - 7"), now, us), EConvertError);
    EXPECT_THROW(ParseDateMacro(QStringLiteral("13/45/2024"), now, us), EConvertError);
    try {
        ParseDateMacro(QStringLiteral("TODAY+x"), now, us);
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'+x' is not a valid integer value"));
    }
}

TEST(LocaleDateConversion, Dates)
{
    const QDateTime now = at(2026, 6, 1);
    struct Row {
        const char *text;
        FormatSettings fs;
        QDate expected; // invalid: the text is no date
    };
    const Row rows[] = {
        {"3/5/2024", FormatSettings::us(), QDate(2024, 3, 5)},
        {"15/1/2024", fixture::dayMonthYear(), QDate(2024, 1, 15)},
        {" 15 / 1 / 2024 ", fixture::dayMonthYear(), QDate(2024, 1, 15)},
        {"15/1", fixture::dayMonthYear(), QDate(2026, 1, 15)},   // the current year
        {"15/1/24", fixture::dayMonthYear(), QDate(2024, 1, 15)},
        {"15/1/80", fixture::dayMonthYear(), QDate(1980, 1, 15)}, // within 50 years of now
        {"15/1/0024", fixture::dayMonthYear(), QDate(24, 1, 15)}, // four digits typed: as it stands
        {"15.01.2024", fixture::german(), QDate(2024, 1, 15)},
        {"2024-01-15", fixture::yearMonthDay(), QDate(2024, 1, 15)},
        {"15/1/2024/", fixture::dayMonthYear(), QDate(2024, 1, 15)}, // one trailing separator
        {"31/2/2024", fixture::dayMonthYear(), QDate()},
        {"15-1-2024", fixture::dayMonthYear(), QDate()},
        {"15/1/2024 x", fixture::dayMonthYear(), QDate()},
        {"", fixture::dayMonthYear(), QDate()},
        {"15", fixture::dayMonthYear(), QDate()},
    };
    for (const Row &r : rows) {
        const auto date = TryLocaleStrToDate(QString::fromUtf8(r.text), r.fs, now);
        if (r.expected.isValid()) {
            ASSERT_TRUE(date.has_value()) << r.text;
            EXPECT_EQ(*date, r.expected) << r.text;
        } else {
            EXPECT_FALSE(date.has_value()) << r.text;
        }
    }
}

TEST(LocaleDateConversion, DatesWithTimes)
{
    const QDateTime now = at(2026, 6, 1);
    const FormatSettings us = FormatSettings::us();
    struct Row {
        const char *text;
        QDateTime expected;
    };
    const Row rows[] = {
        {"3/5/2024 2:07:09 PM", at(2024, 3, 5, 14, 7, 9)},
        {"3/5/2024 2:07:09 pm", at(2024, 3, 5, 14, 7, 9)},
        {"3/5/2024 14:07", at(2024, 3, 5, 14, 7)},
        {"3/5/2024 12:30 AM", at(2024, 3, 5, 0, 30)},
        {"3/5/2024 PM 1:00", at(2024, 3, 5, 13, 0)},
        {"3/5/2024", at(2024, 3, 5)},
        {"10:15", at(1899, 12, 30, 10, 15)},       // a time alone
        {"3/5/2024 13:00 PM", QDateTime()},
        {"3/5/2024 25:00", QDateTime()},
    };
    for (const Row &r : rows) {
        const auto moment = TryLocaleStrToDateTime(QString::fromUtf8(r.text), us, now);
        if (r.expected.isValid()) {
            ASSERT_TRUE(moment.has_value()) << r.text;
            EXPECT_EQ(*moment, r.expected) << r.text;
        } else {
            EXPECT_FALSE(moment.has_value()) << r.text;
        }
    }
    EXPECT_THROW(LocaleStrToDateTime(QStringLiteral("soon"), us, now), EConvertError);
}
