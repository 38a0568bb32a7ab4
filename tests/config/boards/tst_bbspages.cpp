// The board maintenance pages over a real database on both engines: making
// a board with subscribers and a moderator, the name check, the membership
// log's edge cases, deleting a board, and maintaining and purging posts.

#include "configfixture.h"

#include <data/boards/bbsdb.h>
#include <config/boards/bbspages.h>
#include <config/boards/bbspostmaint.h>
#include <config/core/pagenames.h>

using namespace kv::config;
using kvtest::config::ConfigTest;
using Side = TBBSUserEditForm::Side;

// The tests drive the wizard as a user would: entry() shows the first page, page methods and
// btnNextClick() move on, and current() fetches the page that came up. Results are then read with
// scalar() straight from the tables, so a page that only looks right does not pass. SetUp()
// supplies the user ids that the table checks compare with.
class BoardPagesTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function. Without
        // this check the lines below would go on with a fixture that may be half made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The pages are registered before a test can show one of them by name.
        registerBoardPages(f->registry());
        // The login decides who counts as the creator of a board: a later test expects ADMIN in
        // BBSCreator.
        ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
        // Two departments are needed so that one can be emptied by subscribing its users while the
        // other still has Sue. They come first because addUser() takes the department's id.
        help = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help desk"));
        sales = f->addDepartment(QStringLiteral("SALES"), QStringLiteral("Sales"));
        ann = f->addUser(QStringLiteral("ANN"), QStringLiteral("Ann"), help);
        bob = f->addUser(QStringLiteral("BOB"), QStringLiteral("Bob"), help);
        sue = f->addUser(QStringLiteral("SUE"), QStringLiteral("Sue"), sales);
    }
    TBBSMaintMainForm *entry(bool fromHub = false)
    {
        if (fromHub) {
            f->show<WizardPage>(pages::hub(), false);
            // The return point is marked while the hub is the current page, so that leaving the
            // entry page leads back there. Marked after the next show, it would no longer stand
            // for the hub.
            f->host().MarkReturnPoint();
            return f->show<TBBSMaintMainForm>(bbspages::maintMain(), true);
        }
        return f->show<TBBSMaintMainForm>(bbspages::maintMain(), false);
    }
    template <typename P>
    P *current()
    {
        // The cast gives null when another page class is showing, so testing the pointer also
        // tests that the last step led to the expected page.
        return qobject_cast<P *>(f->host().currentPage());
    }
    // Makes a board through the pages: settings, then subscribers.
    int makeBoard(const QString &name, const QStringList &members, const QStringList &moderators = {})
    {
        entry()->newBoard();
        auto *settings = current<TBBSMainEditForm>();
        // This helper returns a value, and GoogleTest's ASSERT macros work only in functions
        // returning void. Hence EXPECT with an early return, where 0 stands for "no board made".
        EXPECT_NE(settings, nullptr);
        if (!settings)
            return 0;
        BoardSettings v;
        v.name = name;
        v.isPublic = true;
        v.alert = true;
        // The settings test reads this style back as 1 when it opens the board again, so the two
        // values must change together.
        v.style = 1;
        settings->setValues(v);
        f->host().btnNextClick();
        auto *users = current<TBBSUserEditForm>();
        // If the settings page refused to go on, the texts it prompted with are printed, which
        // tells why the subscriber page is missing.
        EXPECT_NE(users, nullptr) << f->prompter().texts().join(QLatin1Char('|')).toStdString();
        if (!users)
            return 0;
        for (const QString &m : members)
            users->selectText(Side::Available, m);
        // Selections add up: the loop above marks the names one by one, and a single add() then
        // moves them together. The moderators are selected afterwards, on the other side, because
        // they must be subscribed first.
        users->add();
        for (const QString &m : moderators)
            users->selectText(Side::Subscribed, m);
        users->setModerator();
        f->host().btnNextClick();
        EXPECT_EQ(f->host().currentClassName(), bbspages::maintMain());
        // The name is enough to find the row, since the settings page refuses a name that another
        // board has.
        return f->scalar(QStringLiteral("select BBS_ID from BBSMAIN where BBSName = :n"), {{QStringLiteral(":n"), name}}).toInt();
    }
    int members(int board, const QString &extra = QString())
    {
        // The extra condition is pasted onto the SQL as it stands, so it must start with a space
        // and "and", as in " and User_Id = 5". With no extra text the board's whole membership is
        // counted.
        return f->scalar(QStringLiteral("select count(*) from BBSUSER where BBS_ID = :b") + extra, {{QStringLiteral(":b"), board}}).toInt();
    }
    bool moderator(int board, qint64 user)
    {
        // A null flag converts to 0 and reads as not a moderator. A false result therefore doesn't
        // show that the user is subscribed; count the row with members() where that matters.
        return f->scalar(QStringLiteral("select Moderator from BBSUSER where BBS_ID = :b and User_Id = :u"),
                         {{QStringLiteral(":b"), board}, {QStringLiteral(":u"), user}})
                   .toInt() != 0;
    }
    // Opens the board's menu through the selection page.
    TBBSBoardEditForm *editBoard(const QString &name)
    {
        entry()->editBoard();
        auto *select = current<TBBSSelectBoardForm>();
        EXPECT_NE(select, nullptr);
        if (!select)
            return nullptr;
        // Next stays disabled until a row is selected. Checking both states here covers the rule
        // for the tests that open a board this way.
        EXPECT_FALSE(f->host().nextButton().enabled);
        select->select(select->findRow(name));
        EXPECT_TRUE(f->host().nextButton().enabled);
        f->host().btnNextClick();
        return current<TBBSBoardEditForm>();
    }
    // The ids are assigned by the database during SetUp(), so tests compare with these fields and
    // not with fixed numbers.
    qint64 help = 0, sales = 0, ann = 0, bob = 0, sue = 0;
};

