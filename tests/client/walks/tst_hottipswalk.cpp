// The knowledge-base walk through the real client, on SQLite and PostgreSQL:
// MGRACE presses Hot Tips, finds a tip by its keyword, tags it (the tag pane
// then counts it) and opens it in the viewer; then, through Options > Hot
// Tips Maintenance, edits the tip: files it under a product, changes its
// keyword and attaches a file from her own disk, which is stored in the
// tip's folder of the server folder. Meanwhile another workstation is
// refused the same tip while it is open, and may edit it once it is closed.
#include <clientprogramfixture.h>
#include <hottipsactions.h>
#include <testsupport.h>

#include <client/hottips/hottipeditor.h>
#include <client/hottips/tipattachments.h>
#include <hottipswidgets/attachmentbrowser.h>
#include <hottipswidgets/catprodtreeedit.h>
#include <hottipswidgets/frmhottipsfind.h>
#include <hottipswidgets/frmhottipsmanager.h>
#include <hottipswidgets/hottipseditor.h>
#include <hottipswidgets/viewhottipdlg.h>

#include <grid/gridsupport.h>
#include <gridwidgets/gridview.h>
#include <mainform/mainform.h>

#include <db/connection.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <spellingwidgets/spellhighlighter.h>
#include <QTextBrowser>
#include <QTreeView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::hottips;

class HotTipsWalk : public DemoServerWalk {};

