// The E-mail page's window on the offscreen platform: the folder list and
// tabs, the controls of each folder, the days box, the flag menu with its
// warning, the 30-second refresh with several rows selected, and the page
// inside the real client's main window.
#include <queuewidgets/frmemailinboxqueue.h>

#include <clientprogramfixture.h>
#include <mainform/mainform.h>

#include <grid/cellrenderregistry.h>
#include <grid/gridsupport.h>
#include <grid/viewcellrender.h>
#include <gridwidgets/gridview.h>

#include <dbfixture.h>
#include <newdb/newdatabase.h>
#include <prompter/scriptedprompter.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv::mail;

namespace {

// Drives the e-mail page as a live widget over a fresh database and temporary mail folders. The
// fixture seeds three inbox rows, and the EmailPage tests build their page from context() with the
// scripted prompter catching its warnings. They then switch folders, trigger actions or call the
// timer handler directly, and read the result from the controls, the controller's row count or the
// database. Several tests change rows by SQL behind the page's back, so that a changed row count
// shows that it has listed again. The last test leaves the fixture and lets a logged-in client
// make the page itself.
class EmailPage : public kvtest::DbTest {
protected:
    // The widget application has to exist before a test constructs its page, because Qt aborts
    // when a QWidget is made without one.
    void SetUp() override
    {
        kvtest::widgetApplication();
        kvtest::DbTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp only returns from that function, so it has
        // to be checked here before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The render registry is shared by the whole process. Clearing it first gives every test
        // the standard renders alone, whatever ran before.
        kv::grid::ClearCellRenderRegistry();
        kv::grid::RegisterStandardCellRenders();
        kv::newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("first-Password-1");
        auto created = kv::newdb::createSchema(*db, o);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        // Ids 1 to 3 with FLAG 1, which is the unread state: marking a message read later clears
        // that low bit. The row counts in the tests start from these three.
        for (int id = 1; id <= 3; ++id)
            exec(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG, SUBJECT) VALUES (:id, 'm.kve', 1, 'S')"),
                 {{QStringLiteral(":id"), id}});
        for (const char *sub : {"In", "Out", "Sent", "Deleted"})
            QDir(root.path()).mkpath(QLatin1String(sub));
    }
    // One argument sets three rights together: false takes away supervisor, mayDelete and
    // mayManage at once, so no test here covers a mixture of them.
    EmailQueueContext context(bool supervisor)
    {
        EmailQueueContext c;
        c.connection = db;
        const QString r = root.path() + QLatin1Char('/');
        // The order is In, Out, Sent, Deleted, and the paths end with a slash. They must name the
        // directories made in SetUp.
        c.folders = {r + QStringLiteral("In/"), r + QStringLiteral("Out/"), r + QStringLiteral("Sent/"),
                     r + QStringLiteral("Deleted/")};
        c.supervisor = supervisor;
        c.mayDelete = supervisor;
        c.mayManage = supervisor;
        c.flagCaptions = defaultFlagCaptions();
        // One caption differs from the defaults, so the menu test can tell that the page takes its
        // captions from the context.
        c.flagCaptions[0] = QStringLiteral("Urgent");
        return c;
    }
    // Made anew for each test and removed with its contents when the fixture goes.
    QTemporaryDir root;
    // The page keeps a pointer to this prompter. Pages are locals of the test bodies, so they are
    // gone before the fixture and its prompter are.
    kv::prompt::ScriptedPrompter prompter;
};

} // namespace