TEST_P(BoardPagesTest, TheEntryPageClosesTheUtilityUnlessReachedFromTheHub)
{
    // Without a Next of its own the page's one button stands at the Next place.
    entry();
    // The Next button takes over the back role here, so clicking it leaves the page. With no
    // return point there is nowhere to go back to, and the click asks the host to close.
    EXPECT_TRUE(f->host().nextHasBackRole());
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Close"));
    f->host().btnNextClick();
    EXPECT_TRUE(f->host().closeRequested());
}

TEST_P(BoardPagesTest, TheEntryPageGoesBackToTheHubWhenReachedFromIt)
{
    // Only the way in differs from the test before: the same button now reads "&Back", and the
    // click shows the hub.
    entry(true);
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Back"));
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
}

TEST_P(BoardPagesTest, ANewBoardIsWrittenWithItsSubscribersWhenSaved)
{
    entry()->newBoard();
    EXPECT_EQ(f->host().backButton().caption, QStringLiteral("Cancel"));
    auto *settings = current<TBBSMainEditForm>();
    ASSERT_NE(settings, nullptr);
    BoardSettings v;
    v.name = QStringLiteral("Team");
    v.description = QStringLiteral("Our board");
    v.isPublic = true;
    settings->setValues(v);
    f->host().btnNextClick();
    auto *users = current<TBBSUserEditForm>();
    ASSERT_NE(users, nullptr);
    // Passing the settings page must not write the board yet. Otherwise a cancel on the subscriber
    // page would have a stored row to take back.
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSMAIN")).toInt(), 0) << "not written before Save";
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Save"));
    // Selecting a department header takes all its users and drops the empty header.
    users->selectText(Side::Available, QStringLiteral("//Help desk"));
    users->add();
    QStringList available, subscribed;
    for (const auto &e : users->available())
        available << e.text;
    for (const auto &e : users->subscribed())
        subscribed << e.text;
    // Ann and Bob were the only Help desk users, so their header has nothing left to head and
    // goes. Sue stays available because she belongs to Sales.
    EXPECT_FALSE(available.contains(QStringLiteral("//Help desk")));
    EXPECT_TRUE(available.contains(QStringLiteral("Sue")));
    // The header moves along with its users and comes first, which puts Ann at index 1 and Bob at
    // index 2. The moderator check below relies on that position.
    EXPECT_EQ(subscribed, (QStringList{QStringLiteral("//Help desk"), QStringLiteral("Ann"), QStringLiteral("Bob")}));
    users->selectText(Side::Subscribed, QStringLiteral("Bob"));
    users->setModerator();
    // The mark is part of the entry's text, set off from the name by a tab. The list model test
    // starts from the same form.
    EXPECT_EQ(users->subscribed().at(2).text, QStringLiteral("Bob\t(Moderator)"));
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), bbspages::maintMain());
    const int board = f->scalar(QStringLiteral("select BBS_ID from BBSMAIN where BBSName = 'Team'")).toInt();
    ASSERT_GT(board, 0);
    EXPECT_EQ(f->scalar(QStringLiteral("select BBSCreator from BBSMAIN")).toString(), QStringLiteral("ADMIN"));
    // The subscribed list has three entries, but the header is for display only, so two rows are
    // written.
    EXPECT_EQ(members(board), 2);
    EXPECT_TRUE(moderator(board, bob));
    EXPECT_FALSE(moderator(board, ann));
}

