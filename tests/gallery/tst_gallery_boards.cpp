// Gallery pictures of the bulletin boards: the cork board with notes of every
// priority, colour and state, the new-post dialog, and every board page of
// the configuration window with the post dialogs.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <data/boards/bbsdb.h>
#include <config/boards/bbspages.h>
#include <config/boards/bbspostmaint.h>
#include <client/boards/bulletinboard.h>
#include <config/boardswidgets/bbspostdialogs.h>
#include <client/boardswidgets/bbspostnewdlg.h>
#include <config/boardswidgets/boardviews.h>
#include <client/boardswidgets/bulletinboardform.h>
#include <config/widgets/mainform.h>

#include <QDialog>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::config;

// Sample data and the configuration window for both board tests. If the server folders cannot be
// set up, the constructor returns early and window stays null, so each test asserts
// folders->valid() before it touches anything else.
struct BoardDemo {
    BoardDemo()
    {
        widgetApplication();
        folders = std::make_unique<config::ConfigFolders>(Engine::SQLite);
        if (!folders->valid())
            return;
        // The departments come first because addUser takes the id of the department a person
        // belongs to.
        const qint64 help = folders->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help desk"));
        const qint64 field = folders->addDepartment(QStringLiteral("FIELD"), QStringLiteral("Field service"));
        ann = folders->addUser(QStringLiteral("ANN"), QStringLiteral("Ann Archer"), help);
        bob = folders->addUser(QStringLiteral("BOB"), QStringLiteral("Bob Baker"), help);
        // The ids of CAT and DAN are not kept: the user page test finds them by department and by
        // name. They have no subscription to the board made here.
        folders->addUser(QStringLiteral("CAT"), QStringLiteral("Cat Cole"), field);
        folders->addUser(QStringLiteral("DAN"), QStringLiteral("Dan Drake"), field);
        auto c = folders->database();
        // The insert gives back the new id or an error; on an error board becomes 0. The id is
        // narrowed because board is an int, while the user ids stay qint64.
        board = int(c->insert(QStringLiteral("BBSMAIN"), QStringLiteral("BBS_ID"),
                              {{QStringLiteral("BBSName"), QStringLiteral("Help Desk News")},
                               {QStringLiteral("BBSDescr"), QStringLiteral("What the help desk should know today")},
                               {QStringLiteral("BBSPublic"), 1},
                               {QStringLiteral("BBSAlert"), 1},
                               {QStringLiteral("BBSStyle"), 0}})
                        .valueOr(0));
        // Subscribes both help desk users, ANN as an ordinary reader (0) and BOB as moderator (1).
        for (auto [user, moderator] : {std::pair{ann, 0}, std::pair{bob, 1}})
            (void)c->insert(QStringLiteral("BBSUSER"), QStringLiteral("BBSUSER_ID"),
                            {{QStringLiteral("BBS_ID"), board}, {QStringLiteral("User_Id"), user}, {QStringLiteral("Moderator"), moderator},
                             {QStringLiteral("ReadFlag"), 0}, {QStringLiteral("ReadSpecial"), 0}});
        // Read once, so every posting and expiry date below is counted from the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        struct Note {
            const char *by;
            const char *subject;
            const char *text;
            int color;
            int priority;
            // Positions are chosen so that the notes do not overlap. The first starts at left 3
            // and is 200 wide, so it ends at 203 and the next starts at 209; that one ends at 429
            // and the third starts at 435. The fourth goes below them, at top 209.
            int top, left, width, height;
            // An invalid QVariant means the note has no expiry date. Of the four notes here, only
            // the server maintenance one has a date, five days ahead.
            QVariant expires;
            int daysAgo;
        } const notes[] = {
            {"BOB", "Coffee machine fixed", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 It works again. {\\b Thank you}, facilities!\\par}",
             9699327, 1, 3, 3, 200, 200, QVariant(), 0},
            {"ANN", "Server maintenance", "{\\rtf1\\ansi Mail is down on {\\b Saturday} from 8 to 10.\\par Plan your callbacks.\\par}",
             0xC0E0FF, 2, 3, 209, 220, 180, now.addDays(5), 1},
            {"BOB", "Outage: printers", "{\\rtf1\\ansi {\\cf0 All printers on floor 2 are offline.}\\par}", 0x404080, 3, 3, 435, 200, 200,
             QVariant(), 2},
            {"ANN", "Old policy", "{\\rtf1\\ansi Please read the new returns policy.\\par}", 0xE0FFE0, 0, 209, 3, 260, 150, QVariant(), 9},
        };
        for (const Note &n : notes) {
            kv::db::Params values = {{QStringLiteral("BBS_Id"), board},
                                     {QStringLiteral("PostedBy"), QString::fromLatin1(n.by)},
                                     {QStringLiteral("PostedId"), n.by[0] == 'A' ? ann : bob},
                                     {QStringLiteral("PostedOn"), now.addDays(-n.daysAgo)},
                                     {QStringLiteral("PostSubject"), QString::fromLatin1(n.subject)},
                                     {QStringLiteral("PostMessage"), QString::fromLatin1(n.text)},
                                     {QStringLiteral("PostColor"), n.color},
                                     {QStringLiteral("PostPriority"), n.priority},
                                     {QStringLiteral("PostPosX"), n.top},
                                     {QStringLiteral("PostPosY"), n.left},
                                     {QStringLiteral("PostWidth"), n.width},
                                     {QStringLiteral("PostHeight"), n.height}};
            // The expiry column is named in the insert only when there is a date; otherwise the
            // statement leaves it out.
            if (n.expires.isValid())
                values.append({QStringLiteral("PostExpires"), n.expires});
            (void)c->insert(QStringLiteral("BBSPOST"), QStringLiteral("BBSPost_Id"), values);
        }
        (void)c->insert(QStringLiteral("BBSPOST"), QStringLiteral("BBSPost_Id"),
                        {{QStringLiteral("BBS_Id"), board}, {QStringLiteral("PostedBy"), QStringLiteral("ANN")},
                         {QStringLiteral("PostedOn"), now.addDays(-30)}, {QStringLiteral("PostSubject"), QStringLiteral("Holiday rota")},
                         {QStringLiteral("PostPriority"), 1}, {QStringLiteral("PostExpires"), kv::boards::deletedExpiry()}});
        (void)folders->data().ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword());
        // The pages go into the registry before the window is built on the host. The views need
        // the finished window, so they are registered after it.
        registerBoardPages(folders->registry());
        window = std::make_unique<TfrmMainForm>(folders->host(), folders->serverDir(), nullptr);
        registerBoardViews(*window);
    }
    // Opens a page through the host and returns it as the type the caller expects. The cast gives
    // null when the current page is of another type, for example when the host did not change
    // pages. The remember flag is passed to the host unchanged.
    template <typename P>
    P *show(const QString &page, bool remember = true)
    {
        folders->host().ShowPage(page, remember);
        return qobject_cast<P *>(folders->host().currentPage());
    }
    // Declared before window so that it is destroyed after it: the window is built on the host
    // that folders provides.
    std::unique_ptr<config::ConfigFolders> folders;
    std::unique_ptr<TfrmMainForm> window;
    qint64 ann = 0, bob = 0;
    int board = 0;
};