TEST_P(HotTipsWalk, FindTagOpenEditKeywordAndAttach)
{
    // The demo's first tip, which its manager allows to be mailed.
    const qint64 key = value(QStringLiteral("SELECT HOTTIPS_ID FROM HOTTIPS WHERE TIPDESC = 'Reprinting an invoice'")).toLongLong();
    ASSERT_GT(key, 0);
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE HOTTIPS SET TIP_EMAIL = 1, TIP_PRINT = 1 WHERE HOTTIPS_ID = :k"), {{":k", key}}).ok());
    const QString tipId = value(QStringLiteral("SELECT TIPID FROM HOTTIPS WHERE HOTTIPS_ID = :k"), {{":k", key}}).toString();
    const int attachmentsBefore =
        int(attachmentLines(value(QStringLiteral("SELECT TIPATTACH FROM HOTTIPS WHERE HOTTIPS_ID = :k"), {{":k", key}}).toString()).size());

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *tagPane = form->statusBar()->findChild<QLabel *>(QStringLiteral("gsHotTips"));
    ASSERT_NE(tagPane, nullptr);
    EXPECT_EQ(tagPane->text(), "No Tags");

    // Hot Tips: search the keyword, tag the tip, open it.
    bool viewed = false;
    auto found = whenModal<TFrmHotTipsFind>([&](TFrmHotTipsFind &w) {
        w.edtSearch->setText(QStringLiteral("reprint"));
        QTest::mouseClick(w.btnFind, Qt::LeftButton);
        ASSERT_EQ(w.finder().rowCount(), 1);
        EXPECT_EQ(w.finder().tipAt(0)->TipId, tipId);
        EXPECT_TRUE(w.btnPrint->isEnabled());
        QTest::mouseClick(w.btnTagAll, Qt::LeftButton);
        EXPECT_TRUE(w.chkTagMemo->isChecked());
        EXPECT_EQ(w.browser->count(), attachmentsBefore);
        EXPECT_EQ(w.finder().index(0, HotTipFinder::ColTag).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        whenModal<TViewHotTipDlg>([&](TViewHotTipDlg &v) {
            viewed = true;
            EXPECT_EQ(v.lblTipName->text(), "Reprinting an invoice");
            EXPECT_TRUE(v.edTipBody->toPlainText().contains("Step by step: Reprinting an invoice."));
            EXPECT_TRUE(v.btnEditHotTip->isVisible());
            QTest::mouseClick(v.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        });
        const QRect row = w.vstHotTips->visualRect(w.finder().index(0, HotTipFinder::ColDescription));
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(w.vstHotTips->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(w.vstHotTips->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseClick(w.btnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_HotTips"))->trigger();
    ASSERT_TRUE(*found);
    EXPECT_TRUE(viewed);
    EXPECT_EQ(stlTaggedHotTips().count(), 1);
    EXPECT_EQ(tagPane->text(), "1 Tagged");

    // A file on MGRACE's own disk to attach.
    QTemporaryDir home;
    const QString local = home.filePath(QStringLiteral("reprint steps.txt"));
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1. Open the invoice.\n");
    }

    // Hot Tips Maintenance: edit the tip.
    bool edited = false, attached = false, refusedElsewhere = false;
    auto managed = whenModal<TFrmHotTipsManager>([&](TFrmHotTipsManager &m) {
        ASSERT_TRUE(m.selectTip(key));
        ASSERT_TRUE(m.btnNewEdit->isEnabled());
        whenModal<THotTipsEditor>([&](THotTipsEditor &e) {
            edited = true;
            EXPECT_TRUE(e.model().holdsLock());
            EXPECT_NE(e.rveSpelling, nullptr) << "the body is checked as it is typed (the system's American dictionary)";
            // Another workstation is refused the tip while it is open here.
            {
                HotTipContext other = client.program->hotTipsActions()->context();
                other.connection = second;
                HotTipEditorModel elsewhere(other);
                auto r = elsewhere.EditHotTip(key, HotTipEditorModel::LockPolicy::Required);
                refusedElsewhere = !r.ok() && r.error() == editLockRefused();
                // Its viewer's edit link opens the tip read-only, and says why.
                kv::prompt::ScriptedPrompter otherPrompter;
                other.prompter = &otherPrompter;
                THotTipsEditor readOnly(other);
                ASSERT_TRUE(readOnly.EditHotTip(key, HotTipEditorModel::LockPolicy::OrReadOnly));
                EXPECT_FALSE(readOnly.btnOk->isEnabled());
                EXPECT_TRUE(readOnly.edtDescription->isReadOnly());
                EXPECT_EQ(readOnly.windowTitle(), "Hot Tips Editor [Read-Only]");
                EXPECT_EQ(otherPrompter.texts(), QStringList({editLockRefused()}));
            }
            // Options: a category that has products, then its first product.
            for (int i = 0; i < e.edCategory->count() && e.edProduct->count() == 0; ++i)
                e.edCategory->setCurrentIndex(i);
            ASSERT_GT(e.edProduct->count(), 0);
            e.edProduct->setCurrentIndex(0);
            // Keywords: change REPRINTING to INVOICE-REPRINT.
            e.RzPageControl1->setCurrentIndex(2);
            ASSERT_EQ(e.RzPageControl1->currentIndex(), 2);
            ASSERT_EQ(e.lvKeywords->model()->rowCount(), 1);
            e.lvKeywords->setCurrentIndex(e.lvKeywords->model()->index(0, 0));
            client.prompter.answerText(QStringLiteral("invoice-reprint"));
            e.btnEditKeywordClick();
            EXPECT_EQ(e.lvKeywords->model()->index(0, 0).data().toString(), "INVOICE-REPRINT");
            // Attachments: add the local file through the location button.
            e.RzPageControl1->setCurrentIndex(3);
            whenModal<TFrmHotTipAttachProps>([&](TFrmHotTipAttachProps &p) {
                attached = true;
                client.prompter.answerText(local);
                QTest::mouseClick(p.btnLocation, Qt::LeftButton);
                EXPECT_EQ(p.edtTitle->text(), "reprint steps.txt");
                EXPECT_TRUE(p.btnOK->isEnabled());
                QTest::mouseClick(p.btnOK, Qt::LeftButton);
            });
            e.btnInsertAttachmentClick();
            EXPECT_EQ(e.lvAttachments->model()->rowCount(), attachmentsBefore + 1);
            QTest::mouseClick(e.btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(m.btnNewEdit, Qt::LeftButton);
        QTest::mouseClick(m.btnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("Hot Tips Maintenance"))->trigger();
    ASSERT_TRUE(*managed);
    EXPECT_TRUE(edited);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(refusedElsewhere);
    // Asked for the keyword and the file only; no message box came up.
    for (const kv::prompt::Prompt &p : client.prompter.prompts())
        EXPECT_NE(p.type, kv::prompt::Prompt::Type::Message) << p.text.toStdString();

    // Stored: the keyword, the product, and the file in the tip's folder.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM HTKEYS WHERE HOTTIPS_ID = :k AND KEYWORD = 'INVOICE-REPRINT'"), {{":k", key}}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM HTKEYS WHERE HOTTIPS_ID = :k AND KEYWORD = 'REPRINTING'"), {{":k", key}}).toInt(), 0);
    EXPECT_GT(value(QStringLiteral("SELECT PROD_ID FROM HOTTIPS WHERE HOTTIPS_ID = :k"), {{":k", key}}).toInt(), 0);
    const QString attach = value(QStringLiteral("SELECT TIPATTACH FROM HOTTIPS WHERE HOTTIPS_ID = :k"), {{":k", key}}).toString();
    const QStringList lines = attachmentLines(attach);
    ASSERT_EQ(lines.size(), attachmentsBefore + 1);
    const AttachmentPieces added = splitAttachmentLine(lines.last());
    EXPECT_EQ(added.title, "reprint steps.txt");
    EXPECT_TRUE(liesInAttachmentRoot(server->serverFolder(), added.location)) << added.location.toStdString();
    EXPECT_EQ(QFileInfo(added.location).dir().dirName(), tipId);
    EXPECT_EQ(value(QStringLiteral("SELECT TIPLOPER FROM HOTTIPS WHERE HOTTIPS_ID = :k"), {{":k", key}}).toString(), "MGRACE");

    // Closed: the lock is gone and the other workstation may edit it now.
    HotTipContext other = client.program->hotTipsActions()->context();
    other.connection = second;
    HotTipEditorModel later(other);
    EXPECT_TRUE(later.EditHotTip(key, HotTipEditorModel::LockPolicy::Required).ok());
    stlTaggedHotTips().clear();
}

// What the inquiry window calls: the finder with the inquiry's description
// searched, and the category and product tree, whose new category is saved
// at once.
TEST_P(HotTipsWalk, TheInquiryWindowsCommands)
{
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::HotTipsActions *actions = client.program->hotTipsActions();
    ASSERT_NE(actions, nullptr);
    int found = -1;
    auto finder = whenModal<TFrmHotTipsFind>([&](TFrmHotTipsFind &w) {
        found = w.finder().rowCount();
        EXPECT_EQ(w.edtSearch->text(), "Setting up the backup job");
        QTest::mouseClick(w.btnClose, Qt::LeftButton);
    });
    actions->ShowFinderFor(QStringLiteral("Setting up the backup job"), client.program->mainForm());
    ASSERT_TRUE(*finder);
    EXPECT_EQ(found, 1); // the tip whose keyword is SETTING
    auto tree = whenModal<TfrmCatProdTreeEdit>([&](TfrmCatProdTreeEdit &w) {
        client.prompter.answerText(QStringLiteral("Scanners"));
        QTest::mouseClick(w.btnNewCat, Qt::LeftButton);
        QTest::mouseClick(w.btnClose, Qt::LeftButton);
    });
    actions->ShowCategoryProducts(client.program->mainForm());
    ASSERT_TRUE(*tree);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CATEGORY WHERE CATNAME = 'Scanners'")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, HotTipsWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
