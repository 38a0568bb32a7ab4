// The reports walk: a help desk without a report catalogue has an inquiry
// report (kind "I") in its Reports table with its layout in the server
// folder's REPORTS folder. TBAKER opens an inquiry in the real client, gives
// the inquiry window's Print command, picks the report in "Print Inquiry",
// prints it to the preview and saves it as PDF, read back with pdftotext.
// Then MGRACE, a supervisor, makes a saved filter in the known-issue list
// through its "Edit Filters ..." entry and the filter editors, the list
// applies it, and one of the issues it shows is printed from its window (to
// a PDF file, read back). Another workstation reads the set back and applies
// the filter too. On SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <queueswidgets/currentqueueform.h>
#include <windowwidgets/inquiryrecordform.h>

#include <bugswidgets/bugdetailsform.h>
#include <bugswidgets/bugslistform.h>

#include <filters/filterdata.h>
#include <filters/filtertext.h>
#include <filterswidgets/editfilterdialog.h>
#include <filterswidgets/editfilteritemdialog.h>
#include <filterswidgets/listfiltersdlg.h>
#include <reportswidgets/inquiryreportdlg.h>

#include <prompter/scriptedprompter.h>
#include <report/reportpainter.h>
#include <reportpreview/reportpreviewwindow.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Runs a local event loop for the given number of milliseconds. Unlike one processEvents call, it
// keeps handling events for the whole time, so timers and follow-up events that the first ones
// start also get their turn before the walk goes on.
void idle(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The layout ties each check on the printed text to one source. The title is fixed text, [INQNO]
// and [NOPER] come from the dataset, and [User] is a variable. RecordId is declared as 0 and bound
// as :RecordId in the query, so the number of the opened inquiry reaches the page only when
// printing replaces that 0 with its id.
const char kInquiryLayout[] =
    "<report-design name=\"Inquiry Summary\">"
    "<variable name=\"RecordId\" type=\"number\" value=\"0\"/>"
    "<variable name=\"User\" type=\"string\"/>"
    "<dataset name=\"inq\">SELECT INQNO, DESCR, NOPER FROM INQUIRY WHERE INQUIRY_ID = :RecordId</dataset>"
    "<band type=\"page-header\" name=\"H\" height=\"10\"><text width=\"190\" size=\"14\" bold=\"true\">Inquiry Summary</text></band>"
    "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"14\">"
    "<text width=\"40\">Inquiry</text><text left=\"40\" width=\"150\">[INQNO]</text>"
    "<text top=\"6\" width=\"40\">Owner</text><text left=\"40\" top=\"6\" width=\"150\">[NOPER]</text></band>"
    "<band type=\"page-footer\" name=\"F\" height=\"8\"><text width=\"190\">Printed for [User]</text></band>"
    "</report-design>";

// Has no state of its own. The engine is the test parameter, and each run makes its own demo
// server from it.
class ReportsWalk : public ::testing::TestWithParam<Engine> {};

TEST_P(ReportsWalk, PrintAnInquiryFromThePickerAndSaveAFilter)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    // Looked up before the help desk is created, so a machine without the tool skips the walk
    // without that work.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    // A connection beside the ones the clients use. It prepares the report row, picks the inquiry
    // and supplies the expected counts, so the checks do not depend on what a client window
    // claims.
    auto second = server->connect();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();

    // No report catalogue: the inquiry's Print goes to the inquiry report picker.
    QDir serverDir(server->serverFolder());
    // The name is compared without regard to case because a case-sensitive file system may hold it
    // in another spelling. The loop runs over a list of names read beforehand, so removing a file
    // does not disturb it.
    for (const QString &name : serverDir.entryList({QStringLiteral("*.XML")}, QDir::Files))
        if (name.compare(QLatin1String("KVREPORTS.XML"), Qt::CaseInsensitive) == 0)
            ASSERT_TRUE(serverDir.remove(name));
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    serverDir.mkpath(QStringLiteral("REPORTS"));
    QFile layout(serverDir.filePath(QStringLiteral("REPORTS/InqSummary.xml")));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write(kInquiryLayout);
    // Closing writes out the buffered text. The QFile object lives until the end of the test, so
    // without this the client could read an incomplete layout.
    layout.close();
    // REPORT_FILENAME holds the bare file name, while the file itself lies in REPORTS. The kind
    // 'I' is what makes this an inquiry report.
    ASSERT_TRUE((*second)
                    ->execute(QStringLiteral("INSERT INTO Reports (REPORT_ID, REPORT_TITLE, REPORT_DESC, REPORT_FILENAME, REPORTTYPE) "
                                             "VALUES (9001, 'Inquiry Summary', 'One page per inquiry', 'InqSummary.xml', 'I')"))
                    .ok());

    {
        // The client lives in its own block, so TBAKER's session is gone before the supervisor's
        // starts.
        LoggedInClient client(*server, QStringLiteral("TBAKER"));
        ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
        kv::client::TMainForm *form = client.program->mainForm();
        auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
        ASSERT_NE(queue, nullptr);
        // MIN makes the choice repeatable. If TBAKER has no open inquiry it yields NULL, which
        // toInt turns into 0, and the next check stops the walk.
        const int id =
            (*second)->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0"))->toInt();
        ASSERT_GT(id, 0);
        const QString inqNo = (*second)
                                  ->scalar(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}})
                                  ->toString();
        // The open command further down works on the selected row, so the selection decides which
        // inquiry is printed.
        ASSERT_TRUE(queue->page().grid().SelectId(id));
        idle();

        // The folder is deleted with this object at the end of the block, so the PDF has to be
        // read back before then.
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("inquiry.pdf"));
        QStringList offered;
        bool previewed = false;
        // The handlers are set up from the outside in, each before the step that opens its window:
        // the inquiry window, then the report picker. An ASSERT inside a handler leaves only that
        // lambda, so results are carried out in the locals above and checked after the windows
        // have closed.
        auto opened = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
            whenModal<kv::client::reports::TfrmInquiryReport>([&](kv::client::reports::TfrmInquiryReport &picker) {
                auto *model = picker.list()->model();
                for (int r = 0; r < model->rowCount(); ++r)
                    offered << model->index(r, 0).data().toString();
                // The print button acts on the current row, so one is made current first.
                picker.list()->setCurrentIndex(model->index(0, 0));
                QTest::mouseClick(picker.printButton(), Qt::LeftButton);
                idle();
                // The preview is not handed out by the picker, so it is searched for among the
                // application's top-level windows. Hidden ones are passed over.
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *preview = qobject_cast<kv::report::ReportPreviewWindow *>(top); preview && preview->isVisible()) {
                        previewed = true;
                        // The file name is queued before the export starts, because exportPdf asks
                        // for it through the prompter while it runs.
                        client.prompter.answerText(pdf);
                        preview->exportPdf();
                        preview->close();
                    }
                // The picker stays open after printing; Close ends it.
                EXPECT_TRUE(picker.isVisible());
                QTest::mouseClick(picker.closeButton(), Qt::LeftButton);
            });
            auto *print = w.findChild<QAction *>(QStringLiteral("actInquiryPrint"));
            ASSERT_NE(print, nullptr);
            print->trigger();
            idle();
            // Escape ends the inquiry window, which lets the command that opened it return.
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        // Up to here the handlers are only waiting. This command opens the inquiry window and sets
        // the chain going.
        form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
        ASSERT_TRUE(*opened);
        // The whole list is compared, so an additional entry fails the test just as a missing one
        // does.
        EXPECT_EQ(offered, QStringList{QStringLiteral("Inquiry Summary")});
        ASSERT_TRUE(previewed) << client.prompter.texts().join(u'|').toStdString();
        QProcess text;
        // The dash as output file sends the text to standard output, and -layout keeps pieces of
        // one printed line together.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // This is also false when the program could not be started, not only after 30 seconds.
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(printed.contains(QLatin1String("Inquiry Summary"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(inqNo)) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QLatin1String("Printed for TBAKER"))) << printed.toStdString();
        form->actions().action(QStringLiteral("act_Exit"))->trigger();
        QApplication::processEvents();
    }

    // The known-issue list of a supervisor: "Edit Filters ..." in its "Display:"
    // selector opens the filter editors, where the filter "Wishes" (issue type
    // = Wish Items) is made and saved; the list then offers and applies it.
    {
        LoggedInClient manager(*server, QStringLiteral("MGRACE"));
        ASSERT_TRUE(manager.program->start()) << manager.prompter.texts().join(u'|').toStdString();
        kv::client::TMainForm *form = manager.program->mainForm();
        // Starts at -1 so that a handler that never got this far cannot be mistaken for an empty
        // list.
        int listed = -1;
        QString status;
        QString issueName;
        bool printedWithoutPreview = false;
        QTemporaryDir out;
        const QString issuePdf = out.filePath(QStringLiteral("known issue.pdf"));
        // Four windows are nested here: the issue list, the list of filters, the filter editor and
        // the editor of one condition. Each handler waits before the click that opens its window,
        // and each closes its own window so that the one below can go on.
        auto shown = whenModal<kv::bugs::TBugsListForm>([&](kv::bugs::TBugsListForm &list) {
            whenModal<kv::filters::TListFiltersDlg>([&](kv::filters::TListFiltersDlg &filters) {
                whenModal<kv::filters::TEditFilterDialog>([&](kv::filters::TEditFilterDialog &editor) {
                    QTest::keyClicks(editor.nameEdit(), QStringLiteral("Wishes"));
                    whenModal<kv::filters::TEditFilterItemDialog>([&](kv::filters::TEditFilterItemDialog &item) {
                        // The field is set before the value is looked up, since the values on
                        // offer belong to the field. A text that is not found gives index -1,
                        // which would leave the box without a choice.
                        item.fieldCombo()->setCurrentIndex(item.fieldCombo()->findText(QStringLiteral("Issue Type")));
                        item.pickCombo()->setCurrentIndex(item.pickCombo()->findText(QStringLiteral("Wish Items")));
                        QTest::mouseClick(item.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                    });
                    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
                    idle();
                    // The filter now has both a name and a condition, and OK has to be available.
                    ASSERT_TRUE(editor.okButton()->isEnabled());
                    QTest::mouseClick(editor.okButton(), Qt::LeftButton);
                });
                QTest::mouseClick(filters.addButton(), Qt::LeftButton);
                idle();
                QTest::mouseClick(filters.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            const int edit = list.cbxFilterSelector->findText(QStringLiteral("Edit Filters ..."));
            ASSERT_GE(edit, 0) << "a supervisor may edit the filters";
            // Choosing this entry opens the filter editors, so the handlers above do their work
            // during this call.
            list.cbxFilterSelector->setCurrentIndex(edit);
            // Looked up only now, because the selector has no "Wishes" entry until the editors
            // have saved the filter.
            const int chosen = list.cbxFilterSelector->findText(QStringLiteral("Wishes"));
            ASSERT_GE(chosen, 0) << list.cbxFilterSelector->count();
            list.cbxFilterSelector->setCurrentIndex(chosen);
            listed = int(list.shown().rows.size());
            status = list.RzStatusPane1->text();

            // One of the wishes opened and printed from its window (the
            // printer here is a PDF file).
            ASSERT_FALSE(list.shown().rows.isEmpty());
            // Taken as a copy, so the row's values stay usable whatever happens to the list while
            // the issue window is open.
            const kv::bugs::BugRow first = list.shown().rows.first();
            issueName = first.value(QStringLiteral("BUGNAME")).toString();
            ASSERT_TRUE(list.selectBug(first.value(QStringLiteral("BUGS_ID")).toLongLong()));
            whenModal<kv::bugs::TfrmBugDetails>([&](kv::bugs::TfrmBugDetails &issue) {
                // Replaces where the window sends its finished pages. The preview flag is recorded
                // to show that Print goes straight to the output, and the pages are written to a
                // file that can be read back.
                issue.setReportOutput([&](kv::report::PageModel pages, const kv::report::PdfInfo &info, bool preview) {
                    printedWithoutPreview = !preview;
                    return kv::report::exportPdf(pages, issuePdf, info);
                });
                QTest::mouseClick(issue.BtnPrint, Qt::LeftButton);
                QTest::mouseClick(issue.btnCancel, Qt::LeftButton);
            });
            // Opens the issue selected above, whose handler prints and closes it. Only then is the
            // list closed.
            QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);
            QTest::mouseClick(list.BtnClose, Qt::LeftButton);
        });
        form->actions().action(QStringLiteral("act_KnownIssues"))->trigger();
        ASSERT_TRUE(*shown) << manager.prompter.texts().join(u'|').toStdString();
        // The expected number is counted in the table itself. With 3 wishes, for example, the list
        // must hold 3 rows and its status must read: 3 issues in the "Wishes" display.
        const int wishes = (*second)->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE ISSUETYPE = 1"))->toInt();
        EXPECT_EQ(listed, wishes) << status.toStdString();
        EXPECT_EQ(status, QStringLiteral("%1 issues in the \"Wishes\" display").arg(wishes));
        EXPECT_TRUE(printedWithoutPreview);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), issuePdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(printed.contains(QLatin1String("Issue #"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(issueName)) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QLatin1String("Wish"))) << "the issue type's text";
        form->actions().action(QStringLiteral("act_Exit"))->trigger();
        QApplication::processEvents();
    }

    // Another workstation reads the set and applies the filter.
    kv::filters::TFilterData other(server->serverFolder() + QLatin1Char('/'), QStringLiteral("Admin"), nullptr);
    // The set has to be named before loading, as LoadFilters takes no argument that says which one
    // to read.
    other.SetFilterSet(QStringLiteral("BUGSFILT"));
    ASSERT_TRUE(other.LoadFilters().ok());
    // Exactly one filter, the one made in the supervisor's list. The index 0 below relies on this.
    ASSERT_EQ(other.FilterCount(), 1);
    const kv::filters::TFilterItem &wishes = other.Filters()[0].Filter;
    EXPECT_EQ(wishes.FilterName, QStringLiteral("Wishes"));
    // The stored condition holds the code of the issue type, not the text picked in the editor:
    // "Wish Items" became 1.
    EXPECT_EQ(wishes.FilterString, QStringLiteral("((ISSUETYPE = 1))"));
    // The stored filter is turned into a condition for the SQL dialect of the connection in use.
    // Its count must equal that of the hand-written condition, which shows that the filter works
    // on both engines.
    const QString condition = kv::filters::FilterCondition(wishes, (*second)->sqlMode(), QDateTime::currentDateTime());
    auto filtered = (*second)->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE ") + condition);
    ASSERT_TRUE(filtered.ok()) << filtered.error().toStdString();
    EXPECT_EQ(filtered->toInt(), (*second)->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE ISSUETYPE = 1"))->toInt());
}

// Runs the whole walk once for each engine, with the engine in the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ReportsWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