// One size for every picture of the configuration window, so the pages can be compared. The
// dialogs have their own sizes.
const QSize kWindow(538, 428);

} // namespace

TEST(GalleryBoards, TheCorkBoardWithNotesAndTheNewPostDialog)
{
    BoardDemo demo;
    ASSERT_TRUE(demo.folders->valid()) << demo.folders->error().toStdString();
    // The board is opened as ANN, who wrote two of the notes and is not a moderator, so the
    // picture shows what an ordinary subscriber sees.
    kv::boards::BulletinBoard board(demo.folders->database(), kv::boards::BoardUser{int(demo.ann), QStringLiteral("ANN"), false});
    kv::boardswidgets::TBulletinBoardForm form(board, demo.folders->prompter());
    form.LoadBoard(demo.board);
    // Five posts are in the table, but Holiday rota carries the deleted expiry and must not
    // appear, which leaves four.
    ASSERT_EQ(form.postObjects().size(), 4);
    save(form, QStringLiteral("TBulletinBoardForm"), QSize(860, 560));
    board.setPriority(0, 3); // a shown change, never saved: the window is not closed through its question
    // Starts from the board's own values for a new post and changes only the subject and the
    // expiry, so the colour passed to the dialog is the board's choice.
    kv::boards::PostValues preset = board.newPostValues();
    preset.subject = QStringLiteral("Team lunch on Friday");
    preset.expires = QDate::currentDate().addDays(3);
    kv::boardswidgets::TBBSNewPostDlg dialog(kv::boards::boardtexts::newPostCaption(), preset.color, preset);
    save(dialog, QStringLiteral("TBBSNewPostDlg"), QSize(360, 200));
}

