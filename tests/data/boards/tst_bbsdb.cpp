// The boards' table objects on both engines: defaults text, the unread marks
// of the other members, which posts a board loads, and where a note's place
// is stored.

#include "boardfixture.h"

#include <data/boards/bbsdb.h>

#include <framework/orvdmframework.h>

using namespace kv::boards;

namespace kvtest {
namespace {

// Gives the TEST_P cases their own suite name, which the instantiation at the end of the file uses
// to supply their engine parameters.
class BBSDbTest : public BoardTest {};

// A plain TEST, because these functions work on string lists alone and need no database.
TEST(BoardDefaults, LinesAreSetAddedAndRemovedByName)
{
    struct Case {
        const char *name;
        QStringList before;
        QString key;
        QString value;
        QStringList after;
    } const cases[] = {
        {"appends a missing name", {QStringLiteral("color=1")}, QStringLiteral("width"), QStringLiteral("250"),
         {QStringLiteral("color=1"), QStringLiteral("width=250")}},
        {"replaces ignoring case", {QStringLiteral("Color=1")}, QStringLiteral("color"), QStringLiteral("2"), {QStringLiteral("Color=2")}},
        {"an empty value removes the line", {QStringLiteral("color=1"), QStringLiteral("width=3")}, QStringLiteral("color"), QString(),
         {QStringLiteral("width=3")}},
        {"an empty value of an absent name changes nothing", {QStringLiteral("width=3")}, QStringLiteral("color"), QString(),
         {QStringLiteral("width=3")}},
    };
    for (const Case &c : cases) {
        QStringList lines = c.before;
        // The list is edited in place, so each case works on a copy. Replacing keeps the name as
        // the line already spells it: Color=1 set with the key color and the value 2 becomes
        // Color=2.
        setDefaultValue(lines, c.key, c.value);
        EXPECT_EQ(lines, c.after) << c.name;
    }
    EXPECT_EQ(defaultValue({QStringLiteral("FONT-NAME=Arial")}, QStringLiteral("font-name")), QStringLiteral("Arial"));
    // An absent name reads as an empty string, the same value that removes a line when it is set.
    EXPECT_TRUE(defaultValue({QStringLiteral("color=1")}, QStringLiteral("height")).isEmpty());
}

TEST_P(BBSDbTest, SetDefaultWritesTheWholeTextBack)
{
    const int board = addBoard(QStringLiteral("Team"), true, false, QStringLiteral("color=255\r\nheight=180\r\n"));
    TBBSMainDBO main(db);
    ASSERT_TRUE(main.OpenBoard(board));
    EXPECT_EQ(main.GetDefault(QStringLiteral("height")), QStringLiteral("180"));
    main.SetDefault(QStringLiteral("width"), QStringLiteral("260"));
    // From color=255 and height=180, appending width=260 and then emptying color leaves height
    // before width, each line ended by CRLF.
    main.SetDefault(QStringLiteral("color"), QString());
    main.Post();
    EXPECT_EQ(scalar(QStringLiteral("select BBSDefaults from BBSMAIN where BBS_ID = :b"), {{QStringLiteral(":b"), board}}).toString(),
              QStringLiteral("height=180\r\nwidth=260\r\n"));
    // The new database holds one board only, so this key matches no row and OpenBoard reports
    // false.
    EXPECT_FALSE(main.OpenBoard(board + 100));
}

TEST_P(BBSDbTest, MarkOthersUnreadLeavesMarkedMembersAsTheyAreAndSpecialMarksEveryone)
{
    const int board = addBoard(QStringLiteral("Team"));
    const int poster = addUser(QStringLiteral("POSTER"));
    const int fresh = addUser(QStringLiteral("FRESH"));
    const int marked = addUser(QStringLiteral("MARKED"));
    const int elsewhere = addUser(QStringLiteral("ELSEWHERE"));
    const int other = addBoard(QStringLiteral("Other"));
    // The poster and fresh start with both flags clear and marked starts with ReadFlag set. The
    // member of the other board shows whether the updates stay within one board.
    addMember(board, poster);
    addMember(board, fresh);
    addMember(board, marked, false, true, false);
    addMember(other, elsewhere);

    TBBSUserDBO members(db);
    // A set ReadFlag means that something is unread, so marking sets it. The second argument is
    // the user to leave out, here the poster.
    members.MarkOthersUnread(board, poster);
    EXPECT_EQ(flags(board, poster), std::make_pair(false, false));
    EXPECT_EQ(flags(board, fresh), std::make_pair(true, false));
    EXPECT_EQ(flags(board, marked), std::make_pair(true, false));
    EXPECT_EQ(flags(other, elsewhere), std::make_pair(false, false));

    // The special mark sets both flags, also for the member whose ReadFlag was already set.
    members.MarkOthersUnreadSpecial(board, poster);
    EXPECT_EQ(flags(board, poster), std::make_pair(false, false));
    EXPECT_EQ(flags(board, fresh), std::make_pair(true, true));
    EXPECT_EQ(flags(board, marked), std::make_pair(true, true));

    // A plain mark never clears a special one.
    members.MarkOthersUnread(board, poster);
    EXPECT_EQ(flags(board, fresh), std::make_pair(true, true));

    ASSERT_TRUE(members.OpenMember(board, fresh));
    EXPECT_TRUE(members.ReadFlag());
    // Clears both flags of this one member; the other marked member must keep its own.
    members.ClearUnread(board, fresh);
    EXPECT_EQ(flags(board, fresh), std::make_pair(false, false));
    EXPECT_EQ(flags(board, marked), std::make_pair(true, true));
    // This user is a member of the other board only, so the pair of board and user has no row.
    EXPECT_FALSE(members.OpenMember(board, elsewhere));
}

TEST_P(BBSDbTest, APostExpiringTomorrowIsLoadedTodayAndOneExpiringTodayIsNot)
{
    // The day is passed in rather than taken from the clock, so the result does not depend on when
    // the test runs.
    const QDate today(2026, 3, 10);
    const int board = addBoard(QStringLiteral("Team"));
    // The expiry date itself is already too late: with today as 10 March, midnight of 11 March is
    // loaded and midnight of 10 March is not.
    addPost(board, QStringLiteral("A"), QStringLiteral("tomorrow"), QDateTime(today.addDays(1), QTime(0, 0)));
    addPost(board, QStringLiteral("A"), QStringLiteral("today"), QDateTime(today, QTime(0, 0)));
    addPost(board, QStringLiteral("A"), QStringLiteral("never"));
    // A post with the deleted expiry keeps its row in the table, so it is the load that has to
    // leave it out.
    addPost(board, QStringLiteral("A"), QStringLiteral("deleted"), deletedExpiry());
    addPost(addBoard(QStringLiteral("Other")), QStringLiteral("A"), QStringLiteral("elsewhere"));
    TBBSPostDBO posts(db);
    QStringList subjects;
    for (const auto &p : posts.OpenBoardPosts(board, today))
        subjects << p->PostSubject().AsString();
    // Sorting keeps this test to which posts are loaded, whatever their order.
    subjects.sort();
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("never"), QStringLiteral("tomorrow")}));
}

