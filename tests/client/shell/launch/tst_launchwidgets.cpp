// The launch-pad windows on the offscreen platform: dropping files onto the
// manager, the properties dialog's checks, launching from the manager, and
// adding an item in the list editor.

#include "launchfixture.h"

#include <launch/widgets/launchmanager.h>
#include <launch/widgets/launchprop.h>
#include <launch/widgets/listlinksdlg.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace kv::launchpad;

namespace kvtest {
namespace {

// Creates the one QApplication a process may have on the first call and returns the same one
// afterwards. QApplication keeps a reference to argc and uses argv for its whole life, so both are
// static like the pointer; as locals they would dangle after the return.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "tst_client_shell_launch_widgets";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// Queues a step for the dialog that is about to open. A modal dialog blocks its caller in a nested
// event loop, so this has to be called before the action that opens it; the zero timer then fires
// inside that loop. If no dialog is modal by then, the assertion ends the lambda only, and the
// test itself carries on.
void onNextModal(std::function<void(QDialog *)> step)
{
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

class LaunchWidgetTest : public LaunchTest {
protected:
    void SetUp() override
    {
        // Comes before the base set-up because no widget may be constructed without a
        // QApplication.
        application();
        LaunchTest::SetUp();
    }
    std::unique_ptr<LaunchManagerController> controller()
    {
        LaunchManagerController::Options options;
        options.operId = QStringLiteral("ADMIN");
        return std::make_unique<LaunchManagerController>(db, prompter, launcher, options);
    }
};

// Three dropped files, the second cancelled: the first and third are kept.
TEST_P(LaunchWidgetTest, DroppedFilesEachGetADialog)
{
    const QStringList files{makeFile(QStringLiteral("a.txt")), makeFile(QStringLiteral("b.txt")), makeFile(QStringLiteral("c.txt"))};
    auto c = controller();
    Tfrm_LaunchManager window(*c);
    window.show();
    int shown = 0;
    // Held in a named std::function so that the lambda can pass itself on for the next dialog. It
    // captures itself and the counter by reference, so both must stay alive until dropFiles has
    // returned.
    std::function<void(QDialog *)> answer = [&](QDialog *dialog) {
        auto *props = qobject_cast<Tfrm_LaunchItemProperties *>(dialog);
        ASSERT_NE(props, nullptr);
        // The counter doubles as the index of the current file, so this also proves that the
        // dialogs come up in drop order.
        EXPECT_EQ(props->fileEdit()->text(), files[shown]);
        EXPECT_FALSE(props->inquiryItem()->isVisibleTo(props));
        props->descriptionEdit()->setText(QStringLiteral("Item %1").arg(shown));
        ++shown;
        // Queued before this dialog closes, because dropFiles goes straight on to the next file
        // and nothing else would answer that dialog. After the third there is none to wait for.
        if (shown < 3)
            onNextModal(answer);
        // The counter has already been raised, so 2 means the second file, b.txt.
        if (shown == 2)
            props->reject();
        else
            props->accept();
    };
    onNextModal(answer);
    window.dropFiles(files);
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(c->rows().size(), 2);
    EXPECT_EQ(c->rows()[0].file, files[0]);
    EXPECT_EQ(c->rows()[1].file, files[2]);
    EXPECT_EQ(window.grid()->model()->rowCount(), 2);
}

TEST_P(LaunchWidgetTest, PropertiesRefuseAMissingDescription)
{
    // Passing true makes the inquiry box appear, while in the dialogs opened by the manager it
    // stays hidden.
    LaunchItemPropsController props(prompter, true);
    LaunchRow row;
    row.file = QStringLiteral("http://intranet");
    row.inquiryItem = true;
    Tfrm_LaunchItemProperties dialog(props, row);
    dialog.show();
    EXPECT_TRUE(dialog.inquiryItem()->isVisible());
    EXPECT_TRUE(dialog.inquiryItem()->isChecked());
    // With an empty description, accept() prompts and leaves the dialog open, so the user's other
    // input is kept.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("You must fill in a description before saving the changes.")});
    QTest::keyClicks(dialog.descriptionEdit(), QStringLiteral("Intranet"));
    dialog.inquiryItem()->setChecked(false);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    // row() returns the edited values after a successful accept, including the box that was
    // cleared by hand.
    EXPECT_EQ(dialog.row().description, QStringLiteral("Intranet"));
    EXPECT_FALSE(dialog.row().inquiryItem);
}

TEST_P(LaunchWidgetTest, LaunchFromTheManager)
{
    auto c = controller();
    // Inserted before the window is built, so the window finds the row when it loads. The test
    // selects nothing itself, yet the launch action must already be enabled.
    auto id = db->insert(QStringLiteral("LAUNCH"), QStringLiteral("LAUNCH_ID"),
                         {{QStringLiteral("LAUNCHDESC"), QStringLiteral("Portal")},
                          {QStringLiteral("LAUNCHFILE"), QStringLiteral("https://portal.example")}});
    ASSERT_TRUE(id.ok());
    Tfrm_LaunchManager window(*c);
    window.show();
    EXPECT_TRUE(window.actLaunch()->isEnabled());
    window.actLaunch()->trigger();
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records()[0].target, QStringLiteral("https://portal.example"));
}

TEST_P(LaunchWidgetTest, ListEditorAddsAnItem)
{
    LinkListStore store(db);
    ListLinksController editor(store, {adminId, QStringLiteral("ADMIN"), true});
    // Loads the lists into the controller before the dialog is built on top of it.
    ASSERT_TRUE(editor.EditLinks().ok());
    TListLinksDlg dialog(editor, prompter);
    dialog.setUp();
    dialog.show();
    EXPECT_TRUE(dialog.tabs()->isVisible());
    EXPECT_FALSE(dialog.editButton()->isEnabled());
    // Has to be queued before the click below, which does not return until the properties dialog
    // has closed.
    onNextModal([](QDialog *d) {
        auto *props = qobject_cast<TLinkPropsDlg *>(d);
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(props->windowTitle(), QStringLiteral("My Kelvaro Link Item Properties"));
        EXPECT_FALSE(props->edParams->isVisible());
        // OK stays disabled until both the description and the address are filled in. It does not
        // judge the address itself; that check runs in accept().
        EXPECT_FALSE(props->okButton()->isEnabled());
        QTest::keyClicks(props->edDescription, QStringLiteral("Vendor"));
        QTest::keyClicks(props->edUrl, QStringLiteral("vendor.example"));
        EXPECT_TRUE(props->okButton()->isEnabled());
        props->accept(); // refused: no scheme
        EXPECT_TRUE(props->isVisible());
        // Replaces the whole address typed earlier. The capitals show that the scheme check
        // ignores case and that the text is kept as entered.
        props->edUrl->setText(QStringLiteral("HTTPS://vendor.example"));
        props->accept();
    });
    dialog.addButton()->click();
    ASSERT_EQ(dialog.list()->model()->rowCount(), 1);
    EXPECT_EQ(dialog.list()->model()->index(0, 1).data().toString(), QStringLiteral("HTTPS://vendor.example"));
    dialog.accept();
    // Read only after the list dialog's own accept, which does the saving. The tab before the line
    // break belongs to the empty parameters field.
    EXPECT_EQ(userData(QStringLiteral("MKVLINKS"), adminId), QStringLiteral("Vendor\tHTTPS://vendor.example\t\r\n"));
    // The single prompt comes from the address without a scheme; the second, valid accept adds
    // none.
    EXPECT_EQ(prompter.texts().size(), 1);
}

KV_DB_INSTANTIATE(LaunchWidgetTest);

} // namespace
} // namespace kvtest
