// Configuration errors, the message formatter behind them and the constant arrays.
#include "foundationfixture.h"

#include <foundation/formattext.h>
#include <foundation/exceptionclasses.h>
#include <foundation/kelvaroconsts.h>

#include <gtest/gtest.h>

using namespace kv;

namespace {
// The prefixes are spelled out here so that a change to the wording users see fails the tests. A
// full message is the prefix, a CR LF pair and the detail.
const QString kFatal = QStringLiteral("Quenlix Kelvaro has encountered a configuration issue and will now close.");
const QString kSurvivable = QStringLiteral("Quenlix Kelvaro has encountered a configuration issue.");
} // namespace

TEST(ConfigurationErrors, CreateFmtPutsPrefixBeforeFormattedDetail)
{
    const auto e = EFatalConfigurationError::createFmt(QStringLiteral("Unable to locate the %s settings group"),
                                                       {QStringLiteral("POSTOFFICE")});
    EXPECT_EQ(e.message(), kFatal + QStringLiteral("\r\nUnable to locate the POSTOFFICE settings group"));
    // what() gives the same message as UTF-8 bytes.
    EXPECT_STREQ(e.what(), e.message().toUtf8().constData());
}

TEST(ConfigurationErrors, EmptyDetailKeepsPrefixAndLineBreak)
{
    EXPECT_EQ(EFatalConfigurationError(QString()).message(), kFatal + QStringLiteral("\r\n"));
    EXPECT_EQ(EKelvaroConfiguration(QString()).message(), kSurvivable + QStringLiteral("\r\n"));
}

TEST(ConfigurationErrors, DetailIsNotFormattedByCreate)
{
    // Create takes the detail as it stands: a "%" in it stays.
    EXPECT_EQ(EKelvaroConfiguration(QStringLiteral("100% %s")).message(),
              kSurvivable + QStringLiteral("\r\n100% %s"));
}

// Neither type may derive from the other. The survivable type's handler stands first, so it would
// catch the fatal error if the fatal type were derived from it, and code that carries on after
// survivable errors would then swallow fatal ones.
TEST(ConfigurationErrors, CatchableAsTheirOwnTypeOnly)
{
    bool caughtFatal = false;
    try {
        throw EFatalConfigurationError(QStringLiteral("x"));
    } catch (const EKelvaroConfiguration &) {
        FAIL() << "the survivable type must not catch the fatal one";
    } catch (const EFatalConfigurationError &) {
        caughtFatal = true;
    }
    EXPECT_TRUE(caughtFatal);
}

TEST(FormatText, Placeholders)
{
    struct Row {
        const char *format;
        QVariantList args;
        const char *expected;
    };
    // For %d the precision is a minimum number of digits without the sign: 3 becomes "03", 123
    // stays whole and -4 becomes "-04". A width pads on the left, or on the right with "-". A
    // placeholder without an argument, an unknown letter and a lone "%" at the end stay in the
    // text as they are.
    const Row rows[] = {
        {"%s and %d", {QStringLiteral("a"), 5}, "a and 5"},
        {"%.2d:%.2d", {3, 123}, "03:123"},
        {"%5s|%-5s|", {QStringLiteral("ab"), QStringLiteral("cd")}, "   ab|cd   |"},
        {"100%%", {}, "100%"},
        {"%s %s", {QStringLiteral("only")}, "only %s"},
        {"%x %.3f %u", {255, 1.5, 7}, "FF 1.500 7"},
        {"%.2d", {-4}, "-04"},
        {"%q", {1}, "%q"},
        {"tail %", {1}, "tail %"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(formatText(QString::fromUtf8(row.format), row.args), QString::fromUtf8(row.expected)) << row.format;
}

TEST(FormatText, OversizedWidthsAndPrecisionsAreBoundedAndNamed)
{
    struct Row {
        const char *format;
        QVariant arg;
        qsizetype length; // of the text formatText gives
        const char *problem;
    };
    // Widths and precisions above 255 are cut to 255, so "%.999999999f" gives one digit, the point
    // and 255 decimals, 257 characters. 4294967297 is 2^32 + 1 and would wrap to a
    // harmless-looking 1 in 32 bits. In "%%999999999d" the first two characters are an escaped
    // percent sign, so the rest is plain text: "%999999999d", 11 characters.
    const Row rows[] = {
        {"%.999999999f", 1.5, 1 + 1 + kFormatTextMaxField, "the precision 999999999 is larger than 255"},
        // Reading these digits into an int would overflow.
        {"%.99999999999f", 1.5, 1 + 1 + kFormatTextMaxField, "the precision 99999999999 is larger than 255"},
        {"%999999999d", 7, kFormatTextMaxField, "the width 999999999 is larger than 255"},
        {"%-99999999999999999999s", QStringLiteral("x"), kFormatTextMaxField,
         "the width 99999999999999999999 is larger than 255"},
        {"%.4294967297d", 1, kFormatTextMaxField, "the precision 4294967297 is larger than 255"},
        {"%256d", 1, kFormatTextMaxField, "the width 256 is larger than 255"},
        {"%255d", 1, 255, ""},
        {"%.255f", 0.0, 1 + 1 + 255, ""},
        {"%%999999999d", 1, 11, ""},
    };
    for (const Row &row : rows) {
        const QString format = QString::fromUtf8(row.format);
        EXPECT_EQ(formatText(format, {row.arg}).size(), row.length) << row.format;
        // An empty text means that the format keeps within the limits; otherwise the text quotes
        // the number as written, even when it fits no integer type.
        EXPECT_EQ(formatTextLimitProblem(format), QString::fromUtf8(row.problem)) << row.format;
    }
}

// Columns and captions are matched by index, so both lists must keep the same order: texts at 0 to
// 9, dates at 10 to 14, numbers at 15 to 19 and memos at 20 to 23. Text, date and number columns
// have two-digit numbers, while memo columns and the captions have no leading zero.
TEST(Constants, UserFieldColumnsAndCaptionsInFixedOrder)
{
    const QStringList &columns = UserFieldColumns();
    const QStringList &captions = UserFieldCaptions();
    ASSERT_EQ(columns.size(), 24);
    ASSERT_EQ(captions.size(), 24);
    EXPECT_EQ(columns.first(), QStringLiteral("USERFLD_TEXT01"));
    EXPECT_EQ(columns.at(9), QStringLiteral("USERFLD_TEXT10"));
    EXPECT_EQ(columns.at(10), QStringLiteral("USERFLD_DATE01"));
    EXPECT_EQ(columns.at(15), QStringLiteral("USERFLD_NUM01"));
    EXPECT_EQ(columns.at(20), QStringLiteral("USERFLD_MEMO1"));
    EXPECT_EQ(columns.last(), QStringLiteral("USERFLD_MEMO4"));
    EXPECT_EQ(captions.first(), QStringLiteral("User Text 1"));
    EXPECT_EQ(captions.at(9), QStringLiteral("User Text 10"));
    EXPECT_EQ(captions.at(14), QStringLiteral("User Date 5"));
    EXPECT_EQ(captions.last(), QStringLiteral("User Memo 4"));
}

// The positions count as well as the names: a name inserted before "Ext" would move it away from
// index 13.
TEST(Constants, StandardContactFieldNames)
{
    const QStringList &names = StandardContactFieldNames();
    ASSERT_EQ(names.size(), 21);
    EXPECT_EQ(names.first(), QStringLiteral("Contacts_ID"));
    EXPECT_EQ(names.at(13), QStringLiteral("Ext"));
    EXPECT_EQ(names.last(), QStringLiteral("Notes"));
}
