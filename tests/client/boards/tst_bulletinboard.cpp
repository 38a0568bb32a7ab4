// The board window's rules without widgets, on both engines: opening clears
// only the opener's unread marks, the lock rule, places for new and aligned
// notes, the sorts, deleting by expiring, defaults, and two workstations
// posting to one board at the same moment.

#include <boardfixture.h>

#include <client/boards/bulletinboard.h>
#include <data/boards/hls.h>
#include <core/exception.h>
#include <db/connection.h>

#include <QThread>

#include <atomic>

using namespace kv::boards;

namespace kvtest {
namespace {

// The fixed time handed to boards as their clock, so that results do not depend on the day the
// tests run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 0));

// Runs the board without its window: a test adds boards, members and posts as rows, opens the
// board as some user, changes notes in memory and calls SavePosts. What was stored is then read
// from the tables or by opening the board again.
class BulletinBoardTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        anna = addUser(QStringLiteral("ANNA"));
        bert = addUser(QStringLiteral("BERT"));
        carl = addUser(QStringLiteral("CARL"));
        boss = addUser(QStringLiteral("BOSS"), true);
    }
    // The supervisor flag is taken from the caller, not looked up, so it has to agree with the one
    // given to addUser.
    BoardUser user(int id, const QString &operId, bool supervisor = false) { return BoardUser{id, operId, supervisor}; }
    // Loads the board as the given user, over the fixture's connection unless another is passed.
    // Loading has effects: it clears that user's marks and throws when the board or the membership
    // is missing.
    std::unique_ptr<BulletinBoard> open(int board, BoardUser who, std::shared_ptr<kv::db::Connection> c = {})
    {
        auto b = std::make_unique<BulletinBoard>(c ? c : db, who, [] { return kNow; });
        b->LoadBoard(board);
        return b;
    }
    // Finds a note by its subject, so a test need not know the order of loading. The index holds
    // only until the next sort; -1 means no such note.
    int find(const BulletinBoard &b, const QString &subject)
    {
        for (int i = 0; i < int(b.notes().size()); ++i)
            if (b.note(i).subject == subject)
                return i;
        return -1;
    }
    PostValues post(const QString &subject, int priority = ppMedium)
    {
        PostValues v;
        v.subject = subject;
        v.priority = priority;
        return v;
    }
    int anna = 0, bert = 0, carl = 0, boss = 0;
};

TEST_P(BulletinBoardTest, AMissingBoardOrMembershipIsRefusedWithItsMessage)
{
    const int board = addBoard(QStringLiteral("Team"));
    BulletinBoard b(db, user(anna, QStringLiteral("ANNA")));
    try {
        // Only one board was added, so an id 50 higher belongs to none.
        b.LoadBoard(board + 50);
        FAIL() << "no board";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), boardtexts::boardNotFound());
    }
    try {
        // The same object is used again after the failed load. The board exists this time, so the
        // missing membership is what gets reported.
        b.LoadBoard(board);
        FAIL() << "no member";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), boardtexts::memberNotFound());
    }
}

TEST_P(BulletinBoardTest, OpeningClearsTheOpenersMarksOnly)
{
    const int board = addBoard(QStringLiteral("Team"));
    addMember(board, anna, false, true, true);
    addMember(board, bert, false, true, false);
    // The board is dropped at once without SavePosts: loading alone clears the marks, and only in
    // the opener's row.
    open(board, user(anna, QStringLiteral("ANNA")));
    EXPECT_EQ(flags(board, anna), std::make_pair(false, false));
    EXPECT_EQ(flags(board, bert), std::make_pair(true, false));
}

