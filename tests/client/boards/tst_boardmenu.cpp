// The bulletin-board menu on both engines: when the button shows, each
// board's picture by the member's marks, the supervisor's item, and the
// refresh's answer for the queue's notice bars.

#include <boardfixture.h>

#include <client/boards/boardmenu.h>
#include <foundation/booltext.h>
#include <settings/kelvarosettings.h>

using namespace kv::boards;

namespace kvtest {
namespace {

// Builds the board menu for one user from the feature setting, the memberships and their marks. A
// test switches the feature on, adds users, boards and members, and calls build(); refresh() then
// rereads the marks, updates the pictures and returns the answer for the notice bars.
class BoardMenuTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Created before a test calls switchOn, yet the menu sees the setting, so the value has to
        // be read later than here.
        settings = std::make_unique<kv::TKelvaroSettings>(db, nullptr);
    }
    // Stores the feature switch as a line in the MAIN_BBS settings row. A test that does not call
    // this runs with the feature off.
    void switchOn(const QString &value = QStringLiteral("True"))
    {
        ASSERT_TRUE(db->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GLOBALSETTINGS_ID"),
                               {{QStringLiteral("DATAKEY"), QStringLiteral("MAIN_BBS")},
                                {QStringLiteral("DATA"), QStringLiteral("UseBbsFeature=") + value + QStringLiteral("\r\n")}})
                        .ok());
    }
    // Turns each item into caption:picture, such as "Team:0", and a separator into "-", so one
    // comparison covers text, picture and order.
    QStringList captions(const BoardMenu &menu)
    {
        QStringList out;
        for (const BoardMenuItem &i : menu.items())
            out << (i.separator() ? QStringLiteral("-") : i.caption + QLatin1Char(':') + QString::number(i.image));
        return out;
    }
    std::unique_ptr<kv::TKelvaroSettings> settings;
};

TEST_P(BoardMenuTest, TheButtonStaysHiddenWhileTheFeatureIsOff)
{
    // A supervisor who is also a member of a board would see the button on either ground; only the
    // missing switch hides it.
    const int user = addUser(QStringLiteral("ANNA"), true);
    addMember(addBoard(QStringLiteral("Team")), user);
    BoardMenu menu(db, settings.get(), user, true);
    menu.build();
    EXPECT_FALSE(menu.buttonVisible());
    EXPECT_EQ(menu.refresh(), 0);
}

TEST_P(BoardMenuTest, ABoardLessMemberSeesNothingAndASupervisorOnlyConfigure)
{
    switchOn(QStringLiteral("1"));
    const int agent = addUser(QStringLiteral("ANNA"));
    const int boss = addUser(QStringLiteral("BOSS"), true);
    BoardMenu plain(db, settings.get(), agent, false);
    plain.build();
    EXPECT_FALSE(plain.buttonVisible());
    BoardMenu supervisor(db, settings.get(), boss, true);
    supervisor.build();
    EXPECT_TRUE(supervisor.buttonVisible());
    // With no boards above it, the Configure item comes without a separator.
    EXPECT_EQ(captions(supervisor), QStringList{QStringLiteral("Configure Bulletin Boards:2")});
    EXPECT_EQ(supervisor.items().first().tag, -1);
}

TEST_P(BoardMenuTest, PicturesFollowTheMarksAndTheRefreshAnswersForTheNoticeBars)
{
    switchOn();
    const int agent = addUser(QStringLiteral("ANNA"));
    // The last argument says whether the board notifies: only Loud does.
    const int quiet = addBoard(QStringLiteral("Quiet"), true, false);
    const int loud = addBoard(QStringLiteral("Loud"), true, true);
    const int special = addBoard(QStringLiteral("Special"), true, false);
    // The three flags are moderator, unread and unread special alert. Only Quiet starts with an
    // unread mark, hence its picture 1 and the 0 of the others.
    addMember(quiet, agent, false, true, false);
    addMember(loud, agent, false, false, false);
    addMember(special, agent, false, false, false);
    BoardMenu menu(db, settings.get(), agent, false);
    menu.build();
    ASSERT_TRUE(menu.buttonVisible());
    QStringList got = captions(menu);
    // Sorted because the order of the boards is not what this test checks.
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("Loud:0"), QStringLiteral("Quiet:1"), QStringLiteral("Special:0")}));
    EXPECT_EQ(menu.refresh(), 0) << "unread posts on a board that does not notify";
    // The mark is set straight in the table, so the new answer shows that refresh() reads the
    // database again. Loud notifies, which makes the answer 1.
    ASSERT_TRUE(db->execute(QStringLiteral("update BBSUSER set ReadFlag = 1 where BBS_ID = :b"), {{QStringLiteral(":b"), loud}}).ok());
    EXPECT_EQ(menu.refresh(), 1);
    ASSERT_TRUE(db->execute(QStringLiteral("update BBSUSER set ReadFlag = 1, ReadSpecial = 1 where BBS_ID = :b"), {{QStringLiteral(":b"), special}}).ok());
    // A special alert gives 2 although its board does not notify, and it outranks the 1 that Loud
    // still gives.
    EXPECT_EQ(menu.refresh(), 2);
    // The pictures have changed without another build(): 1 for unread posts, 3 once a special
    // alert is among them.
    got = captions(menu);
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("Loud:1"), QStringLiteral("Quiet:1"), QStringLiteral("Special:3")}));
    // Starts at -1, so the 2 below can only have been written by the call.
    int alerting = -1;
    EXPECT_EQ(memberBoards(db, agent, &alerting).size(), 3);
    EXPECT_EQ(alerting, 2);
}

TEST_P(BoardMenuTest, ASupervisorsBoardsEndWithASeparatorAndConfigure)
{
    kv::AddBoolTrueWord(QStringLiteral("Y")); // as the client does at start-up
    // The word was registered first, so that "Y" counts as true when the menu reads the setting.
    switchOn(QStringLiteral("Y"));
    const int boss = addUser(QStringLiteral("BOSS"), true);
    addMember(addBoard(QStringLiteral("Team")), boss);
    BoardMenu menu(db, settings.get(), boss, true);
    menu.build();
    // Compared unsorted, since the separator and Configure have to follow the boards.
    EXPECT_EQ(captions(menu), (QStringList{QStringLiteral("Team:0"), QStringLiteral("-"), QStringLiteral("Configure Bulletin Boards:2")}));
}

KV_DB_INSTANTIATE(BoardMenuTest);

} // namespace
} // namespace kvtest