TEST_P(BBSDbTest, ANoteIsStoredTopFirstAndLoadedTopToBottomThenLeftToRight)
{
    const int board = addBoard(QStringLiteral("Team"));
    TBBSPostDBO posts(db);
    // The third argument is the poster's user key, which the count below looks for in PostedId.
    auto post = posts.AppendPost(board, QStringLiteral("ME"), 7, QDateTime(QDate(2026, 2, 1), QTime(8, 0)));
    post->PostSubject().SetAsString(QStringLiteral("placed"));
    post->PostPosX().SetAsInteger(40);
    post->PostPosY().SetAsInteger(300);
    posts.Post(post);
    // Post has to put the new key into the record, and the OpenPost calls at the end depend on it,
    // so the test stops here without one.
    ASSERT_GT(post->BBSPost_Id().AsInteger(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BBSPOST where PostPosX = 40 and PostPosY = 300 and PostedId = 7")), 1);
    // The tops are 40, 10 and 10 and the lefts 300, 500 and 5. Top decides first, so both upper
    // notes come before the placed one, and left 5 then comes before left 500.
    addPost(board, QStringLiteral("ME"), QStringLiteral("upper right"), QVariant(), 10, 500);
    addPost(board, QStringLiteral("ME"), QStringLiteral("upper left"), QVariant(), 10, 5);
    QStringList order;
    for (const auto &p : posts.OpenBoardPosts(board, QDate(2026, 3, 1)))
        order << p->PostSubject().AsString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("upper left"), QStringLiteral("upper right"), QStringLiteral("placed")}));
    EXPECT_EQ(posts.OpenPost(post->BBSPost_Id().AsInteger())->PostSubject().AsString(), QStringLiteral("placed"));
    // An unknown key gives a null pointer, so callers must check the result before using it.
    EXPECT_EQ(posts.OpenPost(post->BBSPost_Id().AsInteger() + 1000), nullptr);
}

KV_DB_INSTANTIATE(BBSDbTest);

} // namespace
} // namespace kvtest
