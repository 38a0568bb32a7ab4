// Merge keywords of templates over a real inquiry record on both engines:
// the whole keyword table, unknown words, an unclosed bracket, the general
// message's keyword table and the long-notes question.
#include "composefixture.h"

#include <compose/mergefields.h>

#include <framework/orvdmframework.h>
#include <tables/kelvarodminterfaces.h>

#include <gtest/gtest.h>

using namespace kv::mail;

namespace {

// Checks how template keywords turn into text. A MergeContext carries the inquiry, the window's
// values, connection, prompter and clock. GetMergeValue looks up one word in it, and MergeTemplate
// replaces the bracketed words of a whole text. MergeDates serves general messages from a list of
// words and needs no context. The results hinge on the difference between no value, which leaves a
// word in its brackets, and an empty value, which removes it.
class MergeFields : public kvtest::compose::ComposeTest {};

// A fixed clock keeps the expected texts stable. Month and day differ, so 03/10 shows their order,
// and 14:05 is in the afternoon, so 02:05 PM shows the twelve-hour form.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 5));

} // namespace

// One row per keyword of the table. The window's values differ from the
// record's, so each row shows where its value comes from.
TEST_P(MergeFields, EveryKeywordOfTheTableHasItsValue)
{
    auto q = makeInquiry();
    q->CONADDR2().SetAsString(QStringLiteral("Unit 4"));
    q->CONSTATE().SetAsString(QStringLiteral("West Yorkshire"));
    q->CONZIP().SetAsString(QStringLiteral("LS1 4AB"));
    q->LOPER().SetAsString(QStringLiteral("TBAKER"));
    q->SDATE().SetAsDateTime(kv::data::toTDateTime(QDateTime(QDate(2026, 2, 1), QTime(9, 30))));
    q->LDATE().SetAsDateTime(kv::data::toTDateTime(QDateTime(QDate(2026, 3, 9), QTime(16, 45))));
    q->CREATION_DATE().SetAsDateTime(kv::data::toTDateTime(QDateTime(QDate(2026, 1, 15), QTime(8, 0))));
    q->CONUSRFLD1().SetAsString(QStringLiteral("first"));
    q->CONUSRFLD2().SetAsString(QStringLiteral("second"));
    q->CONUSRFLD4().SetAsString(QStringLiteral("fourth"));
    q->CONUSRFLD5().SetAsString(QStringLiteral("fifth"));
    q->CONUSRFLD6().SetAsString(QStringLiteral("sixth"));
    q->CONUSRFLD7().SetAsString(QStringLiteral("seventh"));
    q->CONPHONE().SetAsString(QStringLiteral("record phone"));
    MergeContext c;
    c.inquiry = q;
    c.window.company = QStringLiteral("Baker & Sons (window)");
    c.window.name = QStringLiteral("Carla B.");
    c.window.phone = QStringLiteral("555-0199");
    c.window.extension = QStringLiteral("42");
    c.window.email = QStringLiteral("carla@window.test");
    c.window.category = QStringLiteral("Hardware");
    c.window.product = QStringLiteral("Laser 9");
    // The angle brackets, like the & in the company, check that values are escaped before they
    // enter the HTML. Unescaped, <again> would be read as a tag and vanish.
    c.window.description = QStringLiteral("Printer jams <again>");
    c.window.status = QStringLiteral("Open");
    c.window.priority = QStringLiteral("High");
    c.window.dueDate = QStringLiteral("03/12/2026");
    // Notes come as one entry per line, and each line gets a <br> after it, the last one included.
    c.window.originalNotes = {QStringLiteral("line one"), QStringLiteral("line two")};
    c.window.resolutionNotes = {QStringLiteral("fixed")};
    c.connection = db.get();
    c.prompter = &prompter;
    c.now = kNow;
    // This format is used for CREATEDON. DATE and datetime keep their own fixed forms, as the
    // expected values show.
    c.dateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm");
    struct Case {
        const char *keyword;
        QString value;
    } cases[] = {
        {"DATE", QStringLiteral("03/10/2026")},
        {"datetime", QStringLiteral("03/10/2026   02:05 PM")},
        {"COMPANY", QStringLiteral("Baker &amp; Sons (window)")},
        {"Compnay", QStringLiteral("Baker &amp; Sons (window)")},
        {"NAME", QStringLiteral("Carla B.")},
        {"PHONE", QStringLiteral("555-0199")},
        {"FAX", QStringLiteral("555-0101")},
        {"EXT", QStringLiteral("42")},
        {"EMAIL", QStringLiteral("carla@window.test")},
        {"CATEGORY", QStringLiteral("Hardware")},
        {"PRODUCT", QStringLiteral("Laser 9")},
        {"DESCRIPTION", QStringLiteral("Printer jams &lt;again&gt;")},
        {"STATUS", QStringLiteral("Open")},
        {"PRIORITY", QStringLiteral("High")},
        {"DUEDATE", QStringLiteral("03/12/2026")},
        {"ADDRESS1", QStringLiteral("1 Mill Lane")},
        {"ADDRESS2", QStringLiteral("Unit 4")},
        {"CITY", QStringLiteral("Leeds")},
        {"STATE", QStringLiteral("West Yorkshire")},
        {"ZIP", QStringLiteral("LS1 4AB")},
        {"BILLABLE", QStringLiteral("Yes")},
        {"INQUIRYNUMBER", q->INQNO().AsString()},
        {"LASTMODIFIEDBY", QStringLiteral("TBAKER")},
        {"STARTDATE", q->SDATE().AsString().toHtmlEscaped()},
        {"LASTMODIFIEDON", q->LDATE().AsString().toHtmlEscaped()},
        {"CREATEDON", QStringLiteral("2026-01-15 08:00")},
        {"USER1", QStringLiteral("first")},
        {"USER2", QStringLiteral("second")},
        {"USER3", QStringLiteral("third")},
        {"USER4", QStringLiteral("fourth")},
        {"USER5", QStringLiteral("fifth")},
        {"USER6", QStringLiteral("sixth")},
        {"USER7", QStringLiteral("seventh")},
        {"OWNER", QStringLiteral("Ada Admin")},
        {"STARTEDBY", QStringLiteral("Ada Admin")},
        {"ORIGINALPROBLEMNOTES", QStringLiteral("line one<br>line two<br>")},
        {"RESOLUTIONNOTES", QStringLiteral("fixed<br>")},
        // Not a keyword but a column of the inquiry.
        {"CONCOUNTRY", QStringLiteral("England")},
    };
    // The expected texts of STARTDATE and LASTMODIFIEDON are taken from the record itself. If
    // these were empty, the two rows would pass by comparing nothing with nothing.
    EXPECT_FALSE(q->SDATE().AsString().isEmpty());
    EXPECT_FALSE(q->LDATE().AsString().isEmpty());
    for (const Case &k : cases) {
        const auto value = GetMergeValue(QString::fromUtf8(k.keyword), c);
        // Has to stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(value.has_value()) << k.keyword;
        EXPECT_EQ(*value, k.value) << k.keyword;
    }
    EXPECT_FALSE(GetMergeValue(QStringLiteral("NOSUCHWORD"), c).has_value());

    // Not billable; created at zero: now in the date-time format.
    q->BILLABLE().SetAsBoolean(false);
    // Zero stands for a date that was not set, so the clock's 2026-03-10 14:05 is used in its
    // place.
    q->CREATION_DATE().SetAsDateTime(0);
    EXPECT_EQ(GetMergeValue(QStringLiteral("BILLABLE"), c).value_or(QString()), QStringLiteral("No"));
    EXPECT_EQ(GetMergeValue(QStringLiteral("CREATEDON"), c).value_or(QString()), QStringLiteral("2026-03-10 14:05"));

    // Without an inquiry every keyword but the dates disappears.
    c.inquiry.reset();
    // The fallback "?" tells the two outcomes apart: a missing value would give "?", while the
    // empty string shows that the word is known to be blank. With an inquiry the same word had no
    // value at all.
    EXPECT_EQ(GetMergeValue(QStringLiteral("NOSUCHWORD"), c).value_or(QStringLiteral("?")), QString());
    EXPECT_EQ(GetMergeValue(QStringLiteral("COMPANY"), c).value_or(QStringLiteral("?")), QString());
    EXPECT_EQ(GetMergeValue(QStringLiteral("DATE"), c).value_or(QString()), QStringLiteral("03/10/2026"));
}

