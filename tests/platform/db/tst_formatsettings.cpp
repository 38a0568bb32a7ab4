// Date and time formatting with the original platform's pattern letters.
#include <core/formatsettings.h>

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Formats fixed moments with letter patterns and compares the result with literal text. One test
// runs a table of patterns against the us() values and then swaps the separators. The others take
// settings from the machine or from a named locale and feed those settings' own patterns back into
// formatDateTime. Each test builds its own settings, so their order does not matter.
TEST(FormatSettings, Patterns)
{
    kv::FormatSettings fs = kv::FormatSettings::us();
    // Month, day, minute and second are single digits and the hour is past noon, so padded and
    // plain letters differ and h turns 14 into 2 once an AM/PM marker follows.
    const QDateTime pm(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    const QDateTime midnight(QDate(2024, 12, 25), QTime(0, 5, 0));
    const struct {
        const char *pattern;
        QDateTime moment;
        const char *expected;
    } cases[] = {
        {"m/d/yyyy", pm, "3/5/2024"},
        {"mm/dd/yy", pm, "03/05/24"},
        {"yyyy-mm-dd hh:nn:ss", pm, "2024-03-05 14:07:09"},
        {"h:nn:ss AMPM", pm, "2:07:09 PM"},
        {"h:nn:ss AMPM", midnight, "12:05:00 AM"},
        {"hh:mm", pm, "14:07"},               // m after h is minutes
        {"h:mm am/pm", pm, "2:07 pm"},
        {"h:mm A/P", midnight, "12:05 A"},
        {"ddd d mmm yyyy", pm, "Tue 5 Mar 2024"},
        {"dddd, mmmm d", midnight, "Wednesday, December 25"},
        {"hh:nn:ss.zzz", pm, "14:07:09.045"},
        {"\"day\" d 'of' m", pm, "day 5 of 3"},
        {"ddddd", pm, "3/5/2024"},
        {"tt", pm, "2:07:09 PM"},
        {"c", pm, "3/5/2024 2:07:09 PM"},
        {"c", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "3/5/2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fs.formatDateTime(QString::fromLatin1(c.pattern), c.moment), QString::fromLatin1(c.expected)) << c.pattern;
    // "/" and ":" in a pattern stand for these fields, so the same moment now gives 03-05-2024
    // 14.07. The change comes after the table because its rows expect the us() separators.
    fs.dateSeparator = QLatin1Char('-');
    fs.timeSeparator = QLatin1Char('.');
    EXPECT_EQ(fs.formatDateTime(QStringLiteral("mm/dd/yyyy hh:nn"), pm), QStringLiteral("03-05-2024 14.07"));
}

TEST(FormatSettings, SystemValuesAreUsable)
{
    const kv::FormatSettings fs = kv::FormatSettings::system();
    EXPECT_FALSE(fs.shortDateFormat.isEmpty());
    EXPECT_FALSE(fs.longTimeFormat.isEmpty());
    EXPECT_FALSE(fs.dateSeparator.isNull());
    EXPECT_FALSE(fs.timeSeparator.isNull());
    // The year shows up in a formatted short date whatever the locale.
    EXPECT_TRUE(fs.formatDateTime(fs.shortDateFormat, QDateTime(QDate(2031, 1, 2), QTime(3, 4))).contains(QLatin1String("31")));
}

TEST(FormatSettings, LocaleValues)
{
    const QDateTime pm(QDate(2024, 3, 5), QTime(14, 7, 9));
    const kv::FormatSettings us = kv::FormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(us.dateSeparator, QLatin1Char('/'));
    // The en_US locale writes a two-digit year, while us() gives 3/5/2024, so the two are not
    // interchangeable.
    EXPECT_EQ(us.formatDateTime(us.shortDateFormat, pm), QStringLiteral("3/5/24"));
    EXPECT_EQ(us.formatDateTime(us.longTimeFormat, pm), QStringLiteral("2:07:09 PM"));
    const kv::FormatSettings de = kv::FormatSettings::fromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.dateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.formatDateTime(de.shortDateFormat, pm), QStringLiteral("05.03.24"));
    EXPECT_EQ(de.formatDateTime(de.longTimeFormat, pm), QStringLiteral("14:07:09"));
}

} // namespace
