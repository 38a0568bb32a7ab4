// The client helper routines: the legacy scrambler, escalation periods, note
// stamps and elapsed times.
#include "foundationfixture.h"

#include <foundation/ansitext.h>
#include <foundation/legacyscrambler.h>
#include <foundation/relativetime.h>
#include <foundation/notestamp.h>

#include <core/exception.h>

#include <gtest/gtest.h>

#include <random>

using namespace kv;
using fixture::at;

TEST(RotateByte, Table)
{
    struct Row {
        int b;
        int n;
        int expected;
    };
    const Row rows[] = {
        {0x81, 1, 0xC0}, {0x81, -1, 0x03}, {0x81, 8, 0x81},  {0x81, 0, 0x81},
        {0x81, -9, 0x03}, {0x81, 9, 0xC0}, {0x01, 7, 0x02},  {0x80, -7, 0x40},
        {0xFF, 3, 0xFF},  {0x12, 4, 0x21}, {0x12, -12, 0x21}, {0x00, 5, 0x00},
    };
    for (const Row &r : rows)
        EXPECT_EQ(RotateByte(std::uint8_t(r.b), r.n), r.expected) << r.b << " by " << r.n;
}

TEST(ScrambleText, KnownValues)
{
    // Worked by hand: key "A" (65), S = 65, n = 130 at every position, 130 mod 8 = 2.
    // 'a' = 0x61 rotated right by 2 = 0x58 ('X'); 'b' = 0x62 rotated left by 2 = 0x89.
    const QByteArray scrambled = ScrambleBytes(QByteArrayLiteral("ab"), QByteArrayLiteral("A"), true);
    EXPECT_EQ(scrambled, QByteArray::fromHex("5889"));
    EXPECT_EQ(ScrambleBytes(scrambled, QByteArrayLiteral("A"), false), QByteArrayLiteral("ab"));
    // Empty key: n = position, so 'a' at 1 turns right by 1 (0xB0), 'b' at 2 left by 2 (0x89).
    EXPECT_EQ(ScrambleBytes(QByteArrayLiteral("ab"), QByteArray(), true), QByteArray::fromHex("B089"));
    // The key counts: another key gives another result. (A change of letter
    // case alone moves each byte by 32, a multiple of 8, and so may not show.)
    EXPECT_NE(ScrambleText(QStringLiteral("secret"), QStringLiteral("JDOE"), true),
              ScrambleText(QStringLiteral("secret"), QStringLiteral("JDOX"), true));
}

TEST(ScrambleText, RoundTrips)
{
    const QStringList keys = {QString(), QStringLiteral("JDOE"), QStringLiteral("A"), QStringLiteral("ÄÖÜ€"),
                              QStringLiteral("A VERY LONG KEY OF MANY CHARACTERS")};
    const QStringList texts = {QString(), QStringLiteral("x"), QStringLiteral("pass1234"),
                               QStringLiteral("Grüße €"), QStringLiteral("quote'\"=;,")};
    for (const QString &key : keys) {
        for (const QString &text : texts) {
            const QString scrambled = ScrambleText(text, key, true);
            EXPECT_EQ(scrambled.size(), text.size());
            EXPECT_EQ(ScrambleText(scrambled, key, false), text) << text.toStdString() << " / " << key.toStdString();
        }
    }
    EXPECT_TRUE(ScrambleText(QString(), QStringLiteral("K"), true).isEmpty());
}

TEST(ScrambleText, EveryByteSurvivesTheTextForm)
{
    // Scrambled values hold any byte; kept as text they must come back unchanged.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray text, key;
        for (int i = 0, n = int(random() % 12); i < n; ++i)
            text.append(char(1 + random() % 255));
        for (int i = 0, n = int(random() % 9); i < n; ++i)
            key.append(char(1 + random() % 255));
        const QByteArray scrambled = ScrambleBytes(text, key, true);
        EXPECT_EQ(toAnsi(fromAnsi(scrambled)), scrambled);
        EXPECT_EQ(ScrambleBytes(scrambled, key, false), text);
        EXPECT_EQ(ScrambleText(ScrambleText(fromAnsi(text), fromAnsi(key), true), fromAnsi(key), false),
                  fromAnsi(text));
    }
}

TEST(AnsiText, CodePage)
{
    EXPECT_EQ(toAnsi(QStringLiteral("€Ä")), QByteArray::fromHex("80C4"));
    EXPECT_EQ(fromAnsi(QByteArray::fromHex("809F81")), QStringLiteral("€Ÿ") + QChar(0x81));
    EXPECT_EQ(toAnsi(QStringLiteral("☃")), QByteArrayLiteral("?"));
}

TEST(ParseRelativeTime, Table)
{
    const QDateTime now = at(2024, 3, 5, 14, 7, 9);
    struct Row {
        const char *text;
        QDateTime expected; // invalid: no date
    };
    const Row rows[] = {
        {"Never", QDateTime()},
        {"never at all", QDateTime()},
        {"4", QDateTime()},                           // no blank
        {"2 Days", now.addDays(2)},
        {"4 Hours", now.addSecs(4 * 3600)},
        {"5 Months", now.addSecs(5 * 60)},            // M means minutes
        {"30 minutes", now.addSecs(30 * 60)},
        {"1 Weeks", now.addDays(7)},
        {"3 Years", QDateTime()},
        {"2  Days", QDateTime()},                     // two blanks: the unit is empty
        {"0 Days", now},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ParseRelativeTime(QString::fromUtf8(r.text), now), r.expected) << r.text;
    EXPECT_THROW(ParseRelativeTime(QStringLiteral("Soon Days"), now), Exception);
    EXPECT_THROW(ParseRelativeTime(QStringLiteral("-1 Days"), now), Exception);
}

TEST(NoteStamp, EnglishLocale)
{
    // The pattern's quoted part ends in a blank and a blank follows it, so two
    // blanks stand between the user part and the date.
    const FormatSettings us = FormatSettings::us();
    EXPECT_EQ(GetNoteStamp(QStringLiteral("JDOE"), at(2024, 3, 5, 14, 7), us),
              QStringLiteral("*** JDOE ***  Mar 5, 2024 at 02:07 PM\r\n"));
    EXPECT_EQ(GetNoteStamp(QStringLiteral("AMY"), at(2024, 12, 25, 9, 5), us),
              QStringLiteral("*** AMY ***  Dec 25, 2024 at 09:05 AM\r\n"));
    EXPECT_EQ(GetIFormNoteStamp(at(2024, 3, 5, 0, 30), us), QStringLiteral("*** [IFORM] ***  Mar 5, 2024 at 12:30 AM\r\n"));
}

TEST(FormatElapsedTime, Table)
{
    struct Row {
        double days;
        const char *expected;
    };
    const Row rows[] = {
        {1.5, "01:12:00"},   {0.0104, "00:00:14"}, // whole minutes are cut, not rounded
        {123.25, "123:06:00"}, {0.0, "00:00:00"},  {1.0 / 24, "00:01:00"},
        {2.0 + 23.0 / 24 + 59.0 / 1440, "02:23:59"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(FormatElapsedTime(r.days), QString::fromUtf8(r.expected)) << r.days;
}