// The window values from the record (no inquiry window): the record's
// columns and the priority's caption.
TEST_P(MergeFields, WithoutAWindowTheRecordGivesTheWindowsValues)
{
    auto q = makeInquiry();
    q->CONPHONE().SetAsString(QStringLiteral("555-0123"));
    MergeContext c;
    c.inquiry = q;
    // The function turns the priority's number into its caption. This one ignores the number, and
    // the call in the next test leaves it out.
    c.window = windowValuesFromRecord(*q, [](int) { return QStringLiteral("High"); });
    c.connection = db.get();
    c.now = kNow;
    EXPECT_EQ(GetMergeValue(QStringLiteral("COMPANY"), c).value_or(QString()), QStringLiteral("Baker &amp; Sons"));
    EXPECT_EQ(GetMergeValue(QStringLiteral("NAME"), c).value_or(QString()), QStringLiteral("Carla Baker"));
    EXPECT_EQ(GetMergeValue(QStringLiteral("PHONE"), c).value_or(QString()), QStringLiteral("555-0123"));
    EXPECT_EQ(GetMergeValue(QStringLiteral("DESCRIPTION"), c).value_or(QString()), QStringLiteral("Printer jams"));
    // The record's notes are one text, so they must have been split into lines to come out with a
    // <br> after each.
    EXPECT_EQ(GetMergeValue(QStringLiteral("ORIGINALPROBLEMNOTES"), c).value_or(QString()), QStringLiteral("line one<br>line two<br>"));
}

