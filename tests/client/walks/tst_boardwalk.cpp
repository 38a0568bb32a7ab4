// The bulletin-board walk: a supervisor's "Configure Bulletin Boards" starts
// the configuration utility on its board pages, where the administrator makes
// a notifying board for the help desk through the real page views; an agent
// opens it from the main window's board button and pins a note; a second
// agent finds the board marked unread (the queue's notice bar says so), reads
// the note, and the mark is gone. And the Launch menu starting the operator's
// launch-pad items. On SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/mainform.h>
#include <prompter/scriptedprompter.h>

#include <config/boards/bbspages.h>
#include <client/boardswidgets/bbspostobject.h>
#include <config/boardswidgets/boardviews.h>
#include <client/boardswidgets/bulletinboardform.h>
#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <configworkstation.h>
#include <launch/linkliststore.h>
#include <launch/linklist.h>
#include <launch/widgets/listlinksdlg.h>
#include <queueswidgets/currentqueueform.h>
#include <config/widgets/mainform.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Signs test clients in against a demo server, one after another, and drives their real menus and
// forms, checking the outcome both in the windows and through the database connection `second`.
// The board test builds up state in blocks: the setting row, then the board with its members, then
// the post, then the reading of it, so a block depends on those before it and the order cannot
// change. The launch test writes its lists to the store first and then looks at the menu a fresh
// client builds. Modal windows are handled by callbacks that `whenModal` registers before the
// triggering call, since that call returns only when the window has closed.
class BoardWalk : public DemoServerWalk {};

