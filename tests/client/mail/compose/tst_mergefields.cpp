// Merge keywords of templates over a real inquiry record on both engines:
// the whole keyword table, unknown words, an unclosed bracket, the general
// message's keyword table and the long-notes question.
#include "composefixture.h"

#include <compose/mergefields.h>

#include <tables/kelvarodminterfaces.h>

#include <gtest/gtest.h>

using namespace kv::mail;

namespace {

class MergeFields : public kvtest::compose::ComposeTest {};

const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 5));

} // namespace

TEST_P(MergeFields, EveryKeywordOfTheTableHasItsValue)
{
    auto q = makeInquiry();
    MergeContext c;
    c.inquiry = q;
    c.window = windowValuesFromRecord(*q, [](int) { return QStringLiteral("High"); });
    c.window.status = QStringLiteral("Open");
    c.window.category = QStringLiteral("Hardware");
    c.connection = db.get();
    c.prompter = &prompter;
    c.now = kNow;
    struct Case {
        const char *keyword;
        QString value;
    } cases[] = {
        {"DATE", QStringLiteral("03/10/2026")},
        {"datetime", QStringLiteral("03/10/2026   02:05 PM")},
        {"COMPANY", QStringLiteral("Baker &amp; Sons")},
        {"Compnay", QStringLiteral("Baker &amp; Sons")},
        {"NAME", QStringLiteral("Carla Baker")},
        {"EMAIL", QStringLiteral("carla@example.test")},
        {"FAX", QStringLiteral("555-0101")},
        {"CATEGORY", QStringLiteral("Hardware")},
        {"STATUS", QStringLiteral("Open")},
        {"DESCRIPTION", QStringLiteral("Printer jams")},
        {"ADDRESS1", QStringLiteral("1 Mill Lane")},
        {"CITY", QStringLiteral("Leeds")},
        {"BILLABLE", QStringLiteral("Yes")},
        {"INQUIRYNUMBER", q->INQNO().AsString()},
        {"USER3", QStringLiteral("third")},
        {"OWNER", QStringLiteral("Ada Admin")},
        {"STARTEDBY", QStringLiteral("Ada Admin")},
        {"ORIGINALPROBLEMNOTES", QStringLiteral("line one<br>line two<br>")},
        {"RESOLUTIONNOTES", QStringLiteral("fixed<br>")},
        {"CONCOUNTRY", QStringLiteral("England")},
    };
    for (const Case &k : cases) {
        const auto value = GetMergeValue(QString::fromUtf8(k.keyword), c);
        ASSERT_TRUE(value.has_value()) << k.keyword;
        EXPECT_EQ(*value, k.value) << k.keyword;
    }
    EXPECT_FALSE(GetMergeValue(QStringLiteral("NOSUCHWORD"), c).has_value());
    // Without an inquiry every keyword but the dates disappears.
    c.inquiry.reset();
    EXPECT_EQ(GetMergeValue(QStringLiteral("NOSUCHWORD"), c).value_or(QStringLiteral("?")), QString());
}

TEST_P(MergeFields, UnknownWordsKeepTheirBracketsAndAnUnclosedBracketStays)
{
    auto q = makeInquiry();
    MergeContext c;
    c.inquiry = q;
    c.window = windowValuesFromRecord(*q);
    c.connection = db.get();
    c.now = kNow;
    EXPECT_EQ(MergeTemplate(QStringLiteral("<p>[INQUIRYNUMBER] [NOTAWORD] [DATE</p>"), c),
              QStringLiteral("<p>%1 [NOTAWORD] [DATE</p>").arg(q->INQNO().AsString()));
    c.inquiry.reset();
    EXPECT_EQ(MergeTemplate(QStringLiteral("Hello [NOTAWORD]!"), c), QStringLiteral("Hello !"));
}

TEST_P(MergeFields, TheKeywordTableOfAGeneralMessageIgnoresCase)
{
    EXPECT_EQ(MergeDates(QStringLiteral("on [date] at [DATETIME] by [Owner]"),
                         {QStringLiteral("Date"), QStringLiteral("DateTime"), QStringLiteral("Owner")}, kNow),
              QStringLiteral("on 03/10/2026 at 03/10/2026   02:05 PM by "));
    EXPECT_EQ(MergeDates(QStringLiteral("[date]"), {}, kNow), QStringLiteral("[date]"));
}

TEST_P(MergeFields, LongNotesAskWhetherToKeepTwentyFourLines)
{
    auto q = makeInquiry();
    MergeContext c;
    c.inquiry = q;
    c.connection = db.get();
    c.prompter = &prompter;
    for (int i = 1; i <= 25; ++i)
        c.window.resolutionNotes << QStringLiteral("n%1").arg(i);
    prompter.answer(kv::prompt::Answer::Yes);
    EXPECT_EQ(GetMergeValue(QStringLiteral("RESOLUTIONNOTES"), c)->count(QStringLiteral("<br>")), 24);
    EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("There are more than 24 lines of resolution notes")));
    prompter.answer(kv::prompt::Answer::No);
    EXPECT_EQ(GetMergeValue(QStringLiteral("RESOLUTIONNOTES"), c)->count(QStringLiteral("<br>")), 25);
}

KV_DB_INSTANTIATE(MergeFields);