TEST_P(BoardPagesTest, ANameAnotherBoardHasIsRefusedAndABoardKeepsItsOwn)
{
    makeBoard(QStringLiteral("Team"), {QStringLiteral("Ann")});
    entry()->newBoard();
    auto *settings = current<TBBSMainEditForm>();
    ASSERT_NE(settings, nullptr);
    BoardSettings v;
    // The name is the one thing that clashes with the existing board, so the refusal can have no
    // other cause among these values.
    v.name = QStringLiteral("Team");
    settings->setValues(v);
    f->host().btnNextClick();
    // A refusal leaves the wizard on the settings page, so the name can be corrected and Next
    // tried again.
    EXPECT_EQ(f->host().currentClassName(), bbspages::mainEdit());
    ASSERT_FALSE(f->prompter().texts().isEmpty());
    EXPECT_EQ(f->prompter().texts().last(), bbspages::invalidName());
    // A name of spaces only is refused like a duplicate.
    v.name = QStringLiteral("  ");
    settings->setValues(v);
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), bbspages::mainEdit());
    // Cancel discards the new row.
    f->host().btnPrevClick();
    EXPECT_EQ(f->host().currentClassName(), bbspages::maintMain());
    // Only the first board is left: neither refused attempt nor the cancelled row reached the
    // table.
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSMAIN")).toInt(), 1);

    auto *menu = editBoard(QStringLiteral("Team"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("  Edit Bulletin Board \"Team\""));
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Return"));
    menu->editSettings();
    settings = current<TBBSMainEditForm>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Save"));
    v = settings->values();
    // The name is left unchanged on purpose. Saving must not take the board's own row for another
    // board with the same name.
    EXPECT_EQ(v.name, QStringLiteral("Team"));
    EXPECT_EQ(v.style, 1);
    v.description = QStringLiteral("kept name");
    settings->setValues(v);
    f->host().btnNextClick();
    // Saving from the edit menu returns to that menu, while saving a new board returns to the
    // entry page.
    EXPECT_EQ(f->host().currentClassName(), bbspages::boardEdit()) << f->prompter().texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f->scalar(QStringLiteral("select BBSDescr from BBSMAIN")).toString(), QStringLiteral("kept name"));
}

TEST_P(BoardPagesTest, TheMembershipLogCancelsMovesAndClearsModerators)
{
    // Bob starts as a moderator and the next line confirms it, so the flag found cleared at the
    // end must come from the moves in between.
    const int board = makeBoard(QStringLiteral("Team"), {QStringLiteral("Ann"), QStringLiteral("Bob")}, {QStringLiteral("Bob")});
    ASSERT_TRUE(moderator(board, bob));
    auto *menu = editBoard(QStringLiteral("Team"));
    ASSERT_NE(menu, nullptr);
    menu->editUsers();
    auto *users = current<TBBSUserEditForm>();
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(f->host().backButton().caption, QStringLiteral("Cancel"));
    // Sue subscribed and removed again: nothing to write for her.
    users->selectText(Side::Available, QStringLiteral("Sue"));
    users->add();
    users->selectText(Side::Subscribed, QStringLiteral("Sue"));
    users->remove();
    // Bob removed and added again: an ordinary subscriber.
    users->selectText(Side::Subscribed, QStringLiteral("Bob"));
    users->remove();
    users->selectText(Side::Available, QStringLiteral("Bob"));
    users->add();
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), bbspages::boardEdit());
    // Sue's add and remove cancel out, so no row is left behind for her.
    EXPECT_EQ(members(board, QStringLiteral(" and User_Id = ") + QString::number(sue)), 0);
    // The count must be exactly 1: 0 would mean that only Bob's removal was saved, and 2 that he
    // was added beside his old row.
    EXPECT_EQ(members(board, QStringLiteral(" and User_Id = ") + QString::number(bob)), 1);
    // The new subscription doesn't bring back the old moderator flag.
    EXPECT_FALSE(moderator(board, bob));
    // Removing all empties the board.
    menu = current<TBBSBoardEditForm>();
    // The page is opened afresh, so removeAll() works on the membership that was just saved and
    // needs no selection.
    menu->editUsers();
    users = current<TBBSUserEditForm>();
    users->removeAll();
    f->host().btnNextClick();
    EXPECT_EQ(members(board), 0);
}

