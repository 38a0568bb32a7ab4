// Flags of received mail written to EMAILINBOX on SQLite and PostgreSQL, and
// the new-mail mark.
#include <queue/inboxflags.h>

#include <dbfixture.h>
#include <newdb/newdatabase.h>

#include <gtest/gtest.h>

using namespace kv::mail;

namespace {
// Each test starts with one received message, row 7, whose FLAG 0x0101 means colour 1 in bits 8 to
// 11 plus the unread bit, bit 0.
class InboxFlags : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that call, so without this
        // check the code below would go on to use db.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("first-Password-1");
        auto created = kv::newdb::createSchema(*db, o);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        exec(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG) VALUES (7, 'a.kve', :f)"),
             {{QStringLiteral(":f"), 0x0101}});
    }
    int flag()
    {
        auto v = db->scalar(QStringLiteral("SELECT FLAG FROM EMAILINBOX WHERE EMAILINBOX_ID = 7"));
        EXPECT_TRUE(v.ok());
        return v.ok() ? v->toInt() : -1;
    }
};
} // namespace

TEST_P(InboxFlags, CommandsChangeTheStoredFlag)
{
    using K = FlagCommand::Kind;
    struct Step { const char *name; FlagCommand command; int expected; };
    // The steps share one row, so their order matters: each expected value starts from the one
    // before, as 0x0301 with its colour cleared gives 0x0001.
    const Step steps[] = {
        {"green on unread red", {K::Colour, 3}, 0x0301},
        {"clear flag", {K::ClearFlag}, 0x0001},
        {"mark read", {K::MarkRead}, 0x0000},
        {"mark unread", {K::MarkUnread}, 0x0001},
        {"white", {K::Colour, 7}, 0x0701},
    };
    for (const Step &s : steps) {
        auto done = applyFlagCommand(*db, 7, s.command);
        ASSERT_TRUE(done.ok()) << s.name << ": " << done.error().toStdString();
        EXPECT_TRUE(*done) << s.name;
        EXPECT_EQ(flag(), s.expected) << s.name;
        // For 0x10101, the colour commands drop bit 16 and the read and unread commands keep it.
        EXPECT_EQ(s.command.apply(0x0101 | 0x10000) >> 16, s.command.kind == K::Colour || s.command.kind == K::ClearFlag ? 0 : 1)
            << s.name;
    }
}

TEST_P(InboxFlags, MissingRowChangesNothing)
{
    auto done = applyFlagCommand(*db, 99, {FlagCommand::Kind::MarkUnread});
    ASSERT_TRUE(done.ok());
    // No matching row is a success holding false, not an error.
    EXPECT_FALSE(*done);
    EXPECT_EQ(flag(), 0x0101);
}

KV_DB_INSTANTIATE(InboxFlags);

TEST(NewMailWatch, OnlyALargerIdCounts)
{
    NewMailWatch watch;
    EXPECT_FALSE(watch.listed(10)); // first listing
    EXPECT_FALSE(watch.listed(10));
    EXPECT_TRUE(watch.listed(11));
    // The lower id does not lower the mark: 11 is still not new afterwards, but 12 is.
    EXPECT_FALSE(watch.listed(9)); // rows deleted
    EXPECT_FALSE(watch.listed(11));
    EXPECT_TRUE(watch.listed(12));
}