TEST_P(EmailPage, FoldersShowTheirControls)
{
    TfrmEmailInboxQueue page(context(true), &prompter);
    page.resize(1000, 600);
    // A child widget reports isVisible() as false until its window is shown, so the checks on
    // pnlDays and StatusBar below depend on this call.
    page.show();
    EXPECT_EQ(page.lblTitle->text(), QStringLiteral("E-Mail Inbox"));
    EXPECT_EQ(page.cbFolders->count(), 4);
    EXPECT_EQ(page.tabFolders->count(), 4);
    EXPECT_EQ(page.controller().rowCount(), 3);
    ASSERT_NE(page.gridView(), nullptr);
    EXPECT_EQ(page.mnuColours.first()->text(), QStringLiteral("Urgent"));

    // What one folder must show. The flags stand for the visibility of actions and panels, not for
    // whether they are enabled.
    struct Row {
        MailFolder folder; const char *title; bool resend, link, resubmit, edit, days, status;
    };
    // The Inbox comes last because the page opens on it: setting an index that is already current
    // emits no change signal, so as the first row it would test no switch.
    const Row rows[] = {
        {MailFolder::Outbox, "E-Mail Outbox", false, false, true, true, false, true},
        {MailFolder::Sent, "E-Mail Sent Messages", true, false, false, false, true, true},
        {MailFolder::Deleted, "E-Mail Deleted Messages", false, false, false, false, false, true},
        {MailFolder::Inbox, "E-Mail Inbox", false, true, false, false, false, false},
    };
    // Starting with false gives Outbox by the list, Sent by the tabs, Deleted by the list and
    // Inbox by the tabs.
    bool viaTabs = false;
    for (const Row &r : rows) {
        // Half through the folder list, half through the tabs: both switch.
        if (viaTabs)
            page.tabFolders->setCurrentIndex(int(r.folder));
        else
            page.cbFolders->setCurrentIndex(int(r.folder));
        viaTabs = !viaTabs;
        EXPECT_EQ(page.lblTitle->text(), QLatin1String(r.title));
        // Whichever control made the switch, the other must follow. The enum value serves as index
        // in both, so their entries have to keep the order of MailFolder.
        EXPECT_EQ(page.cbFolders->currentIndex(), int(r.folder));
        EXPECT_EQ(page.tabFolders->currentIndex(), int(r.folder));
        EXPECT_EQ(page.actReSend->isVisible(), r.resend) << r.title;
        EXPECT_EQ(page.actLinkInquiry->isVisible(), r.link) << r.title;
        EXPECT_EQ(page.actReSubmit->isVisible(), r.resubmit) << r.title;
        EXPECT_EQ(page.actEdit->isVisible(), r.edit) << r.title;
        EXPECT_EQ(page.pnlDays->isVisible(), r.days) << r.title;
        EXPECT_EQ(page.StatusBar->isVisible(), r.status) << r.title;
        // The bar is hidden for the Inbox, so its text is compared only where it can be seen.
        if (r.status)
            EXPECT_EQ(page.StatusBar->text(), refreshDisabledText());
        ASSERT_NE(page.gridView(), nullptr);
        // The grid is fetched again after the switch on purpose: a pointer kept from the previous
        // folder would not be the one now shown.
        EXPECT_EQ(page.gridView()->grid(), page.controller().grid()) << "the view shows the folder's new grid";
    }
}

TEST_P(EmailPage, ImageHeadersShowTheirPictures)
{
    TfrmEmailInboxQueue page(context(true), &prompter);
    page.resize(1000, 400);
    page.show();
    QHeaderView *header = page.gridView()->header();
    // The Read Flag column's header (IMG2) shows the closed envelope: its
    // paper colour is somewhere in the middle of the section.
    const QImage grabbed = header->grab().toImage();
    // Section positions are viewport coordinates. They serve directly as x in the grabbed image as
    // long as one image pixel is one widget pixel.
    const int left = header->sectionViewportPosition(0);
    // The colour is sampled from the picture itself, so the test names no fixed colour and still
    // holds if the picture is redrawn.
    const QColor paper = emailHeaderImages()[2].pixelColor(8, 8);
    bool found = false;
    // The search stays within section 0, so a matching pixel in another column does not count.
    // Testing found in both conditions ends the outer loop too.
    for (int x = left; x < left + header->sectionSize(0) && !found; ++x)
        for (int y = 0; y < grabbed.height() && !found; ++y)
            found = grabbed.pixelColor(x, y) == paper;
    EXPECT_TRUE(found);
}

// Without the rights the list and the tabs both lose one of their four folders, and Delete is
// hidden altogether rather than shown disabled.
TEST_P(EmailPage, NonSupervisorHasNoDeletedFolderNorDelete)
{
    TfrmEmailInboxQueue page(context(false), &prompter);
    page.show();
    EXPECT_EQ(page.cbFolders->count(), 3);
    EXPECT_EQ(page.tabFolders->count(), 3);
    EXPECT_FALSE(page.actDelete->isVisible());
}

