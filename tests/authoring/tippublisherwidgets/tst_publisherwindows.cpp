// KvTipPublisher's windows offscreen over a real database: the login box,
// tagging in the selection window and the Tag All choices offered.
#include "../tippublisher/publisherfixture.h"

#include <tippublisherwidgets/publisherwindows.h>

#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace kv::tippublisher;

namespace kvtest {
namespace {

// Makes the QApplication that widgets need. Qt allows one per process and SetUp runs before each
// test, so an existing one is kept.
void application()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast this call.
    static int argc = 1;
    static char name[] = "tst_authoring_publisherwindows";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Drives the publisher's windows through their edits, buttons and models, and checks the tags in
// the selection behind them. Messages go to the scripted prompter, where a test can read them
// instead of being stopped by a box.
class PublisherWindowsTest : public PublisherTest {
protected:
    void SetUp() override
    {
        // The application comes first, because creating a widget without one ends the process.
        application();
        PublisherTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addTip(1, "TIP0000001", "Paper jams", "Open the tray.", {"PRINTER"}, "Guide|C:\\Docs\\guide.pdf");
        addTip(2, "TIP0000002", "Toner", "Shake it.", {"TONER"});
        // Every window in these tests is built from this context, so it is filled before a test
        // body starts.
        context.connection = db;
        context.serverFolder = server;
        context.programFolder = program;
        context.prompter = &prompter;
    }
    // Declared before the context, which points to it, and so destroyed after it.
    kv::prompt::ScriptedPrompter prompter;
    PublisherContext context;
};

TEST_P(PublisherWindowsTest, LoginUpperCasesTheUserButNotThePassword)
{
    TfrmQNKVLogin login(context);
    EXPECT_FALSE(login.okButton()->isEnabled());
    QTest::keyClicks(login.userEdit(), "publish");
    EXPECT_EQ(login.userEdit()->text(), "PUBLISH");
    // A user name alone enables OK; the password is still empty here.
    EXPECT_TRUE(login.okButton()->isEnabled());
    QTest::keyClicks(login.passwordEdit(), "mixed case pw");
    // A refused login returns false and leaves its message with the prompter, so the same box can
    // be tried again below.
    EXPECT_FALSE(login.login(false));
    EXPECT_EQ(prompter.texts(), QStringList({"The specified Password is invalid!"}));
    login.passwordEdit()->setText("Mixed Case pw");
    EXPECT_TRUE(login.login(false));
    EXPECT_TRUE(login.passwordEdit()->text().isEmpty());
}

TEST_P(PublisherWindowsTest, SelectionTagsTipsAndAttachments)
{
    TfrmMainForm selection(context);
    ASSERT_TRUE(selection.loadTips().ok());
    // Both model pointers are kept for the whole test: the search further down has to change the
    // rows of this model, not put another in its place.
    QAbstractItemModel *tips = selection.tipList()->model();
    QAbstractItemModel *attachments = selection.attachmentList()->model();
    ASSERT_EQ(tips->rowCount(), 2);
    // Column 0 carries the check box and column 1 the tip's id.
    const QModelIndex first = tips->index(0, 0);
    EXPECT_EQ(tips->index(0, 1).data().toString(), "TIP0000001");
    EXPECT_EQ(attachments->rowCount(), 1);
    // Setting the check state on the model is what Qt's item delegate does when the box is
    // clicked.
    tips->setData(first, Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(selection.selection().isTagged("TIP0000001"));
    attachments->setData(attachments->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(selection.selection().taggedAttachments().entries(), QStringList({"TIP0000001|Guide|C:\\Docs\\guide.pdf"}));
    tips->setData(first, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(selection.selection().isTagged("TIP0000001"));

    // Space tags the focused tip and moves to the next one.
    selection.tipList()->setCurrentIndex(first);
    QTest::keyClick(selection.tipList(), Qt::Key_Space);
    EXPECT_TRUE(selection.selection().isTagged("TIP0000001"));
    EXPECT_EQ(selection.tipList()->currentIndex().siblingAtColumn(1).data().toString(), "TIP0000002");
    QTest::keyClick(selection.tipList(), Qt::Key_Space);
    EXPECT_TRUE(selection.selection().isTagged("TIP0000002"));
    selection.selection().untagAllTips();

    // Only TIP0000002 has the keyword TONER, so one row is left, with its single hit shown in
    // column 6.
    selection.findEdit()->setText("toner");
    selection.btnFindClick();
    ASSERT_EQ(tips->rowCount(), 1);
    EXPECT_EQ(tips->index(0, 6).data().toString(), "1");

    // Every tip tagged and no attachment: Tag All offers only the attachments.
    (void)selection.selection().loadTips();
    (void)selection.selection().tagAllTips();
    // Any attachment tag left from the steps above is dropped, which leaves the Guide as the one
    // thing to tag.
    selection.selection().untagAllAttachments();
    TfrmTagAll tagAll(false, selection.selection());
    const auto buttons = tagAll.findChildren<QPushButton *>();
    // Counts the enabled buttons by caption; the bool adds 0 or 1 for each button found.
    int enabled = 0;
    for (auto *b : buttons)
        enabled += b->text() == "Tag All" && b->isEnabled();
    EXPECT_EQ(enabled, 1);
    // With every attachment tagged too, nothing is left to tag.
    (void)selection.selection().tagAttachmentsOfTagged();
    // A new box is built after the tagging, so its buttons are set from the new state.
    TfrmTagAll nothing(false, selection.selection());
    enabled = 0;
    for (auto *b : nothing.findChildren<QPushButton *>())
        enabled += b->text() == "Tag All" && b->isEnabled();
    EXPECT_EQ(enabled, 0);
}

TEST_P(PublisherWindowsTest, NextPutsTheCreationWindowInPlaceAndCancelBringsTheSelectionBack)
{
    TfrmMainForm selection(context);
    ASSERT_TRUE(selection.loadTips().ok());
    selection.tipList()->model()->setData(selection.tipList()->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    selection.show();
    QStringList waiting;
    bool selectionHidden = false;
    QString shown;
    // The click below opens a modal window and does not return until that closes. A timer of 0 ms
    // set beforehand fires inside the modal event loop, where it can look at the window and cancel
    // it.
    QTimer::singleShot(0, &selection, [&] {
        auto *create = qobject_cast<TfrmCreateDoc *>(QApplication::activeModalWidget());
        // Read while the creation window is open, because Cancel empties the history again. The
        // checks follow after the click has returned.
        waiting = context.steps->history().entries();
        selectionHidden = !selection.isVisible();
        // The cast gives null for any other kind of window; the name then stays empty and the
        // check below fails.
        if (create) {
            shown = QString::fromLatin1(create->metaObject()->className());
            create->reject();
        }
    });
    selection.btnNextClick();
    // Qt's class name includes the namespaces.
    EXPECT_EQ(shown, QStringLiteral("kv::tippublisher::TfrmCreateDoc"));
    EXPECT_EQ(waiting, QStringList{QStringLiteral("TfrmMainForm")});
    EXPECT_TRUE(selectionHidden);
    EXPECT_TRUE(selection.isVisible());
    EXPECT_TRUE(context.steps->history().isEmpty());
}

KV_DB_INSTANTIATE(PublisherWindowsTest);

} // namespace
} // namespace kvtest