TEST_P(MergeFields, UnknownWordsKeepTheirBracketsAndAnUnclosedBracketStays)
{
    auto q = makeInquiry();
    MergeContext c;
    c.inquiry = q;
    c.window = windowValuesFromRecord(*q);
    c.connection = db.get();
    c.now = kNow;
    // One text covers three outcomes: a known word is replaced, an unknown one keeps its brackets,
    // and [DATE without its closing bracket stays although DATE is a keyword.
    EXPECT_EQ(MergeTemplate(QStringLiteral("<p>[INQUIRYNUMBER] [NOTAWORD] [DATE</p>"), c),
              QStringLiteral("<p>%1 [NOTAWORD] [DATE</p>").arg(q->INQNO().AsString()));
    c.inquiry.reset();
    // Without an inquiry the same unknown word becomes empty, brackets included, so only the space
    // before it is left.
    EXPECT_EQ(MergeTemplate(QStringLiteral("Hello [NOTAWORD]!"), c), QStringLiteral("Hello !"));
}

TEST_P(MergeFields, TheKeywordTableOfAGeneralMessageIgnoresCase)
{
    // The list decides which words are touched, in whatever case they are written. Owner is listed
    // but is no date, so it is replaced by nothing and the text ends in a space.
    EXPECT_EQ(MergeDates(QStringLiteral("on [date] at [DATETIME] by [Owner]"),
                         {QStringLiteral("Date"), QStringLiteral("DateTime"), QStringLiteral("Owner")}, kNow),
              QStringLiteral("on 03/10/2026 at 03/10/2026   02:05 PM by "));
    // With an empty list even [date] is left as it stands.
    EXPECT_EQ(MergeDates(QStringLiteral("[date]"), {}, kNow), QStringLiteral("[date]"));
}

TEST_P(MergeFields, LongNotesAskWhetherToKeepTwentyFourLines)
{
    auto q = makeInquiry();
    MergeContext c;
    c.inquiry = q;
    c.connection = db.get();
    c.prompter = &prompter;
    // 25 lines is the smallest number above the limit of 24, so the question is asked and exactly
    // one line is at stake.
    for (int i = 1; i <= 25; ++i)
        c.window.resolutionNotes << QStringLiteral("n%1").arg(i);
    // Yes cuts the notes to 24 lines and No keeps all 25. Each line ends in one <br>, so counting
    // them counts the lines.
    prompter.answer(kv::prompt::Answer::Yes);
    EXPECT_EQ(GetMergeValue(QStringLiteral("RESOLUTIONNOTES"), c)->count(QStringLiteral("<br>")), 24);
    EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("There are more than 24 lines of resolution notes")));
    prompter.answer(kv::prompt::Answer::No);
    EXPECT_EQ(GetMergeValue(QStringLiteral("RESOLUTIONNOTES"), c)->count(QStringLiteral("<br>")), 25);
}

// Supplies the parameters that the TEST_P bodies above need before they can run.
KV_DB_INSTANTIATE(MergeFields);