TEST_P(EmailPage, DaysBoxEnterListsAgain)
{
    TfrmEmailInboxQueue page(context(true), &prompter);
    page.show();
    page.selectFolder(MailFolder::Sent);
    // The message is 20 days old: outside a range of 7 days, inside one of 30. It is inserted
    // after the folder was opened, so only a new listing can bring it in.
    exec(QStringLiteral("INSERT INTO EMAILSENTBOX (SENTBOX_ID, DATESENT, MSGTO) VALUES (1, :d, 'a@x')"),
         {{QStringLiteral(":d"), QDateTime::currentDateTime().addDays(-20)}});
    EXPECT_EQ(page.controller().rowCount(), 0);
    page.edDays->setText(QStringLiteral("nonsense"));
    QTest::keyClick(page.edDays, Qt::Key_Return);
    // Text that is not a number is replaced in the box by 7. The list stays empty because 20 days
    // is more than 7.
    EXPECT_EQ(page.edDays->text(), QStringLiteral("7"));
    EXPECT_EQ(page.controller().rowCount(), 0);
    page.edDays->setText(QStringLiteral("30"));
    QTest::keyClick(page.edDays, Qt::Key_Return);
    // Return with 30 in the box lists again, and the message from 20 days ago now falls within the
    // range.
    EXPECT_EQ(page.controller().rowCount(), 1);
}

TEST_P(EmailPage, FlagMenuAndTheWarningForAGoneMessage)
{
    TfrmEmailInboxQueue page(context(true), &prompter);
    page.show();
    auto *grid = page.controller().grid();
    ASSERT_TRUE(grid->SelectId(2));
    // Brings the actions in line with the selection just made from code, before isEnabled() is
    // read.
    page.UpdateActions();
    // QAction ignores trigger() while it is disabled, so without this check a wrong state would
    // only show up as an unchanged FLAG below.
    ASSERT_TRUE(page.mnuColours.at(2)->isEnabled());
    page.mnuColours.at(2)->trigger(); // Green
    // FLAG goes from 1 to 0x0301: the entry at index 2 puts 3 into the second byte, and the unread
    // bit in the low byte stays.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT FLAG FROM EMAILINBOX WHERE EMAILINBOX_ID = 2"))->toInt(), 0x0301);
    page.mnuMarkRead->trigger();
    // Marking read clears the low bit alone, 0x0301 to 0x0300, so the colour survives.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT FLAG FROM EMAILINBOX WHERE EMAILINBOX_ID = 2"))->toInt(), 0x0300);
    EXPECT_TRUE(prompter.prompts().isEmpty());

    ASSERT_TRUE(grid->SelectId(2));
    // The row goes behind the page's back, after it was selected, so the next command acts on a
    // message that no longer exists.
    exec(QStringLiteral("DELETE FROM EMAILINBOX WHERE EMAILINBOX_ID = 2"));
    page.mnuMarkUnread->trigger();
    // An ASSERT, since first() may not be called on an empty list.
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().first().kind, kv::prompt::Kind::Warning);
    EXPECT_EQ(prompter.prompts().first().text, messageGoneText());
    // After the warning the page has listed again: three rows less the deleted one.
    EXPECT_EQ(page.controller().rowCount(), 2);

    // Outside the Inbox the list has no flag menu.
    page.selectFolder(MailFolder::Outbox);
    EXPECT_FALSE(page.mnuMarkUnread->isEnabled());
}

// Commands nobody answers yet are offered disabled, whatever the selection;
// the double-click does nothing then. Once answered they follow the selection.
TEST_P(EmailPage, CommandsNobodyAnswersStayDisabled)
{
    TfrmEmailInboxQueue page(context(true), &prompter);
    page.show();
    auto *grid = page.controller().grid();
    // A row is selected so that a missing selection cannot be the reason for the disabled actions
    // below.
    ASSERT_TRUE(grid->SelectId(2));
    page.UpdateActions();
    for (QAction *a : {page.actOpen, page.actDelete, page.actLinkInquiry})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    const QModelIndex row = page.gridView()->model()->index(0, 0);
    ASSERT_TRUE(row.isValid());
    Q_EMIT page.gridView()->doubleClicked(row); // the list's double-click
    // Calls the timer's handler directly, so the test need not wait for a real tick.
    page.tmrRefreshTimer();
    EXPECT_FALSE(page.actLinkInquiry->isEnabled()) << "the refresh tick keeps it disabled";
    EXPECT_TRUE(prompter.prompts().isEmpty());

    QStringList ran;
    for (const char *command : {"Open", "Delete", "LinkInquiry"}) {
        const QString name = QLatin1String(command);
        // name is captured by copy because the handler runs after this loop pass has ended; ran is
        // shared by reference so the order of calls is recorded.
        page.onCommand(name, [&ran, name] { ran << name; });
    }
    ASSERT_TRUE(grid->SelectId(2));
    page.UpdateActions();
    for (QAction *a : {page.actOpen, page.actDelete, page.actLinkInquiry})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    Q_EMIT page.gridView()->doubleClicked(row); // the list's double-click
    page.actLinkInquiry->trigger();
    // The double-click ran Open and the trigger ran LinkInquiry. Delete has a handler too but was
    // not triggered, so it must not appear.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("Open"), QStringLiteral("LinkInquiry")}));
}

