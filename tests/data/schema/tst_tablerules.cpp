// Rules that belong to single tables: e-mail flag bits, task flags, rate
// visibility and mapped rates, link kinds by token, number counters.

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>
#include <tables/emailflags.h>
#include <tables/linklaunch.h>
#include <tables/rates.h>
#include <tables/recordcodes.h>
#include <tables/taskflags.h>
#include <tables/uniqnums.h>
#include <tables/kelvarodm.h>

#include <dbfixture.h>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tables;

namespace {

// 257 is 256 + 1: bit 0 is the unread mark and the bits from 8 up hold the colour number.
// Evaluated at compile time, so these helpers must stay constexpr.
static_assert(withEmailUnread(257, false) == 256);
// Blue is colour 5, as 5 * 256 + 1 = 1281. The old colour 1 is replaced, not added to; a sum would
// give 6 * 256 + 1 = 1537.
static_assert(withEmailFlagColour(257, FlagColour::Blue) == 1281);
static_assert(withEmailFlagColour(1281, FlagColour::None) == 1);

TEST(EmailFlags, UnreadMarkAndColourShareOneInteger)
{
    struct Case {
        int flag;
        int colour;
        bool unread;
    };
    // The colour is the value divided by 256: 0x701 gives colour 7 and unread, while 256 is colour
    // 1 on a message already read.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {257, 1, true}, {256, 1, false}, {1281, 5, true}, {0x701, 7, true}};
    for (const Case &c : cases) {
        EXPECT_EQ(emailFlagColour(c.flag), c.colour) << c.flag;
        EXPECT_EQ(emailFlagUnread(c.flag), c.unread) << c.flag;
    }
    // Marking read keeps the colour; colouring keeps the unread mark and other bits.
    EXPECT_EQ(withEmailUnread(1281, false), 1280);
    EXPECT_EQ(withEmailUnread(1280, true), 1281);
    // Grey is colour 6, so 0x11 becomes 0x611. Bit 0x10 belongs to neither the mark nor the colour
    // and has to survive.
    EXPECT_EQ(withEmailFlagColour(0x1 | 0x10, FlagColour::Grey), 0x611);
    EXPECT_STREQ(flagColourName(2), "Yellow");
    // A number without a colour gives an empty string, not a null pointer, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(flagColourName(9), "");
}

TEST(TaskFlags, OwnerChangedBit)
{
    // The mark is bit 15 alone. 0x7FFF has all fifteen lower bits set and must still read as
    // unchanged.
    EXPECT_TRUE(taskOwnerChanged(0x8000));
    EXPECT_FALSE(taskOwnerChanged(0x7FFF));
    EXPECT_EQ(withTaskOwnerChanged(3, true), 0x8003);
    EXPECT_EQ(withTaskOwnerChanged(0x8003, false), 3);
}

TEST(Rates, OfferedToUsers)
{
    const RateUser user{false, 7, 2};
    // User 1 and department 9 match no restriction below, so the supervisor's results rest on the
    // supervisor flag alone.
    const RateUser supervisor{true, 1, 9};
    struct Case {
        const char *name;
        RateRestrictions rate;
        bool user;
        bool supervisor;
    };
    // The limits add up: user 7 of department 2 fails {7, 3} on the department. The restricted
    // flag wins even over a full match, and user 0 is a real limit that differs from nullopt.
    const Case cases[] = {
        {"open", {false, std::nullopt, std::nullopt}, true, true},
        {"restricted", {true, std::nullopt, std::nullopt}, false, true},
        {"this user", {false, 7, std::nullopt}, true, true},
        {"another user", {false, 8, std::nullopt}, false, true},
        {"this department", {false, std::nullopt, 2}, true, true},
        {"another department", {false, std::nullopt, 3}, false, true},
        {"user 0 is a value", {false, 0, std::nullopt}, false, true},
        {"user and department", {false, 7, 3}, false, true},
        {"restricted to this user", {true, 7, 2}, false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rateOfferedTo(c.rate, user), c.user) << c.name;
        EXPECT_EQ(rateOfferedTo(c.rate, supervisor), c.supervisor) << c.name;
    }
}

TEST(Rates, MappedFieldRates)
{
    const QString xml = QStringLiteral(
        "<rates><rate code=\"GOLD\" rate=\"120.5\" default=\"0\"/><rate code=\"silver\" rate=\"80\" default=\"-1\"/>"
        "<rate code=\"bronze\" rate=\"x\"/></rates>");
    // Codes match whatever their case, in the argument as in the XML.
    EXPECT_EQ(lookupMappedRate(xml, QStringLiteral("gold")), 120.5);
    EXPECT_EQ(lookupMappedRate(xml, QStringLiteral("SILVER")), 80.0);
    EXPECT_EQ(lookupMappedRate(xml, QStringLiteral("platinum")), 80.0) << "the default child";
    // A code that is found but has no numeric rate gives 0, not the default child's 80.
    EXPECT_EQ(lookupMappedRate(xml, QStringLiteral("bronze")), 0.0);
    // With neither a matching code nor a default child there is no rate at all, which differs from
    // a rate of 0.
    EXPECT_EQ(lookupMappedRate(QStringLiteral("<rates><rate code=\"a\" rate=\"1\"/></rates>"), QStringLiteral("b")),
              std::nullopt);
    EXPECT_EQ(lookupMappedRate(QStringLiteral("not xml <"), QStringLiteral("a")), std::nullopt);
}

TEST(RecordCodes, IssueTypesAndTimelineTexts)
{
    EXPECT_EQ(issueTypeName(0), QStringLiteral("Bug / Defect"));
    EXPECT_EQ(issueTypeName(4), QStringLiteral("Other / Unknown"));
    EXPECT_EQ(issueTypeName(5), QString());
    EXPECT_EQ(issueTypeName(-1), QString());
    // The text keeps its %s, so the caller has to fill it in.
    EXPECT_EQ(timelineEventText(TimelineEvent::Taken), QStringLiteral("[Taken by %s]"));
    EXPECT_EQ(timelineEventText(TimelineEvent::Priority), QStringLiteral("[Priority = %s]"));
}

class TableRulesDb : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be asked for
        // here before db is used.
        if (IsSkipped())
            return;
        schema::installCanonicalNames();
        newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("pw");
        auto r = newdb::createSchema(*db, o);
        // A fatal failure in SetUp keeps the test body from running on a database without its
        // schema.
        ASSERT_TRUE(r) << r.error().toStdString();
    }
};

