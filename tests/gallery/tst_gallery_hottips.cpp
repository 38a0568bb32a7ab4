// The knowledge-base windows in the window gallery, over the demo server
// folder: finder, manager, editor and its template picker, viewer, print
// dialog, attachment dialog, and the category and product tree with its
// product dialog.
#include <client/hottips/tipattachments.h>
#include <hottipswidgets/attachmentbrowser.h>
#include <hottipswidgets/catprodtreeedit.h>
#include <hottipswidgets/frmhottipsfind.h>
#include <hottipswidgets/frmhottipsmanager.h>
#include <hottipswidgets/hottipseditor.h>
#include <hottipswidgets/viewhottipdlg.h>

#include <clientprogramfixture.h>

#include <db/connection.h>
#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {

using namespace kv::hottips;

// One context with a shared connection, prompter and launcher serves all the windows. The chosen
// tip is prepared first, because the windows read it from the database. Each window then lives in
// its own block, so it is destroyed before the next one opens and cannot keep a tip busy for its
// successor.
TEST(Gallery, HotTipWindows)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    HotTipContext context;
    context.connection = *c;
    context.rights.operId = QStringLiteral("MGRACE");
    // All rights are switched on, so that no part of a window is left out of its picture for lack
    // of permission.
    context.rights.featureHotTips = context.rights.allPending = context.rights.myPending = true;
    context.rights.inactive = context.rights.templates = context.rights.supervisor = true;
    context.serverFolder = server->serverFolder();
    int number = 900;
    // The counter is raised before it is used, so the first number handed out is 901. It is
    // captured by reference and has to outlive every copy of the context.
    context.nextTipNumber = [&number] { return QString::number(++number); };
    context.prompter = &prompter;
    context.launcher = &launcher;
    TaggedHotTips tagged;
    // The context holds plain pointers to the prompter, the launcher and this object. They are all
    // locals of the test and outlive the windows in the blocks below.
    context.tagged = &tagged;
    auto first = (*c)->scalar(QStringLiteral("SELECT MIN(HOTTIPS_ID) FROM HOTTIPS WHERE TIPSTATUS = 'Active'"));
    ASSERT_TRUE(first.ok());
    const qint64 tipKey = first->toLongLong();
    // MIN over no matching rows yields NULL, which converts to 0. This check therefore stops the
    // test when there is no active tip.
    ASSERT_GT(tipKey, 0);
    // Two attachments: a checklist in the tip's folder and a web page.
    const QString folder = tipAttachmentFolder(server->serverFolder(), QStringLiteral("1"));
    // Opening a file for writing does not create missing folders, so the path has to exist first.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile checklist(folder + QStringLiteral("/checklist.txt"));
    ASSERT_TRUE(checklist.open(QIODevice::WriteOnly));
    checklist.write("1. Open the invoice.\n");
    // Closing writes the buffered text to disk before any window looks at the file.
    checklist.close();
    // TIPATTACH holds one attachment per line as title, bar, location, each line ended by CR LF.
    // The first location is the path of the file just written, the second a web address.
    ASSERT_TRUE((*c)->execute(QStringLiteral("UPDATE HOTTIPS SET TIP_EMAIL = 1, TIP_PRINT = 1, TIPATTACH = :a WHERE HOTTIPS_ID = :k"),
                              {{QStringLiteral(":a"), QStringLiteral("Checklist|%1\r\nVendor page|https://vendor.example/reprint\r\n")
                                                          .arg(checklist.fileName())},
                               {QStringLiteral(":k"), tipKey}})
                    .ok());

    {
        TFrmHotTipsFind finder(context);
        // The button's handler is called directly, so the search runs without simulating a click.
        finder.btnFindClick();
        // Row 0 exists only when the search found something, so tagging is skipped for an empty
        // result.
        if (finder.finder().rowCount() > 0)
            finder.finder().tagTip(0);
        save(finder, QStringLiteral("TFrmHotTipsFind"), QSize(980, 600));
    }
    {
        TFrmHotTipsManager manager(context);
        manager.selectTip(tipKey);
        save(manager, QStringLiteral("TFrmHotTipsManager"), QSize(1000, 620));
    }
    {
        THotTipsEditor editor(context);
        // Loading can fail, and the Required policy makes the lock part of that. The pictures make
        // sense only for a loaded tip, so a failure ends the test.
        ASSERT_TRUE(editor.EditHotTip(tipKey, HotTipEditorModel::LockPolicy::Required));
        save(editor, QStringLiteral("THotTipsEditor"), QSize(720, 540));
        // Pages count from 0, so this turns to the second one for a further picture of the same
        // editor.
        editor.RzPageControl1->setCurrentIndex(1);
        save(editor, QStringLiteral("THotTipsEditor-body"), QSize(720, 540));
        // The selector works on the editor's own model and must not outlive the editor, which is
        // why it shares this block.
        THotTipsTemplateSelector selector(editor.model());
        save(selector, QStringLiteral("THotTipsTemplateSelector"), QSize(360, 300));
    }
    {
        TViewHotTipDlg viewer(context);
        // A tip that does not load ends the test here, so an empty viewer is never saved as a
        // picture.
        ASSERT_TRUE(viewer.LoadHotTip(tipKey));
        save(viewer, QStringLiteral("TViewHotTipDlg"), QSize(640, 480));
    }
    {
        TfrmHotTipReports print(context, QStringLiteral("1"));
        save(print, QStringLiteral("TfrmHotTipReports"), QSize(420, 260));
    }
    {
        TFrmHotTipAttachProps props(context);
        props.edtTitle->setText(QStringLiteral("Checklist"));
        props.edtLocation->setText(QStringLiteral("www.example.test"));
        // The timer's handler is called by hand after the text is set, so the picture does not
        // depend on waiting for the timer to fire.
        props.tmr1Timer();
        save(props, QStringLiteral("TFrmHotTipAttachProps"), QSize(480, 130));
    }
    {
        TfrmCatProdTreeEdit tree(context);
        save(tree, QStringLiteral("TfrmCatProdTreeEdit"), QSize(540, 420));
        // The product dialog is given the tree held by the window above, so that window has to
        // stay alive while the dialog is in use.
        TfrmProdEdit product(tree.tree(), 1, &prompter);
        product.SetProduct({QStringLiteral("LASER"), QStringLiteral("Laser printer"), QStringLiteral("Office printers")});
        save(product, QStringLiteral("TfrmProdEdit"), QSize(420, 260));
    }
}

} // namespace
} // namespace kvtest