TEST_P(EmailPage, AutomaticRefreshWaitsWhileSeveralRowsAreSelected)
{
    TfrmEmailInboxQueue page(context(true), &prompter);
    // Without a handler the action would stay disabled whatever is selected, and the enabled check
    // further down could not pass.
    page.onCommand(QStringLiteral("LinkInquiry"), [] {}); // answered, as the composer will
    page.show();
    EXPECT_TRUE(page.tmrRefresh->isActive());
    EXPECT_EQ(page.tmrRefresh->interval(), 30000);
    auto *grid = page.controller().grid();
    // Plain Select adds to what is selected, so the second call leaves two rows selected instead
    // of moving the selection.
    grid->selectionModel()->select(grid->model()->indexOfRow(0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->indexOfRow(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A fourth message makes a refresh visible: the count stays at 3 while the tick is held back
    // and becomes 4 once it lists.
    exec(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG) VALUES (9, 'n.kve', 1)"));
    page.tmrRefreshTimer();
    EXPECT_EQ(page.controller().rowCount(), 3) << "no refresh";
    EXPECT_TRUE(page.StatusBar->isVisible());
    EXPECT_EQ(page.StatusBar->text(), multipleSelectedText());
    EXPECT_TRUE(page.actLinkInquiry->isEnabled());

    // With the selection gone the next tick lists again and hides the notice, and the timer is
    // still running for later ticks.
    grid->selectionModel()->clearSelection();
    page.tmrRefreshTimer();
    EXPECT_EQ(page.controller().rowCount(), 4);
    EXPECT_FALSE(page.StatusBar->isVisible());
    EXPECT_TRUE(page.tmrRefresh->isActive());

    // Away from the Inbox the timer does nothing.
    page.selectFolder(MailFolder::Sent);
    exec(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG) VALUES (10, 'o.kve', 1)"));
    page.tmrRefreshTimer();
    EXPECT_EQ(page.StatusBar->text(), refreshDisabledText());
}

// TEST_P bodies run only through an instantiation, which supplies the database parameter for the
// cases above.
KV_DB_INSTANTIATE(EmailPage);

TEST(EmailPageInClient, TheMainWindowMakesThePageOnTheEmailTab)
{
    // The server is declared before the client, so it is destroyed after it and outlives the
    // client's use of it.
    auto server = kvtest::DemoServer::create(kvtest::Engine::SQLite);
    ASSERT_NE(server, nullptr);
    kvtest::LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_TRUE(form->isTabVisible(kv::client::Page::Email));
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Email));
    // qobject_cast gives null both when there is no form and when the form is of another class, so
    // the one check below covers both.
    auto *page = qobject_cast<TfrmEmailInboxQueue *>(form->pageForm(kv::client::Page::Email));
    ASSERT_NE(page, nullptr) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    // Later checks are relative to this count, so they do not depend on how many messages the demo
    // data holds.
    const int rows = page->controller().rowCount();
    EXPECT_GT(rows, 0) << "the demo's received mail";
    EXPECT_EQ(form->tabCaption(kv::client::Page::Email), QStringLiteral("E-Mail (%1)").arg(rows));
    EXPECT_EQ(page->cbFolders->count(), 4) << "MGRACE is a supervisor";
    // Each activation lists again.
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    // Deletes exactly one message over a second connection, so the page can learn of it only by
    // reading the table again.
    ASSERT_TRUE((*c)->execute(QStringLiteral("DELETE FROM EMAILINBOX WHERE EMAILINBOX_ID = (SELECT MIN(EMAILINBOX_ID) FROM EMAILINBOX)")).ok());
    // Going to another tab first is needed, because setting the current index to itself emits no
    // signal and would activate nothing.
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Current));
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Email));
    // The page is kept and reused: a return to the tab lists again in the same object.
    EXPECT_EQ(form->pageForm(kv::client::Page::Email), page);
    EXPECT_EQ(page->controller().rowCount(), rows - 1);
    EXPECT_EQ(form->tabCaption(kv::client::Page::Email), QStringLiteral("E-Mail (%1)").arg(rows - 1));
}