// Looks through the menu's own actions in order, not into submenus, and returns the first whose
// text is exactly equal, case included. The result is null when nothing matches, so tests can
// assert that an entry is absent as well as present.
QAction *menuItem(QMenu *menu, const QString &text)
{
    // A null menu gives the same answer as a missing entry.
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Turns an operator's login name into the numeric key that `marks` and the launch-pad store need.
// A failed query gives 0, and so does a value that does not convert to a number.
int usersId(kv::db::Connection &c, const QString &operId)
{
    auto v = c.scalar(QStringLiteral("select USERS_ID from USERS where OPERID = :o"), {{QStringLiteral(":o"), operId}});
    return v.ok() ? v->toInt() : 0;
}

// Reads one operator's membership row on a board as the pair (ReadFlag, ReadSpecial). Despite its
// name, a set ReadFlag stands for unread here: the walk expects it set after somebody else's post
// and cleared after reading.
std::pair<bool, bool> marks(kv::db::Connection &c, const QString &board, const QString &operId)
{
    auto rs = c.query(QStringLiteral("select u.ReadFlag, u.ReadSpecial from BBSUSER u, BBSMAIN m where u.BBS_ID = m.BBS_ID and "
                                     "m.BBSName = :b and u.User_Id = :u"),
                      {{QStringLiteral(":b"), board}, {QStringLiteral(":u"), usersId(c, operId)}});
    // A failed query and a missing membership row both come back as two false marks, so (false,
    // false) alone does not prove that a row exists. For LCHEN the earlier (true, false) supplies
    // that proof.
    if (!rs.ok() || (*rs)->eof())
        return {false, false};
    return {(*rs)->value(0).toInt() != 0, (*rs)->value(1).toInt() != 0};
}

TEST_P(BoardWalk, AnAdministratorMakesABoardAnAgentPostsAndAnotherAgentReadsIt)
{
    kv::db::Connection &db = *second;
    // The boards are switched on (the optional features' setting).
    ASSERT_TRUE(db.execute(QStringLiteral("delete from GLOBALSETTINGS where DataKey = 'MAIN_BBS'")).ok());
    // The old row was deleted first, so one row is left for this key whatever the demo data held.
    // It is written before any client signs in, so the setting is there however early a client
    // reads it.
    ASSERT_TRUE(db.insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                          {{QStringLiteral("DataKey"), QStringLiteral("MAIN_BBS")}, {QStringLiteral("Data"), QStringLiteral("UseBbsFeature=True\r\n")}})
                    .ok());

    // A supervisor without boards finds only "Configure Bulletin Boards", which starts the utility on its board pages.
    {
        // Every signed-in client of this walk lives in its own block and is gone before the next
        // one starts, so the later ones begin from what was stored.
        LoggedInClient boss(*server, QStringLiteral("MGRACE"));
        ASSERT_TRUE(boss.program->start()) << boss.prompter.texts().join(QLatin1Char('|')).toStdString();
        kv::client::TMainForm *form = boss.program->mainForm();
        QAction *configure = menuItem(form->mnuBulletinBoard, QStringLiteral("Configure Bulletin Boards"));
        ASSERT_NE(configure, nullptr);
        // One entry in all: no board exists yet, so nothing else may stand in the menu.
        EXPECT_EQ(form->mnuBulletinBoard->actions().size(), 1);
        configure->trigger();
        // Checked before `last()`, which must not be called on an empty list.
        ASSERT_FALSE(boss.launcher.records().isEmpty()) << boss.prompter.texts().join(QLatin1Char('|')).toStdString();
        // `contains` on a string list compares whole arguments, so the switch has to be an
        // argument of its own and not part of a longer one.
        EXPECT_TRUE(boss.launcher.records().last().arguments.contains(QStringLiteral("/BBSCONFIG")));
    }

    // The administrator's workstation: the utility's window, started on the board pages as "/BBSCONFIG" starts it.
    {
        // The utility gets a connection of its own. It is declared before the workstation that
        // uses it, so it is destroyed after it.
        auto connection = server->connect();
        ASSERT_TRUE(connection.ok());
        auto station = ConfigWorkstation::open(*server, *connection);
        ASSERT_NE(station, nullptr);
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        // A mouse click on a disabled button does nothing, hence the check before it. A failed
        // ASSERT in here leaves just this lambda and not the test, which is why the page reached
        // is asserted again after the presses that change pages. Events are processed so that work
        // queued by the click is done before the next look.
        auto click = [](QAbstractButton *b) {
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
        };
        ASSERT_TRUE(station->signIn(server->password()));
        host.ShowPage(kv::config::bbspages::maintMain(), false);
        // The same button serves as Close on the list page and as Save on the members page further
        // down.
        EXPECT_EQ(window.nextButton()->text(), QStringLiteral("&Close"));
        click(window.pageView()->findChild<QPushButton *>(QStringLiteral("btnNew")));
        ASSERT_EQ(host.currentClassName(), kv::config::bbspages::mainEdit());
        auto *name = window.pageView()->findChild<QLineEdit *>(QStringLiteral("edBoardName"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("Help Desk News"));
        for (const char *box : {"cbPublic", "cbNotify"}) {
            auto *check = window.pageView()->findChild<QCheckBox *>(QLatin1String(box));
            ASSERT_NE(check, nullptr) << box;
            // The click goes near the left edge because the middle of a wide check box can lie
            // beyond its label, where Qt does not count it as a hit. One click toggles, so the box
            // has to start out unchecked for the next check to hold.
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2)); // on its box
            EXPECT_TRUE(check->isChecked()) << box;
        }
        click(window.nextButton());
        // If the page refused to go on, the prompter's texts printed here give the reason.
        ASSERT_EQ(host.currentClassName(), kv::config::bbspages::userEdit()) << prompter.texts().join(QLatin1Char('|')).toStdString();
        auto *available = window.pageView()->findChild<QListView *>(QStringLiteral("lbAvailable"));
        ASSERT_NE(available, nullptr);
        // Without somebody to add, the later check for an empty list would hold even if the button
        // did nothing.
        ASSERT_GT(available->model()->rowCount(), 0);
        click(window.pageView()->findChild<QPushButton *>(QStringLiteral("btnAddAll")));
        EXPECT_EQ(available->model()->rowCount(), 0);
        click(window.nextButton()); // "&Save"
        ASSERT_EQ(host.currentClassName(), kv::config::bbspages::maintMain()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    }
    auto members = db.scalar(QStringLiteral("select count(*) from BBSUSER u, BBSMAIN m where u.BBS_ID = m.BBS_ID and m.BBSName = 'Help Desk News'"));
    ASSERT_TRUE(members.ok());
    // The walk needs at least two members, one to post and one to read. The exact number depends
    // on the operators in the demo data.
    EXPECT_GE(members->toInt(), 2);

    // The first agent pins a note.
    {
        LoggedInClient agent(*server, QStringLiteral("TBAKER"));
        ASSERT_TRUE(agent.program->start()) << agent.prompter.texts().join(QLatin1Char('|')).toStdString();
        kv::client::TMainForm *form = agent.program->mainForm();
        QAction *board = menuItem(form->mnuBulletinBoard, QStringLiteral("Help Desk News"));
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(menuItem(form->mnuBulletinBoard, QStringLiteral("Configure Bulletin Boards")), nullptr) << "not a supervisor";
        // Registered ahead of `board->trigger()` below, which blocks for as long as the board is
        // open.
        auto ran = whenModal<kv::boardswidgets::TBulletinBoardForm>([](kv::boardswidgets::TBulletinBoardForm &w) {
            // Puts a function in place of the post dialog. It starts from the preset the form
            // hands over and changes the subject alone, so the remaining fields keep the form's
            // own suggestions.
            w.setPostDialog([](const QString &caption, int, const kv::boards::PostValues &preset) {
                EXPECT_EQ(caption, QStringLiteral("Create New Bulletin Board Post"));
                kv::boards::PostValues v = preset;
                v.subject = QStringLiteral("Coffee machine fixed");
                return std::optional<kv::boards::PostValues>(v);
            });
            // Rejects the form when the lambda ends, also when a failed ASSERT leaves it early.
            // Otherwise the modal loop would go on and the test would hang.
            struct Closer {
                QDialog &d;
                ~Closer() { d.reject(); }
            } closer{w};
            w.action(QStringLiteral("actAddNote"))->trigger(); // Ctrl+N
            // The count must be right before `first()` is used on the list.
            ASSERT_EQ(w.postObjects().size(), 1);
            kv::boardswidgets::TBBSPostObject *note = w.postObjects().first();
            EXPECT_EQ(note->lblTitle->text(), QStringLiteral("Coffee machine fixed"));
            // The first note on an empty board is placed at (3, 3).
            EXPECT_EQ(note->pos(), QPoint(3, 3));
            QTest::keyClicks(note->body, QStringLiteral("It works again."));
            // Saved before the closer rejects the form, because the database checks after this
            // block look for the typed text.
            w.action(QStringLiteral("actSave"))->trigger();
            // Sets up a check in the next client block, which expects 720 by 470 on opening.
            // Another operator signs in there, so the size cannot depend on who closed the board.
            w.resize(720, 470);
        });
        board->trigger();
        ASSERT_TRUE(*ran);
        EXPECT_TRUE(agent.prompter.texts().isEmpty()) << agent.prompter.texts().join(QLatin1Char('|')).toStdString();
    }
    auto posted = db.scalar(QStringLiteral("select PostMessage from BBSPOST where PostSubject = 'Coffee machine fixed' and PostedBy = 'TBAKER'"));
    ASSERT_TRUE(posted.ok());
    EXPECT_TRUE(posted->toString().contains(QLatin1String("It works again."))) << posted->toString().toStdString();
    // A new post marks the other member unread and leaves its author unmarked.
    EXPECT_EQ(marks(db, QStringLiteral("Help Desk News"), QStringLiteral("LCHEN")), std::make_pair(true, false));
    EXPECT_EQ(marks(db, QStringLiteral("Help Desk News"), QStringLiteral("TBAKER")), std::make_pair(false, false));

    // The second agent finds it unread and reads it.
    {
        LoggedInClient agent(*server, QStringLiteral("LCHEN"));
        ASSERT_TRUE(agent.program->start()) << agent.prompter.texts().join(QLatin1Char('|')).toStdString();
        kv::client::TMainForm *form = agent.program->mainForm();
        // The refresh returns the number of boards to announce: 1 now, and 0 at the end of this
        // block once the note has been read.
        EXPECT_EQ(form->RefreshBulletinBoards(), 1) << "a notifying board with an unread post";
        auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
        ASSERT_NE(queue, nullptr);
        // The notice bar is read after the queue page has been activated.
        queue->activatePage();
        EXPECT_TRUE(queue->rzsbBBSUnread->text().contains(QLatin1String("new bulletin board messages")))
            << queue->rzsbBBSUnread->text().toStdString();
        QAction *board = menuItem(form->mnuBulletinBoard, QStringLiteral("Help Desk News"));
        ASSERT_NE(board, nullptr);
        auto ran = whenModal<kv::boardswidgets::TBulletinBoardForm>([](kv::boardswidgets::TBulletinBoardForm &w) {
            // As in the first agent's block, the form is rejected however the lambda is left.
            struct Closer {
                QDialog &d;
                ~Closer() { d.reject(); }
            } closer{w};
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Help Desk News"));
            EXPECT_EQ(w.size(), QSize(720, 470)) << "the board opens at the size it was last closed with on this workstation";
            ASSERT_EQ(w.postObjects().size(), 1);
            kv::boardswidgets::TBBSPostObject *note = w.postObjects().first();
            EXPECT_EQ(note->lblTitle->text(), QStringLiteral("Coffee machine fixed"));
            EXPECT_TRUE(note->body->toPlainText().contains(QLatin1String("It works again.")));
            EXPECT_TRUE(note->body->isReadOnly()) << "another agent's note";
            EXPECT_TRUE(note->lblFooter->text().contains(QLatin1String("TBAKER")));
        });
        board->trigger();
        ASSERT_TRUE(*ran);
        // Nothing in the callback marked the post as read, so opening and closing the board must
        // have cleared the flag.
        EXPECT_EQ(marks(db, QStringLiteral("Help Desk News"), QStringLiteral("LCHEN")), std::make_pair(false, false));
        EXPECT_EQ(form->RefreshBulletinBoards(), 0);
        EXPECT_TRUE(agent.prompter.texts().isEmpty()) << agent.prompter.texts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_P(BoardWalk, TheLaunchMenuStartsTheOperatorsItems)
{
    const QString tool = server->serverFolder() + QStringLiteral("/launch-tool.sh");
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        // The execute bits are added to the permissions the file already has, after it was closed
        // and its content written out.
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    kv::launchpad::LinkListStore store(second);
    // One item per line ending in CR LF, with tabs between caption, target and arguments. "My
    // tool" has all three parts; "Broken item" has no tab and therefore no target, which the walk
    // uses further down for the error message.
    ASSERT_TRUE(store.writeUser(kv::launchpad::kLaunchPadKey, usersId(*second, QStringLiteral("TBAKER")), QStringLiteral("TBAKER"),
                                QStringLiteral("My tool\t") + tool + QStringLiteral("\t--fast \"two words\"\r\nBroken item\r\n"))
                    .ok());
    // A global entry, not tied to an operator. Its trailing tab leaves the arguments empty.
    ASSERT_TRUE(store.writeGlobal(kv::launchpad::kLinksKey, QStringLiteral("Team wiki\thttps://wiki.example.com/team\t\r\n")).ok());

    LoggedInClient agent(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(agent.program->start()) << agent.prompter.texts().join(QLatin1Char('|')).toStdString();
    QMenu *launch = agent.program->mainForm()->actions().menu(QStringLiteral("Launch"));
    ASSERT_NE(launch, nullptr);
    // Hidden actions are left out and separators become "-", so the comparison sees the menu as
    // the operator does.
    QStringList shown;
    for (QAction *a : launch->actions())
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The operator's items come first, then the global link, then the two edit commands, with a
    // separator between the groups. The item without a target is still listed.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("My tool"), QStringLiteral("Broken item"), QStringLiteral("-"), QStringLiteral("Team wiki"),
                                  QStringLiteral("-"), QStringLiteral("Edit My Launchpad"), QStringLiteral("Edit My Links")}));
    menuItem(launch, QStringLiteral("My tool"))->trigger();
    ASSERT_EQ(agent.launcher.records().size(), 1);
    EXPECT_EQ(agent.launcher.records()[0].target, tool);
    // The quotes hold a value together and are then dropped: `--fast "two words"` becomes two
    // arguments, not three.
    EXPECT_EQ(agent.launcher.records()[0].arguments, (QStringList{QStringLiteral("--fast"), QStringLiteral("two words")}));
    menuItem(launch, QStringLiteral("Team wiki"))->trigger();
    ASSERT_EQ(agent.launcher.records().size(), 2);
    EXPECT_EQ(agent.launcher.records()[1].target, QStringLiteral("https://wiki.example.com/team"));
    menuItem(launch, QStringLiteral("Broken item"))->trigger();
    ASSERT_FALSE(agent.prompter.texts().isEmpty());
    EXPECT_TRUE(agent.prompter.texts().last().startsWith(QStringLiteral("Unable to execute Launch Pad Item\r\n")));
    // The broken item brought up a message and started nothing, so the count stays at the two
    // earlier launches.
    EXPECT_EQ(agent.launcher.records().size(), 2);

    // "Edit My Launchpad" opens the operator's list; after it the menu is built again from what was saved.
    const int before = int(agent.prompter.texts().size());
    // `before` was taken after the broken item's message, so the comparison below sees just what
    // the editing itself might have prompted.
    auto ran = whenModal<kv::launchpad::TListLinksDlg>([](kv::launchpad::TListLinksDlg &dialog) {
        // Two rows: the global "Team wiki" is not part of the operator's own list.
        EXPECT_EQ(dialog.list()->model()->rowCount(), 2);
        // Rows count from 0, so index 1 is "Broken item". It has to be the current row before the
        // delete handler is called.
        dialog.list()->setCurrentIndex(dialog.list()->model()->index(1, 0));
        dialog.btnDeleteClick(); // "Broken item" goes
        dialog.accept();
    });
    menuItem(launch, QStringLiteral("Edit My Launchpad"))->trigger();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(int(agent.prompter.texts().size()), before) << agent.prompter.texts().join(QLatin1Char('|')).toStdString();
    // The menu pointer from before the edit is used again, so the rebuild has to refill the same
    // QMenu. Its actions are looked up by text once more, because the earlier ones may have been
    // replaced.
    EXPECT_EQ(menuItem(launch, QStringLiteral("Broken item")), nullptr);
    ASSERT_NE(menuItem(launch, QStringLiteral("My tool")), nullptr);
    menuItem(launch, QStringLiteral("My tool"))->trigger();
    // The third launch, after "My tool" and "Team wiki": the item that was kept still works from
    // the rebuilt menu.
    EXPECT_EQ(agent.launcher.records().size(), 3);
}

// Runs both tests once per engine, four runs in all, with the engine's name as part of the test
// name.
INSTANTIATE_TEST_SUITE_P(Engines, BoardWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
