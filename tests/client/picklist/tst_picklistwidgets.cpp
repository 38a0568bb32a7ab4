// The pick-list widgets on the offscreen platform: typing completes, the
// look-up dialog picks, adding an item needs the right, the options dialog
// keeps a caption, and plain edits bound through the registry.

#include "picklistfixture.h"

#include <picklist/listeditcontroller.h>
#include <picklist/picklistregistry.h>
#include <picklist/widgets/itemeditdlg.h>
#include <picklist/widgets/listeditcnfgdlg.h>
#include <picklist/widgets/listeditdlg.h>
#include <picklist/widgets/orvlistedit.h>
#include <picklist/widgets/picklisteditdlg.h>
#include <picklist/widgets/picklists.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace kv::picklist;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Builds the application on the first call and returns the same one afterwards. QApplication keeps
// referring to argc and argv, so they are static and outlive this call. The object is not deleted,
// so it is still there when the last widget goes.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "tst_client_picklist_widgets";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// Runs `step` on the next modal dialog once it is shown.
void onNextModal(std::function<void(QDialog *)> step)
{
    // A modal dialog blocks its caller until it closes, so the step must be queued before the
    // dialog is opened; the zero timer then fires inside the dialog's own event loop. The step is
    // captured by value because this function has returned by that time. It has to close the
    // dialog, or the test would wait for ever.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

// Adds a list of three items to the database fixture. In value order they are Closed, Open and
// Opened, at rows 0, 1 and 2, which is what the row numbers in the tests below refer to.
class PickListWidgetTest : public PickListTest {
protected:
    void SetUp() override
    {
        // Qt requires the application object before a widget is constructed.
        application();
        PickListTest::SetUp();
        // The base SetUp returns normally after a skip or a failure, so the state is tested again
        // before rows are added.
        if (IsSkipped() || HasFatalFailure())
            return;
        listsId = addList(QStringLiteral("INQUIRY"), QStringLiteral("STATUS"), QStringLiteral("Inquiry status"));
        addItem(listsId, QStringLiteral("Opened"), QStringLiteral("Just opened"));
        addItem(listsId, QStringLiteral("Open"), QStringLiteral("Being worked on"));
        addItem(listsId, QStringLiteral("Closed"));
    }

    // Returns a shown edit bound to the list that SetUp filled. The caller owns it, and no
    // permissions are set on it.
    std::unique_ptr<TorvListEdit> control()
    {
        auto edit = std::make_unique<TorvListEdit>(*store, prompter);
        edit->setListTable(QStringLiteral("INQUIRY"));
        edit->setListField(QStringLiteral("STATUS"));
        edit->show();
        return edit;
    }

    int listsId = 0;
};

TEST_P(PickListWidgetTest, TypingCompletes)
{
    auto edit = control();
    // After "op" the edit shows Open with "en" selected. The next keys e and n type over that
    // selection, and the last e no longer fits Open, so the text moves on to Opened with "d"
    // selected.
    QTest::keyClicks(edit.get(), QStringLiteral("op"));
    EXPECT_EQ(edit->text(), QStringLiteral("Open"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("en"));
    QTest::keyClicks(edit.get(), QStringLiteral("ene"));
    EXPECT_EQ(edit->text(), QStringLiteral("Opened"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("d"));
    // Backspace does not complete again.
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Opene"));
}

TEST_P(PickListWidgetTest, PickByTheLookupDialog)
{
    auto edit = control();
    edit->setMaxLength(4);
    onNextModal([](QDialog *dialog) {
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("vstListItems"));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Inquiry status"));
        ASSERT_EQ(tree->model()->rowCount(), 3);
        EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("Closed"));
        tree->setCurrentIndex(tree->model()->index(2, 0));
        dialog->accept();
    });
    // The call returns after the dialog has closed, so the edit can be checked on the next line.
    edit->button()->trigger();
    // Opened, cut to the edit's four characters.
    EXPECT_EQ(edit->text(), QStringLiteral("Open"));

    // OK with nothing focused empties the edit.
    onNextModal([](QDialog *dialog) {
        dialog->findChild<QTreeView *>()->setCurrentIndex(QModelIndex());
        dialog->accept();
    });
    edit->ButtonClick();
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_P(PickListWidgetTest, RightButtonLookupIsNotCut)
{
    auto edit = control();
    edit->setMaxLength(4);
    edit->setLookupOnRightClick(true);
    onNextModal([](QDialog *dialog) {
        auto *tree = dialog->findChild<QTreeView *>();
        tree->setCurrentIndex(tree->model()->index(2, 0));
        dialog->accept();
    });
    // The release alone opens the look-up; no press is sent before it.
    QTest::mouseRelease(edit.get(), Qt::RightButton);
    // QLineEdit itself cuts text set beyond its limit; the control handed it
    // the whole value.
    EXPECT_EQ(edit->controller().dialog().selectedValue(), QStringLiteral("Opened"));
}

TEST_P(PickListWidgetTest, AddItemWithTheRight)
{
    auto edit = control();
    // These rights give PermAdd alone. Insert is therefore enabled and edit is not, while the
    // default button is hidden and not just disabled.
    edit->SetPermissions(permissionFlags({true, false, false}));
    onNextModal([](QDialog *dialog) {
        auto *insert = dialog->findChild<QAction *>(QStringLiteral("BtnDbinsert"));
        ASSERT_NE(insert, nullptr);
        EXPECT_TRUE(insert->isEnabled());
        EXPECT_FALSE(dialog->findChild<QAction *>(QStringLiteral("BtnDbedit"))->isEnabled());
        EXPECT_FALSE(dialog->findChild<QAction *>(QStringLiteral("rzBtnDefault"))->isVisible());
        // This step is queued from within the first one, before insert opens the item dialog on
        // top. The trigger below then blocks until that dialog is accepted.
        onNextModal([](QDialog *item) {
            auto *edit = qobject_cast<TItemEditDlg *>(item);
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit->valueEdit(), QStringLiteral("Pending"));
            QTest::keyClicks(edit->descriptionEdit(), QStringLiteral("Waiting for the customer"));
            item->accept();
        });
        insert->trigger();
        auto *tree = dialog->findChild<QTreeView *>();
        // The three items from SetUp and the new one make 4. The new row is the current one, so
        // accepting the dialog hands Pending to the edit.
        EXPECT_EQ(tree->model()->rowCount(), 4);
        EXPECT_EQ(tree->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Pending"));
        dialog->accept();
    });
    edit->ButtonClick();
    EXPECT_EQ(edit->text(), QStringLiteral("Pending"));
    EXPECT_TRUE(storedValues(listsId).contains(QStringLiteral("Pending")));
}

// SetPermissions is not called, so the look-up offers picking and nothing else. Rejecting the
// dialog leaves the edit as it was, here empty.
TEST_P(PickListWidgetTest, AddItemWithoutTheRight)
{
    auto edit = control();
    onNextModal([](QDialog *dialog) {
        auto *insert = dialog->findChild<QAction *>(QStringLiteral("BtnDbinsert"));
        EXPECT_FALSE(insert->isEnabled());
        // A trigger that slips through still adds nothing.
        qobject_cast<TListEditDlg *>(dialog)->BtnDbinsertClick();
        dialog->reject();
    });
    edit->ButtonClick();
    EXPECT_EQ(storedValues(listsId).size(), 3);
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_P(PickListWidgetTest, OptionsDialogKeepsACaption)
{
    TListEditCnfgDlg dialog(prompter);
    dialog.setValues(QString(), false, false);
    dialog.show();
    // Closing by reject is refused too while the caption is empty, so there is no way round the
    // rule by cancelling. Once a caption has been typed, the same call closes the dialog.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("A list must have a caption")});
    QTest::keyClicks(dialog.captionEdit(), QStringLiteral("Status"));
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_P(PickListWidgetTest, RegistryBindsAPlainEdit)
{
    PickListRegistry registry(db);
    PickLists binder(registry, prompter, {true, true, true});
    QLineEdit first;
    QLineEdit second;
    ASSERT_TRUE(binder.AttachPickList(&first, QStringLiteral("INQUIRY"), QStringLiteral("STATUS")));
    ASSERT_TRUE(binder.AttachPickList(&second, QStringLiteral("inquiry"), QStringLiteral("status")));
    // The tag ties an edit to its kit, so equal tags show that the two spellings of the names
    // share one.
    EXPECT_EQ(PickLists::tag(&first), PickLists::tag(&second));
    first.show();
    first.setText(QStringLiteral("xyz"));
    // With the whole text selected the key replaces it, so the prefix is "c" and not "xyzc", and
    // Closed is found.
    first.selectAll();
    QTest::keyClicks(&first, QStringLiteral("c"));
    EXPECT_EQ(first.text(), QStringLiteral("Closed"));
    EXPECT_EQ(first.selectedText(), QStringLiteral("losed"));

    onNextModal([](QDialog *dialog) {
        auto *grid = dialog->findChild<QTableView *>();
        ASSERT_NE(grid, nullptr);
        // The editor opens on the item that matches the edit's present text, Closed at row 0.
        EXPECT_EQ(grid->currentIndex().row(), 0); // on Closed
        EXPECT_TRUE(dialog->findChild<QAction *>(QStringLiteral("BtnDbinsert"))->isEnabled());
        grid->selectRow(1);
        dialog->accept();
    });
    binder.buttonClick(&first);
    EXPECT_EQ(first.text(), QStringLiteral("Open"));
    // One detach for each attach brings the use count of the shared kit back to zero while the
    // registry and both edits still exist.
    binder.DetachPickList(&first);
    binder.DetachPickList(&second);
}

TEST_P(PickListWidgetTest, RegistryEditorWithoutRights)
{
    PickListRegistry registry(db);
    // The empty braces leave the rights at their defaults, which grant nothing. The editor still
    // opens, so that a value can be picked, but its four change actions are disabled.
    PickLists binder(registry, prompter, {});
    QLineEdit edit;
    ASSERT_TRUE(binder.AttachPickList(&edit, QStringLiteral("INQUIRY"), QStringLiteral("STATUS")));
    onNextModal([](QDialog *dialog) {
        for (const char *name : {"BtnDbinsert", "BtnDbedit", "BtnDbdelete", "BtnOptions"})
            EXPECT_FALSE(dialog->findChild<QAction *>(QString::fromLatin1(name))->isEnabled()) << name;
        dialog->reject();
    });
    binder.buttonClick(&edit);
    EXPECT_TRUE(edit.text().isEmpty());
}

KV_DB_INSTANTIATE(PickListWidgetTest);

} // namespace
} // namespace kvtest
