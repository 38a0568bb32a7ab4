// The returns walk: the administrator turns the RMA system on and sets the
// number mask on KvConfig's RMA settings page (its real view, offscreen);
// TBAKER then opens one of his inquiries in the real client, creates a return
// on the inquiry's RMA tab through the RMA dialog and saves the inquiry, finds
// the return in the RMA list of the Tools menu by its number, and prints the
// filtered listing from there to a PDF file, read back with pdftotext. On
// SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <queueswidgets/currentqueueform.h>
#include <windowwidgets/inquiryrecordform.h>

#include <rmawidgets/rmaeditform.h>
#include <rmawidgets/rmalistform.h>
#include <rmawidgets/rmalistingform.h>
#include <rmawidgets/rmatabpage.h>

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <configworkstation.h>
#include <rmapage/rmasettings.h>
#include <rmapagewidgets/rmasettingsview.h>
#include <users/userspages.h>
#include <config/widgets/mainform.h>

#include <picklist/widgets/orvlistedit.h>
#include <prompter/scriptedprompter.h>
#include <reportpreview/reportpreviewwindow.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Handles events for the given time in a local event loop, so that timers and events started by
// earlier ones are served too, which a single processEvents call does not promise.
void idle(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Carries only the engine parameter. Everything else is created inside the test, so the runs share
// no data through it.
class RmaWalk : public ::testing::TestWithParam<Engine> {};

TEST_P(RmaWalk, TurnOnCreateFindAndPrintAReturn)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    // Checked first, so that a missing tool skips the walk before a help desk is created.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    // Used by the configuration window and, after it, for direct looks into the tables. It is
    // declared outside the block below so that it outlives the workstation built on it.
    auto second = server->connect();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();

    // The administrator's workstation: KvConfig's window over the help desk.
    {
        // The workstation ends with this block, so the client further down starts with the RMA
        // settings already stored.
        auto station = ConfigWorkstation::open(*server, *second);
        ASSERT_NE(station, nullptr);
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        // Selecting everything first makes the typed text replace the old content. Real key
        // presses are sent so that the page reacts as it does to a user.
        auto type = [](QLineEdit *edit, const QString &text) {
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        ASSERT_TRUE(station->logIn(server->password()));
        // The optional features page's RMA "Configure" button opens this page.
        host.MarkReturnPoint();
        // The return point marked just before is where Save is expected to lead back to, which the
        // check for the hub page confirms.
        host.ShowPage(kv::config::pages::rmaSettings(), true);
        ASSERT_EQ(host.currentClassName(), kv::config::pages::rmaSettings());
        auto *use = window.pageView()->findChild<QCheckBox *>(QStringLiteral("ckRmaSystem"));
        ASSERT_NE(use, nullptr);
        // On its box: a check box takes clicks on its box and caption only.
        QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(8, use->height() / 2));
        ASSERT_TRUE(use->isChecked());
        // The prefix is typed before the button adds its placeholder. The other way round, the
        // typing would replace the whole field and the placeholder with it.
        type(window.pageView()->findChild<QLineEdit *>(QStringLiteral("RzEdtMask")), QStringLiteral("RMA-"));
        QTest::mouseClick(window.pageView()->findChild<QPushButton *>(QStringLiteral("btnAddRma")), Qt::LeftButton);
        type(window.pageView()->findChild<QLineEdit *>(QStringLiteral("edString1")), QStringLiteral("Courier"));
        auto *example = window.pageView()->findChild<QLabel *>(QStringLiteral("lblExample"));
        ASSERT_NE(example, nullptr);
        // The mask is now RMA-<RID6>. The example shows the number part filled up with zeros to
        // six digits, so 72739 appears as 072739 after the prefix.
        EXPECT_EQ(example->text(), QStringLiteral("RMA-072739"));
        ASSERT_TRUE(window.nextButton()->isEnabled());
        QTest::mouseClick(window.nextButton(), Qt::LeftButton); // "&Save"
        EXPECT_EQ(host.currentClassName(), kv::config::pages::hub()) << prompter.texts().join(u'|').toStdString();
    }
    // Reads the settings back from the table, where they are kept as one text of name=value
    // entries. A switched-on option is stored as -1.
    const QString stored = (*second)->scalar(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = 'RMA'"))->toString();
    ASSERT_TRUE(stored.contains(QLatin1String("UseRMA=-1"))) << stored.toStdString();
    ASSERT_TRUE(stored.contains(QLatin1String("RMA_Mask=RMA-<RID6>"))) << stored.toStdString();

    // TBAKER's workstation: the real client.
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // The lowest id among TBAKER's open inquiries that have a product. With none, MIN gives NULL,
    // toInt makes it 0 and the next check ends the test.
    const int id = (*second)->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0 "
                                                    "AND PROD_ID IS NOT NULL AND PROD_ID > 0"))->toInt();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    idle();

    // Filled in by the RMA dialog's handler and used from there to the end: for the database
    // check, the search, the preset and the printed listing.
    QString rmaNo;
    bool tabFound = false;
    auto edited = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        // Compares only the start of the caption, so further text after "RMA" does no harm. A
        // missing tab strip ends the loop at once, and the page check below then reports it.
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i).startsWith(QLatin1String("RMA")))
                tabs->setCurrentIndex(i);
        QApplication::processEvents();
        auto *page = w.findChild<kv::rma::TInqTab_Rma *>();
        tabFound = page != nullptr;
        // The window has to be closed on this path too, or the command that opened it would not
        // return. The failure itself is reported through tabFound.
        if (!page) {
            QTest::keyClick(&w, Qt::Key_Escape);
            return;
        }
        // The RMA dialog: the owner's list value, a serial number, OK.
        whenModal<kv::rma::TfrmRMAEdit>([&](kv::rma::TfrmRMAEdit &dialog) {
            // The number is already there when the dialog opens, so it is read before OK closes
            // the dialog.
            rmaNo = dialog.model().Values().rmaNo;
            auto *serial = dialog.findChild<QLineEdit *>(QStringLiteral("edSerialNo"));
            serial->setText(QStringLiteral("SN-4711"));
            dialog.pickEdit(kv::rma::PickField::Status)->setText(QStringLiteral("Awaiting goods"));
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(page->newButton(), Qt::LeftButton);
        idle();
        // One row means the inquiry had no return before and the new one is shown at once, even
        // before the inquiry is saved.
        EXPECT_EQ(page->grid()->model()->rowCount(), 1) << client.prompter.texts().join(u'|').toStdString();
        // OK saves the inquiry. The table is looked at only after this.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*edited);
    ASSERT_TRUE(tabFound) << client.prompter.texts().join(u'|').toStdString();
    // An empty number, left when the dialog never opened, fails here too, before the searches that
    // depend on it.
    ASSERT_TRUE(rmaNo.startsWith(QLatin1String("RMA-"))) << rmaNo.toStdString();
    // Number, inquiry and serial number must all match in one row, so this proves that the return
    // was saved, belongs to the opened inquiry and kept what was typed.
    EXPECT_EQ((*second)
                  ->scalar(QStringLiteral("SELECT COUNT(*) FROM RMA WHERE RMANO = :n AND INQUIRY_ID = :i AND SERIALNO = 'SN-4711'"),
                           {{QStringLiteral(":n"), rmaNo}, {QStringLiteral(":i"), id}})
                  ->toInt(),
              1)
        << client.prompter.texts().join(u'|').toStdString();

    // The RMA list of the Tools menu: search by number, then print the listing.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("rma-list.pdf"));
    int listed = -1;
    QString listedNo;
    QString presetNo;
    bool previewed = false;
    auto listShown = whenModal<kv::rma::TfrmRMAList>([&](kv::rma::TfrmRMAList &list) {
        list.searchColumnBox()->setCurrentIndex(0); // RMA No.
        QTest::keyClicks(list.searchEdit(), rmaNo);
        // The search result arrives later than the typing. This waits in steps of 100 ms, at most
        // 40 of them or about 4 seconds, and stops as soon as no query is pending.
        for (int i = 0; i < 40 && list.model().QueryPending(); ++i)
            idle(100);
        listed = list.grid()->model()->rowCount();
        listedNo = listed > 0 ? list.grid()->model()->index(0, 0).data().toString() : QString();
        whenModal<kv::rma::TfrmRMAListingConfig>([&](kv::rma::TfrmRMAListingConfig &listing) {
            // Read before anything is changed in the dialog, to see that it opens with the number
            // of the return found in the list.
            presetNo = listing.fieldEdit(kv::rma::ListingField::RmaNo)->text();
            QTest::mouseClick(listing.findChild<QRadioButton *>(QStringLiteral("rbAll")), Qt::LeftButton);
            QTest::mouseClick(listing.previewButton(), Qt::LeftButton);
            idle();
            // Without a preview, previewed stays false and the check after the walk fails with the
            // prompter's messages.
            if (auto *preview = listing.preview()) {
                previewed = true;
                // The answer has to be waiting before the export asks for a file name.
                client.prompter.answerText(pdf);
                preview->exportPdf();
                preview->close();
            }
            listing.accept();
        });
        QTest::mouseClick(list.printButton(), Qt::LeftButton);
        // Reached after the listing dialog has been accepted. Closing the list lets the menu
        // command return.
        list.accept();
    });
    QAction *returns = form->actions().action(QStringLiteral("actRMA"));
    // Triggering a disabled action does nothing, so the state is checked first. A failure here
    // then points at the command and not at a list that never appeared.
    ASSERT_TRUE(returns->isEnabled());
    returns->trigger();
    ASSERT_TRUE(*listShown);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(listedNo, rmaNo);
    EXPECT_EQ(presetNo, rmaNo);
    ASSERT_TRUE(previewed) << client.prompter.texts().join(u'|').toStdString();

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // The heading, the number, the status typed in the dialog and the total are checked. The total
    // of 1 shows that the listing was limited to the one return.
    EXPECT_TRUE(printed.contains(QLatin1String("RMA Listing"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(rmaNo)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QLatin1String("Awaiting goods"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QLatin1String("RMAs listed: 1"))) << printed.toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Makes one run of the walk for each of the two engines.
INSTANTIATE_TEST_SUITE_P(Engines, RmaWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
