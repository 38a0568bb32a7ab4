/*
 * Converts between Windows-1252 bytes and QString in both directions, checking a full round trip,
 * a few known characters and the '?' written for each character that the encoding lacks.
 */
#include <ini/windows1252.h>

#include <gtest/gtest.h>

// Every byte survives decode and encode, including the five unassigned ones.
TEST(Windows1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(kv::text::toWindows1252(kv::text::fromWindows1252(all)), all);
}

TEST(Windows1252, KnownCharacters)
{
    EXPECT_EQ(kv::text::fromWindows1252("\x80\x93\xE9"), QString::fromUtf8("€“é"));
    EXPECT_EQ(kv::text::toWindows1252(QString::fromUtf8("€ Ž é")), QByteArray("\x80 \x8E \xE9"));
    EXPECT_EQ(kv::text::toWindows1252(QString::fromUtf8("日本")), QByteArray("??"));
}
