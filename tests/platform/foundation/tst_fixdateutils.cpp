// The tolerant date readers: "-" or "/" as separators, month names.
#include "foundationfixture.h"

#include <foundation/dateconvert.h>
#include <foundation/fixdateutils.h>

#include <gtest/gtest.h>

using namespace kv;
using fixture::at;

TEST(FixStrToDate, MonthNamesAndSeparators)
{
    const QDateTime now = at(2026, 6, 1);
    struct Row {
        const char *text;
        FormatSettings fs;
        QDate expected;
    };
    const Row rows[] = {
        {"15-Jan-2024", fixture::dayMonthYear(), QDate(2024, 1, 15)},
        {"15-JANUARY-2024", fixture::dayMonthYear(), QDate(2024, 1, 15)},
        {"15-Foo-2024", fixture::dayMonthYear(), QDate(2024, 1, 15)},   // an unknown name is January
        {"15/mar/2024", fixture::dayMonthYear(), QDate(2024, 3, 15)},
        {"15-1-2024", fixture::dayMonthYear(), QDate(2024, 1, 15)},
        {"15-Mar-2024", fixture::german(), QDate(2024, 3, 15)},
        {"15/03/2024", fixture::german(), QDate(2024, 3, 15)},
        {"Mar-5-2024", FormatSettings::us(), QDate(2024, 3, 5)},       // the locale's order decides
        {"5-December-2024", fixture::dayMonthYear(), QDate(2024, 12, 5)},
        {"2024/03/05", fixture::yearMonthDay(), QDate(2024, 3, 5)},
        {"2024-Mar-05", fixture::yearMonthDay(), QDate(2024, 3, 5)},
    };
    for (const Row &r : rows)
        EXPECT_EQ(FixStrToDate(QString::fromUtf8(r.text), r.fs, now), r.expected) << r.text;
}

TEST(FixStrToDate, RewrittenText)
{
    const FormatSettings dmy = fixture::dayMonthYear();
    EXPECT_EQ(FixDateText(QStringLiteral("15-Jan-2024"), dmy), QStringLiteral("15/1/2024"));
    EXPECT_EQ(FixDateText(QStringLiteral("15-Foo-2024"), dmy), QStringLiteral("15/1/2024"));
    // Only the first word is replaced; the text behind it stays.
    EXPECT_EQ(FixDateText(QStringLiteral("1 Feb/Mar"), dmy), QStringLiteral("1 2/Mar"));
    // A word without a separator behind it ends the text with its number.
    EXPECT_EQ(FixDateText(QStringLiteral("15/Sep"), dmy), QStringLiteral("15/9"));
    EXPECT_EQ(FixDateText(QStringLiteral("12/31/2024"), FormatSettings::us()), QStringLiteral("12/31/2024"));
}

TEST(FixStrToDate, FailuresAndDefaults)
{
    const QDateTime now = at(2026, 6, 1);
    const FormatSettings dmy = fixture::dayMonthYear();
    EXPECT_THROW(FixStrToDate(QStringLiteral("no date"), dmy, now), EConvertError);
    EXPECT_THROW(FixStrToDate(QStringLiteral("32-Jan-2024"), dmy, now), EConvertError);
    EXPECT_EQ(FixStrToDateDef(QStringLiteral("no date"), QDate(2000, 1, 1), dmy, now), QDate(2000, 1, 1));
    EXPECT_EQ(FixStrToDateDef(QString(), QDate(2000, 1, 1), dmy, now), QDate(2000, 1, 1));
    EXPECT_EQ(FixStrToDateTimeDef(QStringLiteral("x/y"), at(2001, 2, 3), dmy, now), at(2001, 2, 3));
    // A lone word becomes "1", which the locale conversion reads as the time
    // 1:00 on day zero, as it always has.
    EXPECT_EQ(FixStrToDateTimeDef(QStringLiteral("x"), at(2001, 2, 3), dmy, now), at(1899, 12, 30, 1));
}

TEST(FixStrToDateTime, DateAndTime)
{
    const QDateTime now = at(2026, 6, 1);
    EXPECT_EQ(FixStrToDateTime(QStringLiteral("15-Jan-2024 10:30"), fixture::dayMonthYear(), now),
              at(2024, 1, 15, 10, 30));
    EXPECT_EQ(FixStrToDateTime(QStringLiteral("Mar-5-2024 2:07:09 PM"), FormatSettings::us(), now),
              at(2024, 3, 5, 14, 7, 9));
    EXPECT_THROW(FixStrToDateTime(QStringLiteral("15-Jan-2024 99:99"), fixture::dayMonthYear(), now), EConvertError);
}

TEST(FixStrToDate, GarbageNeverCrashes)
{
    // Random texts made of the characters the readers look at: every call
    // either converts or reports, and the Def variants never fail.
    const QString alphabet = QStringLiteral("0123456789/-:. APMapmJanFebDecember\t'x");
    const QDateTime now = at(2026, 6, 1);
    const FormatSettings settings[] = {FormatSettings::us(), fixture::dayMonthYear(), fixture::german(),
                                       fixture::yearMonthDay()};
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 5000; ++round) {
        QString text;
        for (int i = 0, n = int(next() % 24); i < n; ++i)
            text += alphabet.at(int(next() % alphabet.size()));
        const FormatSettings &fs = settings[round % 4];
        const QDate d = FixStrToDateDef(text, QDate(1, 1, 1), fs, now);
        EXPECT_TRUE(d.isValid()) << text.toStdString();
        const QDateTime dt = FixStrToDateTimeDef(text, at(1, 1, 1), fs, now);
        EXPECT_TRUE(dt.isValid()) << text.toStdString();
        try {
            FixStrToDateTime(text, fs, now);
        } catch (const EConvertError &) {
        }
    }
}