TEST_P(BoardPagesTest, DeletingABoardTakesItsPostsAndMembersButLeavesComments)
{
    const int board = makeBoard(QStringLiteral("Doomed"), {QStringLiteral("Ann")});
    // The post goes straight into the table, and its new key, *posts, ties the comment below to
    // it.
    auto posts = f->database()->insert(QStringLiteral("BBSPOST"), QStringLiteral("BBSPost_Id"),
                                       {{QStringLiteral("BBS_Id"), board}, {QStringLiteral("PostSubject"), QStringLiteral("x")}});
    ASSERT_TRUE(posts.ok());
    ASSERT_TRUE(f->database()->insert(QStringLiteral("BBSCMNTS"), QStringLiteral("BBBSCmnt_Id"),
                                      {{QStringLiteral("BBSPost_Id"), *posts}, {QStringLiteral("CmntBody"), QStringLiteral("c")}})
                    .ok());
    entry()->deleteBoard();
    auto *select = current<TBBSSelectBoardForm>();
    ASSERT_NE(select, nullptr);
    // The lower-case spelling is deliberate: findRow() has to find "Doomed" whatever the case.
    const int row = select->findRow(QStringLiteral("doomed"));
    ASSERT_GE(row, 0);
    // The selection list counts the board's posts, here the one inserted above.
    EXPECT_EQ(select->rows()[size_t(row)].posts, 1);
    select->select(row);
    f->host().btnNextClick();
    auto *confirm = current<TBBSConfirmDeleteForm>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->label().contains(QLatin1String("\"Doomed\"")));
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Finish"));
    // Finish stays disabled until the deletion is confirmed, so one click too many can't delete a
    // board.
    EXPECT_FALSE(f->host().nextButton().enabled);
    confirm->setConfirmed(true);
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), bbspages::maintMain());
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSMAIN")).toInt(), 0);
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSUSER")).toInt(), 0);
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSPOST")).toInt(), 0);
    // The comment outlives its post. A change that also deletes comments would fail here.
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSCMNTS")).toInt(), 1);
}