// One continuous walk through the window: create a board, choose its users, edit another board,
// look at its posts, then start deleting the new one. Each step begins on the page the step before
// left open, so steps cannot be moved or dropped alone.
TEST(GalleryBoards, EveryBoardPageOfTheConfigurationWindow)
{
    BoardDemo demo;
    ASSERT_TRUE(demo.folders->valid()) << demo.folders->error().toStdString();
    auto *entry = demo.show<TBBSMaintMainForm>(bbspages::maintMain(), false);
    ASSERT_NE(entry, nullptr);
    save(*demo.window, QStringLiteral("TBBSMaintMainForm"), kWindow);

    entry->newBoard();
    // newBoard changes the host's current page, so the next page is read from the host and checked
    // by type. The same pattern follows each click below, and a wrong turn stops the test at that
    // point.
    auto *settings = qobject_cast<TBBSMainEditForm *>(demo.folders->host().currentPage());
    ASSERT_NE(settings, nullptr);
    BoardSettings v;
    v.name = QStringLiteral("Field Service");
    v.description = QStringLiteral("Notes for the engineers on the road");
    v.isPublic = true;
    v.style = 1;
    settings->setValues(v);
    // The test sends the signal itself after setting the values, so that whatever listens to the
    // page takes them in before the picture and the Next click.
    Q_EMIT settings->changed();
    save(*demo.window, QStringLiteral("TBBSMainEditForm"), kWindow);
    demo.folders->host().btnNextClick();
    auto *users = qobject_cast<TBBSUserEditForm *>(demo.folders->host().currentPage());
    ASSERT_NE(users, nullptr);
    users->selectText(TBBSUserEditForm::Side::Available, QStringLiteral("//Field service"));
    users->add();
    // Cat Cole belongs to Field service and was not picked by name. She can be selected on this
    // side only if adding the department brought its people across.
    users->selectText(TBBSUserEditForm::Side::Subscribed, QStringLiteral("Cat Cole"));
    users->setModerator();
    save(*demo.window, QStringLiteral("TBBSUserEditForm"), kWindow);
    demo.folders->host().btnNextClick();

    // Next on the user page ends the creation and leads back to the entry page. The pointer is
    // fetched again because the host may have changed pages several times since it was first read.
    entry = qobject_cast<TBBSMaintMainForm *>(demo.folders->host().currentPage());
    ASSERT_NE(entry, nullptr);
    entry->editBoard();
    auto *select = qobject_cast<TBBSSelectBoardForm *>(demo.folders->host().currentPage());
    ASSERT_NE(select, nullptr);
    // The row is looked up by the board's name, since its number depends on how many boards exist
    // and how they are sorted; by now there are two.
    select->select(select->findRow(QStringLiteral("Help Desk News")));
    Q_EMIT select->changed();
    save(*demo.window, QStringLiteral("TBBSSelectBoardForm"), kWindow);
    demo.folders->host().btnNextClick();
    auto *menu = qobject_cast<TBBSBoardEditForm *>(demo.folders->host().currentPage());
    ASSERT_NE(menu, nullptr);
    save(*demo.window, QStringLiteral("TBBSBoardEditForm"), kWindow);
    menu->editPosts();
    auto *posts = qobject_cast<TBBSPostMaintForm *>(demo.folders->host().currentPage());
    ASSERT_NE(posts, nullptr);
    save(*demo.window, QStringLiteral("TBBSPostMaintForm"), kWindow);

    TBBSPostEditDlg edit;
    // The dialog is filled straight from the row of the page below it and is pictured without
    // being run, so no post is changed.
    edit.setValues(posts->editValues(posts->findRow(QStringLiteral("Server maintenance"))));
    save(edit, QStringLiteral("TBBSPostEditDlg"), QSize(560, 440));
    TBBSPostPurgeDlg purge;
    save(purge, QStringLiteral("TBBSPostPurgeDlg"), QSize(320, 180));

    demo.folders->host().btnPrevClick(); // Cancel: back to the board's menu
    demo.folders->host().btnNextClick(); // Return: back to the entry page
    // Opens the entry page again and calls deleteBoard on it directly. Deleting uses the same
    // selection page type as editing, so the select pointer is reused for it.
    demo.show<TBBSMaintMainForm>(bbspages::maintMain(), false)->deleteBoard();
    select = qobject_cast<TBBSSelectBoardForm *>(demo.folders->host().currentPage());
    ASSERT_NE(select, nullptr);
    // Picks the board created earlier in this test, which also shows that the creation reached the
    // database. The test ends on the confirmation page without a further click, so the board is
    // not deleted here.
    select->select(select->findRow(QStringLiteral("Field Service")));
    demo.folders->host().btnNextClick();
    ASSERT_NE(qobject_cast<TBBSConfirmDeleteForm *>(demo.folders->host().currentPage()), nullptr);
    save(*demo.window, QStringLiteral("TBBSConfirmDeleteForm"), kWindow);
}

} // namespace kvtest