TEST_P(TableRulesDb, CountersHandOutNumbersInTurn)
{
    auto first = drawNumber(*db, kInquiryNumber);
    ASSERT_TRUE(first) << first.error().toStdString();
    EXPECT_EQ(*first, 10001); // a new help desk's first inquiry is 1-0001
    // valueOr(-1) turns an error into a number no counter here is expected to give, so a failed
    // draw shows up as a mismatch.
    EXPECT_EQ(drawNumber(*db, kInquiryNumber).valueOr(-1), 10002);
    // Counters are independent: this one starts at 1 although the inquiry counter already stands
    // at 10002.
    EXPECT_EQ(drawNumber(*db, kKnownIssueNumber).valueOr(-1), 1);

    // The last argument decides about a missing counter: false gives an error, true makes one that
    // starts at 1 and then counts on.
    auto missing = drawNumber(*db, QStringLiteral("NOSUCH"), QStringLiteral("X"), false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), QStringLiteral("Cannot Locate Unique Number record"));
    EXPECT_EQ(drawNumber(*db, QStringLiteral("NEWONE"), QStringLiteral("X"), true).valueOr(-1), 1);
    EXPECT_EQ(drawNumber(*db, QStringLiteral("NEWONE"), QStringLiteral("X"), true).valueOr(-1), 2);
    // A name with a quote is a value like any other.
    EXPECT_EQ(drawNumber(*db, QStringLiteral("it's"), QStringLiteral("X"), true).valueOr(-1), 1);
}

TEST_P(TableRulesDb, LinkKindsAreFoundByToken)
{
    data::TLINKLAUNCHDM module(db);
    auto kind = findLinkKind(module, LinkToken::ReceivedEmailWithAttachments);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->LINKTOKEN().AsInteger(), 3);
    EXPECT_EQ(kind->DESCRIPTION().AsString(), QStringLiteral("Received E-mail with Attachments"));
    // MapiEmail is token 6. The module was made before this DELETE, so the null below shows that
    // the lookup sees the table as it is now.
    exec(QStringLiteral("DELETE FROM LINKLAUNCH WHERE LINKTOKEN = 6"));
    EXPECT_EQ(findLinkKind(module, LinkToken::MapiEmail), nullptr);
}

TEST_P(TableRulesDb, RateRestrictionsReadFromStoredRows)
{
    data::TRATESDM module(db);
    auto open = module.CreateObject();
    // Only the name is set; the limits are left alone and must come back as nullopt, not as 0,
    // which would be a limit.
    data::As<data::IRATES>(open)->RATENAME().SetAsString(QStringLiteral("Open"));
    module.Save(open);
    auto limited = module.CreateObject();
    data::As<data::IRATES>(limited)->RATEDEPTONLY().SetAsInteger(4);
    data::As<data::IRATES>(limited)->RATERESTRICTED().SetAsBoolean(true);
    module.Save(limited);

    auto openRead = data::As<data::IRATES>(module.Load(data::As<data::IRATES>(open)->RATES_ID().AsInteger()));
    const RateRestrictions a = restrictionsOf(*openRead);
    EXPECT_FALSE(a.restricted);
    EXPECT_FALSE(a.userOnly.has_value());
    EXPECT_FALSE(a.deptOnly.has_value());
    auto limitedRead = data::As<data::IRATES>(module.Load(data::As<data::IRATES>(limited)->RATES_ID().AsInteger()));
    const RateRestrictions b = restrictionsOf(*limitedRead);
    EXPECT_TRUE(b.restricted);
    EXPECT_EQ(b.deptOnly, 4);
    // Department 4 matches, but the stored restricted flag still shuts an ordinary user out; a
    // supervisor from department 5 gets the rate.
    EXPECT_FALSE(rateOfferedTo(b, {false, 1, 4}));
    EXPECT_TRUE(rateOfferedTo(b, {true, 1, 5}));
}

KV_DB_INSTANTIATE(TableRulesDb);

} // namespace
