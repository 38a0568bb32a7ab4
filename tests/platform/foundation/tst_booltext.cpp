// The text-to-Boolean conversion of settings.
#include "foundationfixture.h"

#include <foundation/booltext.h>

#include <gtest/gtest.h>

using namespace kv;

TEST(BoolText, Conversion)
{
    struct Row {
        const char *text;
        int expected; // 1 true, 0 false, -1 does not convert
    };
    // Whole numbers convert by being zero or not, so "42" is true, and the words match in upper or
    // lower case. "1.5" is no whole number and gives no value at all, which differs from false.
    const Row rows[] = {
        {"-1", 1}, {"0", 0}, {"1", 1}, {"42", 1}, {"True", 1}, {"TRUE", 1}, {"false", 0}, {"False", 0},
        {"", -1},  {"maybe", -1}, {"1.5", -1},
    };
    for (const Row &r : rows) {
        const auto value = TryStrToBool(QString::fromUtf8(r.text));
        if (r.expected < 0)
            EXPECT_FALSE(value.has_value()) << r.text;
        else
            EXPECT_EQ(value, std::optional<bool>(r.expected == 1)) << r.text;
    }
    // The default decides only because "maybe" does not convert.
    EXPECT_TRUE(StrToBoolDef(QStringLiteral("maybe"), true));
    EXPECT_FALSE(StrToBoolDef(QStringLiteral("maybe"), false));
    EXPECT_EQ(BoolToSettingText(true), QStringLiteral("-1"));
    EXPECT_EQ(BoolToSettingText(false), QStringLiteral("0"));
    // True is stored as "-1" and must read back as true.
    EXPECT_EQ(TryStrToBool(BoolToSettingText(true)), std::optional<bool>(true));
}

TEST(BoolText, AddedTrueWords)
{
    // "Y" is not a true word until the client adds it; "N" never is.
    EXPECT_FALSE(TryStrToBool(QStringLiteral("Y")).has_value());
    // Added words stay in force for later calls, so the check that "Y" does not convert has to
    // come first.
    AddBoolTrueWord(QStringLiteral("Y"));
    AddBoolTrueWord(QStringLiteral("y"));
    EXPECT_EQ(TryStrToBool(QStringLiteral("y")), std::optional<bool>(true));
    EXPECT_FALSE(TryStrToBool(QStringLiteral("N")).has_value());
}