TEST_P(BulletinBoardTest, OthersPostsAreLockedForAnOrdinaryMemberAndNeverWritten)
{
    const int board = addBoard(QStringLiteral("Team"));
    addMember(board, anna);
    // Bert is privileged as the board's moderator. Boss is an ordinary member here and gets the
    // same rights from being a supervisor.
    addMember(board, bert, true);
    addMember(board, boss);
    // The author is stored in lower case while the user opens the board as ANNA; the note still
    // counts as hers.
    addPost(board, QStringLiteral("anna"), QStringLiteral("mine"), QVariant(), 10, 10);
    const int theirs = addPost(board, QStringLiteral("BERT"), QStringLiteral("theirs"), QVariant(), 10, 300);

    auto b = open(board, user(anna, QStringLiteral("ANNA")));
    EXPECT_FALSE(b->privileged());
    const int mine = find(*b, QStringLiteral("mine"));
    const int locked = find(*b, QStringLiteral("theirs"));
    EXPECT_FALSE(b->note(mine).locked) << "the author's own post, whatever the case of the name";
    ASSERT_TRUE(b->note(locked).locked);
    // A locked note moves on screen, but nothing marks it changed.
    b->moveBy(locked, 50, 40);
    // On a locked note these setters leave the modified flag alone, so nothing here is queued for
    // saving.
    b->setSubject(locked, QStringLiteral("changed by anna"));
    b->setColor(locked, 255);
    b->setPriority(locked, ppHigh);
    b->setExpires(locked, QDate(2027, 1, 1));
    // The note's top started at 10 and moved by 40.
    EXPECT_EQ(b->note(locked).top, 50);
    EXPECT_FALSE(b->note(locked).modified);
    EXPECT_FALSE(b->deleteNote(locked));
    // Typing marks it (the body is read-only on screen), yet saving skips it.
    b->setMessage(locked, QStringLiteral("{\\rtf1 overwritten}"));
    // A permitted edit goes into the same save, which shows that the locked note is skipped
    // without stopping the others.
    b->setSubject(mine, QStringLiteral("mine, edited"));
    b->SavePosts();
    EXPECT_EQ(scalar(QStringLiteral("select PostSubject from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), theirs}}).toString(),
              QStringLiteral("theirs"));
    // Still the 10 that the top had before the move: the new place was never stored.
    EXPECT_EQ(scalar(QStringLiteral("select PostPosX from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), theirs}}).toInt(), 10);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BBSPOST where PostSubject = 'mine, edited'")), 1);

    // The moderator and a supervisor may change every post.
    for (auto who : {user(bert, QStringLiteral("BERT")), user(boss, QStringLiteral("BOSS"), true)}) {
        auto m = open(board, who);
        EXPECT_TRUE(m->privileged());
        for (const BoardNote &n : m->notes())
            EXPECT_FALSE(n.locked) << who.operId.toStdString();
    }
    // Opened afresh, as the boards of the loop are gone. A supervisor's change to another member's
    // post does reach the table.
    auto m = open(board, user(boss, QStringLiteral("BOSS"), true));
    m->setSubject(find(*m, QStringLiteral("theirs")), QStringLiteral("theirs, moderated"));
    m->SavePosts();
    EXPECT_EQ(scalar(QStringLiteral("select PostSubject from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), theirs}}).toString(),
              QStringLiteral("theirs, moderated"));
}

TEST_P(BulletinBoardTest, APrivateBoardTakesPostsFromTheModeratorOnly)
{
    // The second argument false makes the board private.
    const int board = addBoard(QStringLiteral("Managers"), false);
    addMember(board, anna);
    addMember(board, bert, true);
    EXPECT_FALSE(open(board, user(anna, QStringLiteral("ANNA")))->canAdd());
    EXPECT_TRUE(open(board, user(bert, QStringLiteral("BERT")))->canAdd());
    // Being moderator is enough to post but not to set the board's defaults.
    EXPECT_FALSE(open(board, user(bert, QStringLiteral("BERT")))->canSetDefault());
}

TEST_P(BulletinBoardTest, NewNotesTakeTheFirstFreeSpotAndAligningWraps)
{
    const int board = addBoard(QStringLiteral("Team"));
    addMember(board, anna);
    auto b = open(board, user(anna, QStringLiteral("ANNA")));
    EXPECT_EQ(b->freeSpot(800), QPoint(3, 3)) << "an empty board";
    b->addNote(post(QStringLiteral("one")), b->freeSpot(800));
    // A note is 200 wide with a gap of 6 after it: 3 + 200 + 6 = 209. The third starts at 415, and
    // a fourth would run from 621 to 821, past the 800 given.
    EXPECT_EQ(b->freeSpot(800), QPoint(209, 3));
    b->addNote(post(QStringLiteral("two")), b->freeSpot(800));
    b->addNote(post(QStringLiteral("three")), b->freeSpot(800));
    // Three notes fill 3..621; a fourth does not fit beside them in 800.
    EXPECT_EQ(b->freeSpot(800), QPoint(3, 209));
    // Narrower than 415: every note on a row of its own.
    b->align(414);
    QList<QPoint> places;
    for (const BoardNote &n : b->notes())
        places << QPoint(n.left, n.top);
    // Each row is 206 further down: 3, 209, 415.
    EXPECT_EQ(places, (QList<QPoint>{{3, 3}, {3, 209}, {3, 415}}));
    // Dragging past the corner stops at (1, 1); resizing keeps the minimum.
    b->moveBy(0, -500, -500);
    EXPECT_EQ(QPoint(b->note(0).left, b->note(0).top), QPoint(1, 1));
    b->resizeBy(0, -500, -500);
    EXPECT_EQ(b->note(0).width, BulletinBoard::kMinWidth);
    EXPECT_EQ(b->note(0).height, BulletinBoard::kMinHeight);
}

TEST_P(BulletinBoardTest, SortsOrderByTheirKeyThenByAge)
{
    const int board = addBoard(QStringLiteral("Team"));
    addMember(board, boss);
    auto b = open(board, user(boss, QStringLiteral("BOSS"), true));
    // Author and date are not among the arguments of addNote, so they are written straight into
    // the note to give each one its own sort keys. The index returned by addNote is good here
    // because nothing is sorted until all four notes are in.
    auto add = [&](const QString &subject, int priority, int color, const QString &by, int day) {
        const int i = b->addNote(post(subject, priority), QPoint(3, 3));
        b->notes()[size_t(i)].postedBy = by;
        b->notes()[size_t(i)].postedOn = QDateTime(QDate(2026, 1, day), QTime(9, 0));
        b->setColor(i, color);
    };
    // Colours are in Windows order, with red in the lowest byte, so 0x0000FF is red and 0xFF0000
    // is blue.
    add(QStringLiteral("a"), ppLow, 0x0000FF /* red */, QStringLiteral("bert"), 3);
    add(QStringLiteral("b"), ppSpecialAlert, 0xFF0000 /* blue */, QStringLiteral("Anna"), 4);
    add(QStringLiteral("c"), ppSpecialAlert, 0x00FF00 /* green */, QStringLiteral("anna"), 2);
    add(QStringLiteral("d"), ppMedium, 0x0000FF, QStringLiteral("Anna"), 1);
    // Joins the one-letter subjects, so a whole order can be compared as one word.
    auto order = [&] {
        QString s;
        for (const BoardNote &n : b->notes())
            s += n.subject;
        return s;
    };
    b->sort(BulletinBoard::SortKind::PriorityDate, 900);
    // Highest priority first, and the older note first among equals: c (day 2) comes before b (day
    // 4), then d, then a.
    EXPECT_EQ(order(), QStringLiteral("cbda"));
    b->sort(BulletinBoard::SortKind::ColorDate, 900);
    EXPECT_EQ(order(), QStringLiteral("dacb")) << "red (hue 0), green (80), blue (160)";
    b->sort(BulletinBoard::SortKind::UserDate, 900);
    EXPECT_EQ(order(), QStringLiteral("dbca")) << "by character codes: upper case first";
    b->sort(BulletinBoard::SortKind::Date, 900);
    // Oldest first, by days 1, 2, 3 and 4.
    EXPECT_EQ(order(), QStringLiteral("dcab"));
    // The notes were all added at (3, 3), so the second place in the row can only come from the
    // sort.
    EXPECT_EQ(QPoint(b->note(1).left, b->note(1).top), QPoint(209, 3)) << "a sort aligns";
}

TEST_P(BulletinBoardTest, DeletingExpiresThePostOnlyWhenSaved)
{
    const int board = addBoard(QStringLiteral("Team"));
    addMember(board, anna);
    const int id = addPost(board, QStringLiteral("ANNA"), QStringLiteral("old news"));
    {
        // The block ends the board's life without a call to SavePosts, so the deletion stays in
        // memory.
        auto b = open(board, user(anna, QStringLiteral("ANNA")));
        ASSERT_TRUE(b->deleteNote(0));
        // A deleted note is hidden, not removed, so the indexes of the others do not shift.
        EXPECT_TRUE(b->note(0).hidden);
        EXPECT_TRUE(b->hasChanges());
        // Closing with No: nothing written.
    }
    EXPECT_TRUE(scalar(QStringLiteral("select PostExpires from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), id}}).isNull());
    auto b = open(board, user(anna, QStringLiteral("ANNA")));
    // Opened again, the board still has the post, because the first deletion was never saved.
    ASSERT_EQ(b->notes().size(), 1u);
    b->deleteNote(0);
    b->addNote(post(QStringLiteral("fresh")), b->freeSpot(800));
    EXPECT_EQ(QPoint(b->note(1).left, b->note(1).top), QPoint(3, 3)) << "a deleted note leaves its spot free";
    b->SavePosts();
    // Saving a deletion keeps the row and sets its expiry to a fixed date. The next load leaves
    // the post out because of it.
    EXPECT_EQ(scalar(QStringLiteral("select PostExpires from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), id}}).toDateTime(),
              deletedExpiry());
    auto again = open(board, user(anna, QStringLiteral("ANNA")));
    ASSERT_EQ(again->notes().size(), 1u);
    EXPECT_EQ(again->note(0).subject, QStringLiteral("fresh"));
}

TEST_P(BulletinBoardTest, APostDeletedElsewhereIsSkippedAndStaysChanged)
{
    const int board = addBoard(QStringLiteral("Team"));
    addMember(board, anna);
    const int id = addPost(board, QStringLiteral("ANNA"), QStringLiteral("gone soon"));
    auto b = open(board, user(anna, QStringLiteral("ANNA")));
    b->setSubject(0, QStringLiteral("edited"));
    // Removes the row behind the open board, as another workstation would.
    ASSERT_TRUE(db->execute(QStringLiteral("delete from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), id}}).ok());
    // The save finds no row to update. It neither throws nor inserts the post again, and the note
    // keeps its modified flag.
    b->SavePosts();
    EXPECT_TRUE(b->note(0).modified);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BBSPOST")), 0);
}

TEST_P(BulletinBoardTest, SavingNewPostsMarksTheOthersByTheLastInsertedPost)
{
    const int board = addBoard(QStringLiteral("Team"));
    addMember(board, anna);
    addMember(board, bert);
    // Carl already has an unread mark, so the save has to keep a mark that is set as well as set
    // Bert's.
    addMember(board, carl, false, true, false);
    {
        auto b = open(board, user(anna, QStringLiteral("ANNA")));
        // The alert goes in first and the plain post second. The plain one is inserted last, so
        // the others get the unread mark without the special one.
        b->addNote(post(QStringLiteral("alert"), ppSpecialAlert), QPoint(3, 3));
        b->addNote(post(QStringLiteral("plain")), QPoint(3, 209));
        b->SavePosts();
        // Saving gives a new note its id from the database; until then it is 0.
        EXPECT_NE(b->note(0).postId, 0);
        EXPECT_FALSE(b->hasChanges());
    }
    // The poster's own marks stay clear.
    EXPECT_EQ(flags(board, anna), std::make_pair(false, false));
    EXPECT_EQ(flags(board, bert), std::make_pair(true, false)) << "the last inserted post decides";
    EXPECT_EQ(flags(board, carl), std::make_pair(true, false));
    {
        auto b = open(board, user(anna, QStringLiteral("ANNA")));
        b->addNote(post(QStringLiteral("plain again")), QPoint(3, 415));
        // With the order turned round the alert is inserted last, and the others get both marks.
        b->addNote(post(QStringLiteral("alert last"), ppSpecialAlert), QPoint(3, 621));
        b->SavePosts();
    }
    EXPECT_EQ(flags(board, bert), std::make_pair(true, true));
    EXPECT_EQ(flags(board, carl), std::make_pair(true, true));
    EXPECT_EQ(flags(board, anna), std::make_pair(false, false));
    // Editing an existing post marks nobody.
    ASSERT_TRUE(db->execute(QStringLiteral("update BBSUSER set ReadFlag = 0, ReadSpecial = 0")).ok());
    auto b = open(board, user(anna, QStringLiteral("ANNA")));
    b->setSubject(0, QStringLiteral("retitled"));
    b->SavePosts();
    // Only inserted posts set marks, so after the reset a changed subject leaves Bert's clear.
    EXPECT_EQ(flags(board, bert), std::make_pair(false, false));
}

TEST_P(BulletinBoardTest, DefaultsComeFromTheBoardAndAreSavedWhenChanged)
{
    // The defaults are stored as name=value lines ended by CR LF. The width cannot be read as a
    // number, and the priority 2 is ppHigh.
    const int board = addBoard(QStringLiteral("Team"), true, false, QStringLiteral("color=255\r\nwidth=abc\r\nheight=240\r\npriority=2\r\n"));
    addMember(board, boss);
    auto b = open(board, user(boss, QStringLiteral("BOSS"), true));
    EXPECT_EQ(b->newPostValues().color, 255);
    EXPECT_EQ(b->newPostValues().priority, ppHigh);
    const int i = b->addNote(b->newPostValues(), QPoint(3, 3));
    EXPECT_EQ(b->note(i).width, 200) << "a malformed value takes the default";
    EXPECT_EQ(b->note(i).height, 240);
    // Falling back to 200 for the unreadable width does not count as a change, so opening such a
    // board does not rewrite its defaults.
    EXPECT_FALSE(b->defaultsChanged());
    b->setColor(i, 0x112233);
    // Takes colour, size and priority from the note and the font from the arguments. The defaults
    // change in memory only; SavePosts writes them and clears the flag.
    b->setAsDefault(i, QStringLiteral("Courier"), 0x0000FF, 11);
    EXPECT_TRUE(b->defaultsChanged());
    b->SavePosts();
    EXPECT_FALSE(b->defaultsChanged());
    const QString text = scalar(QStringLiteral("select BBSDefaults from BBSMAIN where BBS_ID = :b"), {{QStringLiteral(":b"), board}}).toString();
    // Each line is looked for by itself, so their order does not matter. The colour 0x112233 is
    // stored in decimal as 1122867, and width=200 has replaced the unreadable value.
    for (const char *line : {"color=1122867", "width=200", "height=240", "priority=2", "font-name=Courier", "font-color=255", "font-size=11"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << " in " << text.toStdString();
    // That the defaults were changed is known only in memory and must not get into the stored
    // text.
    EXPECT_FALSE(text.contains(QLatin1String("CHANGED"), Qt::CaseInsensitive));
}

TEST(BoardColours, DarkNotesGetWhiteTextAndHlsRoundTrips)
{
    const Hls pale = rgbToHls(fromWindowsColor(9699327));
    EXPECT_GT(pale.lightness, 64);
    // Lightness is the middle of the largest and smallest channel on a scale of 240: (90 + 40) / 2
    // is 65 of 255, about 61, which is just under the limit of 64.
    const Hls dark = rgbToHls(QColor(40, 40, 90));
    EXPECT_LE(dark.lightness, 64);
    // The three pure colours lie a third of the circle apart, and the full circle is 240.
    EXPECT_EQ(rgbToHls(Qt::red).hue, 0);
    EXPECT_EQ(rgbToHls(Qt::green).hue, 80);
    EXPECT_EQ(rgbToHls(Qt::blue).hue, 160);
    // Whole-number steps lose a little each way, so the differences of the three channels may add
    // up to 6. The grey has no saturation and therefore no hue of its own.
    for (QColor c : {QColor(255, 255, 147), QColor(12, 200, 90), QColor(128, 128, 128)}) {
        const QColor back = hlsToRgb(rgbToHls(c));
        EXPECT_LE(std::abs(back.red() - c.red()) + std::abs(back.green() - c.green()) + std::abs(back.blue() - c.blue()), 6) << c.name().toStdString();
    }
    EXPECT_EQ(toWindowsColor(fromWindowsColor(0x93FFFF)), 0x93FFFF);
}

// Two workstations, each with its own connection, save new posts to one
// board at the same moment: every post arrives and the third member is marked.
TEST_P(BulletinBoardTest, TwoWorkstationsPostingAtOnceLoseNeitherPost)
{
    const int board = addBoard(QStringLiteral("Team"));
    addMember(board, anna);
    addMember(board, bert);
    addMember(board, carl);
    constexpr int kRounds = 8;
    // Both threads change these counters, hence the atomics.
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    auto workstation = [&](int usersId, const QString &operId) {
        // Each thread opens a connection of its own instead of sharing the fixture's.
        auto c = testDb->connect();
        if (!c) {
            ++failures;
            return;
        }
        BulletinBoard b(*c, BoardUser{usersId, operId, false}, [] { return kNow; });
        try {
            b.LoadBoard(board);
            // Each thread reports ready once its board is loaded and waits for the other. So both
            // have cleared their marks before the first post is saved, and the saves run side by
            // side.
            ++ready;
            while (ready.load() < 2)
                QThread::yieldCurrentThread();
            for (int round = 0; round < kRounds; ++round) {
                // The name and round give each post a subject of its own, ANNA0 to BERT7, which
                // the distinct count below relies on. The free spot is looked up on this thread's
                // own board.
                b.addNote(post(operId + QString::number(round)), b.freeSpot(900));
                b.SavePosts();
            }
        } catch (const std::exception &e) {
            // An exception that left the thread's function would end the whole program, so it is
            // recorded as a failure here.
            ADD_FAILURE() << operId.toStdString() << ": " << e.what();
            ++failures;
        }
    };
    // QThread::create returns a thread that has not started and belongs to the caller, so the
    // pointer deletes it.
    std::unique_ptr<QThread> first(QThread::create(workstation, anna, QStringLiteral("ANNA")));
    std::unique_ptr<QThread> second(QThread::create(workstation, bert, QStringLiteral("BERT")));
    first->start();
    second->start();
    // Both must have ended before the counters are read, and before the threads and the locals
    // they refer to are destroyed.
    first->wait();
    second->wait();
    EXPECT_EQ(failures.load(), 0);
    // Two workstations with 8 rounds each make 16 posts. The distinct count equals this only if no
    // post was lost or stored twice.
    EXPECT_EQ(count(QStringLiteral("select count(*) from BBSPOST where BBS_Id = :b"), {{QStringLiteral(":b"), board}}), 2 * kRounds);
    EXPECT_EQ(count(QStringLiteral("select count(distinct PostSubject) from BBSPOST")), 2 * kRounds);
    // These posts have medium priority, so Carl is marked unread but not for a special alert.
    EXPECT_EQ(flags(board, carl), std::make_pair(true, false));
    // Each saw the other's posts: both are marked, and each opener clears only himself.
    EXPECT_EQ(flags(board, anna).first, true);
    EXPECT_EQ(flags(board, bert).first, true);
    auto b = open(board, user(carl, QStringLiteral("CARL")));
    // A board opened later shows the posts of both workstations, and opening it clears Carl's
    // marks alone.
    EXPECT_EQ(b->notes().size(), size_t(2 * kRounds));
    EXPECT_EQ(flags(board, carl), std::make_pair(false, false));
    EXPECT_EQ(flags(board, anna).first, true);
}

KV_DB_INSTANTIATE(BulletinBoardTest);

} // namespace
} // namespace kvtest