TEST_P(BoardPagesTest, PostsAreEditedMarkedSortedAndPurged)
{
    const int board = makeBoard(QStringLiteral("Team"), {QStringLiteral("Ann")});
    // The time is read once so that the posts' dates keep exact distances from each other, which
    // the sorting checks depend on.
    const QDateTime now = QDateTime::currentDateTime();
    auto post = [&](const QString &subject, const QString &by, const QVariant &expires, int daysAgo) {
        kv::db::Params values = {{QStringLiteral("BBS_Id"), board},
                                 {QStringLiteral("PostSubject"), subject},
                                 {QStringLiteral("PostedBy"), by},
                                 {QStringLiteral("PostPriority"), 1},
                                 {QStringLiteral("PostedOn"), now.addDays(-daysAgo)}};
        // Without a valid date the column is left out of the insert and stays null, which means
        // that the post never expires.
        if (expires.isValid())
            values.append({QStringLiteral("PostExpires"), expires});
        auto id = f->database()->insert(QStringLiteral("BBSPOST"), QStringLiteral("BBSPost_Id"), values);
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    };
    post(QStringLiteral("never"), QStringLiteral("ann"), QVariant(), 5);
    // The capital in "Bob" beside the lower-case "ann" and "sue" is there for the sort by poster
    // further down.
    post(QStringLiteral("expired"), QStringLiteral("Bob"), now.addDays(-1), 4);
    post(QStringLiteral("later"), QStringLiteral("ann"), now.addDays(30), 3);
    // Deletion has no column of its own: a deleted post carries a special date in PostExpires.
    // Code that reads expiry dates must therefore test for that date first.
    post(QStringLiteral("deleted"), QStringLiteral("sue"), kv::boards::deletedExpiry(), 2);
    // The id is kept because the subject is edited below and can no longer identify the row.
    const auto undelete = post(QStringLiteral("undelete me"), QStringLiteral("sue"), kv::boards::deletedExpiry(), 1);

    auto *menu = editBoard(QStringLiteral("Team"));
    ASSERT_NE(menu, nullptr);
    menu->editPosts();
    auto *page = current<TBBSPostMaintForm>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("  Maintain posts for \"Team\""));
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("Return"));
    ASSERT_EQ(page->entries().size(), 5u);
    EXPECT_EQ(page->text(page->findRow(QStringLiteral("never")), TBBSPostMaintForm::Status), QStringLiteral("Active"));
    EXPECT_EQ(page->text(page->findRow(QStringLiteral("deleted")), TBBSPostMaintForm::Status), QStringLiteral("Deleted"));
    // The image tells a date already past from one still to come: a day ago gives Expired, and 30
    // days ahead gives WillExpire.
    EXPECT_EQ(page->statusImage(page->findRow(QStringLiteral("expired"))), TBBSPostMaintForm::Expired);
    EXPECT_EQ(page->statusImage(page->findRow(QStringLiteral("later"))), TBBSPostMaintForm::WillExpire);
    EXPECT_EQ(page->text(0, TBBSPostMaintForm::Priority), QStringLiteral("Normal"));

    page->sortBy(TBBSPostMaintForm::PostedOn);
    EXPECT_EQ(page->entries().front().subject, QStringLiteral("undelete me")) << "newest first";
    // Sorting by the same column again reverses the order, so the post from five days ago now
    // leads the one from yesterday.
    page->sortBy(TBBSPostMaintForm::PostedOn);
    EXPECT_EQ(page->entries().front().subject, QStringLiteral("never"));
    page->sortBy(TBBSPostMaintForm::PostedBy);
    // A case-sensitive sort would put "Bob" ahead of "ann". Of ann's two posts, "later" is three
    // days old and "never" five, so "later" leads.
    EXPECT_EQ(page->entries().front().subject, QStringLiteral("later")) << "ann's newest first, ignoring case";

    // Clearing "Deleted" with no expiry date makes the post active.
    const int row = page->findRow(QStringLiteral("undelete me"));
    PostEditValues v = page->editValues(row);
    EXPECT_TRUE(v.deleted);
    v.deleted = false;
    v.subject = QStringLiteral("back again");
    page->applyEdit(row, v);
    page->markDeleted(page->findRow(QStringLiteral("never")));
    // Purging expired posts leaves posts without expiry and deleted ones.
    page->purge(false, true);
    EXPECT_EQ(page->findRow(QStringLiteral("expired")), -1);
    // Of five posts only "expired" is gone. The count is taken before Next is clicked, so the
    // purge itself writes to the database.
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSPOST")).toInt(), 4);
    // A post marked as deleted also has an expiry date, but this purge must not treat it as merely
    // expired.
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSPOST where PostSubject = 'deleted'")).toInt(), 1);
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), bbspages::boardEdit());
    // Clearing the mark has to leave a null, not some other date, or the post would expire after
    // all.
    EXPECT_TRUE(f->scalar(QStringLiteral("select PostExpires from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), undelete}}).isNull());
    EXPECT_EQ(f->scalar(QStringLiteral("select PostSubject from BBSPOST where BBSPost_Id = :p"), {{QStringLiteral(":p"), undelete}}).toString(),
              QStringLiteral("back again"));
    // markDeleted() stores the same special date that the inserted deleted posts had.
    EXPECT_EQ(f->scalar(QStringLiteral("select PostExpires from BBSPOST where PostSubject = 'never'")).toDateTime(), kv::boards::deletedExpiry());
    // Purging deleted posts removes both marked ones at once.
    current<TBBSBoardEditForm>()->editPosts();
    page = current<TBBSPostMaintForm>();
    page->purge(true, false);
    // "never" and "deleted" carry the mark and go. "later" and the renamed "back again" remain.
    EXPECT_EQ(page->entries().size(), 2u);
    EXPECT_EQ(f->scalar(QStringLiteral("select count(*) from BBSPOST")).toInt(), 2);
}

// Each test above runs once per engine, so the SQL in this file has to be valid for both. The name
// generator labels the runs by engine.
INSTANTIATE_TEST_SUITE_P(Engines, BoardPagesTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
