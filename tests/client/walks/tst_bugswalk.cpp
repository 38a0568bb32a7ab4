// The known-issue walk through the real client, on SQLite and PostgreSQL:
// MGRACE presses Known Issues in the Tools menu, opens an issue from the
// list, links an inquiry to it on its inquiries page, adds an issue note,
// and closes it with OK; meanwhile the issue is locked against every other
// opener. Then she prints the list with the linked inquiries and writes the
// preview to PDF, which is read back with pdftotext. Known Issues of an
// inquiry window opens the list for that inquiry and links it to the issues
// opened there. The Information Base opens an issue and a hot tip filed
// under a product.
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <bugs/buglinks.h>
#include <bugs/buglock.h>
#include <bugs/bugsettings.h>
#include <bugswidgets/bugdetailsform.h>
#include <bugswidgets/bugreportoptionsdlg.h>
#include <bugswidgets/bugslistform.h>
#include <bugswidgets/infobaseform.h>
#include <bugswidgets/printinquiryform.h>
#include <hottipswidgets/frmhottipsfind.h>
#include <hottipswidgets/viewhottipdlg.h>
#include <windowwidgets/inquiryrecordform.h>
#include <timelogwidgets/timelogbrowserform.h>
#include <composewidgets/temailfrm.h>
#include <dialogswidgets/addnotefrm.h>
#include <filterswidgets/editfilterdialog.h>
#include <filterswidgets/editfilteritemdialog.h>
#include <filterswidgets/listfiltersdlg.h>

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::bugs;

// Drives the client's issue, filter, print, mail and information-base windows by nested callbacks,
// one for each modal window that opens on top of another. A callback is registered before the
// click or trigger that opens its window, because that call does not return until the window is
// closed; answers for the scripted prompter are queued ahead in the same way. What a callback sees
// goes into locals declared outside it, which start out false, zero or empty, so a window that did
// not appear fails the checks after the outermost one has closed. Stored results are then read
// back from the database, from files on the server or from the exported PDF.
class BugsWalk : public DemoServerWalk {};

// Three windows deep: the list, the issue, the note dialog. Read it from the inside out: the
// handler for a window stands above the mouse click that opens it.
TEST_P(BugsWalk, OpenLinkNoteAndPrint)
{
    const qint64 bugId = value(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = 'KI-2'")).toLongLong();
    // A missing issue converts to 0, so this stops the test before it goes on with an id that does
    // not exist.
    ASSERT_GT(bugId, 0);
    const QString inqNo = value(QStringLiteral("SELECT MIN(INQNO) FROM INQUIRY")).toString();
    ASSERT_FALSE(inqNo.isEmpty());
    // Counted before the client starts, to compare both the list's rows and its status text with
    // the table.
    const int bugCount = value(QStringLiteral("SELECT COUNT(*) FROM BUGS")).toInt();
    // The directory and the PDF in it are deleted when the test ends.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("known issues.pdf"));

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();

    bool opened = false, noted = false, lockedElsewhere = false, printed = false;
    int listed = 0;
    auto shown = whenModal<TBugsListForm>([&](TBugsListForm &list) {
        listed = int(list.shown().rows.size());
        EXPECT_EQ(list.RzStatusPane2->text(), QStringLiteral("%1 issues currently available").arg(bugCount));
        // The issue must be the selected row before the edit button is looked at and pressed.
        ASSERT_TRUE(list.selectBug(bugId));
        ASSERT_TRUE(list.BtnDbedit->isEnabled());
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            opened = true;
            EXPECT_EQ(issue.lblBugName->text(), "KI-2");
            EXPECT_FALSE(issue.model().readOnly()) << issue.model().readOnlyReason().toStdString();
            // Every other opener finds the issue locked while it is open here.
            BugEditLock other;
            // Both halves matter: the second lock must fail, and it must fail because somebody
            // else holds it, not for another reason such as an unusable folder. The lock is found
            // by the server folder and the issue's name.
            lockedElsewhere = !other.take(server->serverFolder(), QStringLiteral("KI-2")) && other.heldByOther();

            // Link an inquiry by its number.
            TBugInquiriesForm *page = issue.inquiriesPage();
            issue.pgTabs->setCurrentWidget(page);
            // The number is queued first, because the click on the link button asks for it before
            // returning.
            client.prompter.answerText(inqNo);
            QTest::mouseClick(page->btnLink, Qt::LeftButton);
            // The link is in the window's model at once, while the database is checked after OK.
            EXPECT_EQ(issue.model().links().size(), 1);
            EXPECT_EQ(issue.pgTabs->tabText(issue.pgTabs->indexOf(page)), "Linked Inquiries (1)");

            // Add an issue note.
            TTabNoteFieldForm *notes = issue.notePage(0);
            issue.pgTabs->setCurrentWidget(notes);
            whenModal<kv::inquiry::TAddNoteFrm>([&](kv::inquiry::TAddNoteFrm &note) {
                noted = true;
                EXPECT_EQ(note.windowTitle(), "Add Issue Note");
                EXPECT_TRUE(note.memo()->toPlainText().startsWith("*** MGRACE *** "));
                // The dialog opens with a heading already in the memo. The cursor goes to the end
                // so that the text is inserted behind the heading and not in front of it.
                note.memo()->moveCursor(QTextCursor::End);
                note.memo()->insertPlainText(QStringLiteral("Customer sees it after the upgrade."));
                QTest::mouseClick(note.findChild<QPushButton *>(QStringLiteral("btnUpdate")), Qt::LeftButton);
            });
            QTest::mouseClick(notes->BtnInsertRecord, Qt::LeftButton);
            // Back from the note dialog, the page already shows the note although the issue itself
            // has not been saved yet.
            EXPECT_TRUE(notes->edNotes->toPlainText().contains("Customer sees it after the upgrade."));
            // OK has to store the link and the note and give up the lock; all three are checked
            // once the list is closed.
            QTest::mouseClick(issue.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);

        // Print the list with the linked inquiries, then write the preview as PDF.
        whenModal<TBugReportOptionsDlg>([&](TBugReportOptionsDlg &options) {
            options.cbProblem->setChecked(true);
            options.cbLinks->setChecked(true);
            options.accept();
        });
        QTest::mouseClick(list.BtnPrint, Qt::LeftButton);
        // Without a preview `printed` stays false, and the test stops at its check below before it
        // looks for a PDF.
        if (auto *preview = list.preview()) {
            printed = true;
            // The export asks for a file name, so the path is queued before it.
            client.prompter.answerText(pdf);
            preview->exportPdf();
            preview->close();
        }
        // Closing the list ends the outermost modal loop and lets `command->trigger()` return.
        QTest::mouseClick(list.BtnClose, Qt::LeftButton);
    });
    QAction *command = form->actions().action(QStringLiteral("act_KnownIssues"));
    // Triggering a disabled action does nothing, so this tells a missing permission or feature
    // apart from a window that failed to open.
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_EQ(listed, bugCount);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(noted);
    EXPECT_TRUE(lockedElsewhere);
    ASSERT_TRUE(printed) << client.prompter.texts().join(u'|').toStdString();

    // Stored on OK, and the lock is given up again.
    auto links = linkedInquiries(*second, bugId);
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 1);
    // Linked inquiries carry the first eight characters of the number: a ten-character ABCDEFGHIJ
    // would be compared as ABCDEFGH.
    EXPECT_EQ((*links)[0].inqNo, inqNo.left(8));
    EXPECT_EQ((*links)[0].addedBy, "MGRACE");
    EXPECT_TRUE(value(QStringLiteral("SELECT ISSUENOTE FROM BUGS WHERE BUGS_ID = :id"), {{":id", bugId}})
                    .toString()
                    .contains("Customer sees it after the upgrade."));
    BugEditLock after;
    // A fresh lock object can take the issue only if the client let go of it when its window
    // closed.
    EXPECT_TRUE(after.take(server->serverFolder(), QStringLiteral("KI-2"))) << after.reason().toStdString();

    QProcess text;
    // The tool must be installed and on the path. The arguments go to it as a list without a
    // shell, so the space in the file name needs no quoting, and "-" sends the text to standard
    // output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // False when the tool could not be started as well as when it takes longer than 30 seconds.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printedText = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected : {QStringLiteral("All Known Issues (no"), QStringLiteral("KI-2"), QStringLiteral("Linked Inquiries:"),
                                    inqNo.left(8), QStringLiteral("Issue Notes:"), QStringLiteral("Customer sees it after the upgrade.")})
        EXPECT_TRUE(printedText.contains(expected)) << expected.toStdString() << "\n" << printedText.toStdString();
}

// A new known issue from the list: MGRACE fills in its values (OK first
// refuses the missing description), attaches a file through the link
// properties dialog, opens it again to record the fixed version and link an
// inquiry, saves a filter of the issue's description in the list's filter
// editor, chooses it, groups the list and prints it to PDF.
TEST_P(BugsWalk, NewIssueValuesAttachmentFilterAndPrint)
{
    QTemporaryDir out;
    const QString attached = out.filePath(QStringLiteral("trace.log"));
    {
        // The inner block closes the file, so its content is on disk before the client is given
        // its path.
        QFile f(attached);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("spooler trace");
    }
    const QString pdf = out.filePath(QStringLiteral("filtered issues.pdf"));
    const QString inqNo = value(QStringLiteral("SELECT MAX(INQNO) FROM INQUIRY")).toString();
    // The table holds the last number given out, so the new issue gets the next one: with NEXTNUM
    // at 41 the window must read "Known Issue # 42". It is read before the client starts, since
    // making the issue moves the counter on.
    const QString nextNumber = QString::number(value(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'BUGS'")).toInt() + 1);

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();

    bool created = false, edited = false, filtered = false, printed = false;
    qint64 bugId = 0;
    auto shown = whenModal<TBugsListForm>([&](TBugsListForm &list) {
        ASSERT_TRUE(list.BtnDbinsert->isVisible());
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            created = true;
            // The number is already in the title while the issue has not been saved.
            EXPECT_EQ(issue.windowTitle(), QStringLiteral("Known Issue # ") + nextNumber);
            EXPECT_EQ(issue.cbxOwner->currentText(), QStringLiteral("MGRACE"));
            // With no attachments the caption has no count; after the first it reads "Attachments
            // (1)".
            EXPECT_EQ(issue.pgTabs->tabText(issue.pgTabs->indexOf(issue.attachmentsPage())), QStringLiteral("Attachments"));
            // The position in the box is what gets stored: index 2 is expected back as ISSUETYPE 2
            // at the end.
            issue.edIssueType->setCurrentIndex(2);
            // The category is chosen before the product box is examined, because the products
            // offered depend on it.
            issue.cbxCategory->setCurrentIndex(issue.cbxCategory->findText(QStringLiteral("Fault")));
            EXPECT_GT(issue.cbxProduct->count(), 0);
            EXPECT_FALSE(issue.cbxProduct->currentText().isEmpty()) << "the category's first product";
            issue.cbxPriority->setCurrentIndex(0);
            QTest::keyClicks(issue.edEffort, QStringLiteral("1.5"));
            // OK without a description is refused; the window stays.
            client.prompter.clear();
            // The prompter was cleared just before, so its texts can be compared with a list of
            // exactly one refusal.
            QTest::mouseClick(issue.btnOK, Qt::LeftButton);
            // The refused window has to stay open, since the same handler goes on filling it in.
            EXPECT_TRUE(issue.isVisible());
            EXPECT_EQ(client.prompter.texts(), QStringList({QStringLiteral("You must specify a valid description.")}));
            QTest::keyClicks(issue.edDescription, QStringLiteral("Spooler hangs on duplex jobs"));

            whenModal<TBugLinkPropertiesDlg>([&](TBugLinkPropertiesDlg &link) {
                EXPECT_EQ(link.lblCreatedBy->text(), QStringLiteral("MGRACE"));
                QTest::keyClicks(link.edDescription, QStringLiteral("Spooler trace"));
                // The browse button takes its file name from the prompter, so the path is queued
                // before the click.
                client.prompter.answerText(attached);
                QTest::mouseClick(link.btnBrowse, Qt::LeftButton);
                EXPECT_EQ(link.edFilename->text(), attached);
                QTest::mouseClick(link.btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(issue.BtnAttachFiles, Qt::LeftButton);
            // The tab counts the attachment although nothing is stored until the next press of OK.
            EXPECT_EQ(issue.pgTabs->tabText(issue.pgTabs->indexOf(issue.attachmentsPage())), QStringLiteral("Attachments (1)"));
            QTest::mouseClick(issue.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(list.BtnDbinsert, Qt::LeftButton);
        // Looked up while the list is still open, because the id is needed below to select the
        // issue again. The insert has ended by now, as the click above returned only after the
        // issue window closed.
        bugId = value(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = :n"), {{":n", nextNumber}}).toLongLong();
        ASSERT_GT(bugId, 0) << client.prompter.texts().join(u'|').toStdString();
        ASSERT_TRUE(list.BtnDbedit->isEnabled()) << "the new issue is the focused row";

        // Opened again: the values are there; the fixed version and a link are added.
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            // This window was opened from the stored row, so the checks below show that the values
            // survived the save and the reload.
            edited = true;
            EXPECT_EQ(issue.edDescription->text(), QStringLiteral("Spooler hangs on duplex jobs"));
            EXPECT_EQ(issue.cbxCategory->currentText(), QStringLiteral("Fault"));
            EXPECT_EQ(issue.edEffort->text(), QStringLiteral("1.5"));
            QTest::keyClicks(issue.edFixedVersion, QStringLiteral("5.1"));
            TBugInquiriesForm *page = issue.inquiriesPage();
            issue.pgTabs->setCurrentWidget(page);
            client.prompter.answerText(inqNo);
            QTest::mouseClick(page->btnLink, Qt::LeftButton);
            EXPECT_EQ(issue.model().links().size(), 1);
            QTest::mouseClick(issue.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);

        // A saved filter: issues whose description contains "duplex".
        whenModal<kv::filters::TListFiltersDlg>([&](kv::filters::TListFiltersDlg &filters) {
            // The filter list opens the editor, and the editor opens the item dialog. All three
            // handlers are in place before the selector starts the chain.
            whenModal<kv::filters::TEditFilterDialog>([&](kv::filters::TEditFilterDialog &editor) {
                QTest::keyClicks(editor.nameEdit(), QStringLiteral("Duplex issues"));
                whenModal<kv::filters::TEditFilterItemDialog>([&](kv::filters::TEditFilterItemDialog &item) {
                    // Fields and operations are chosen by their visible text. A text that is not
                    // there gives index -1 and leaves the box without a choice.
                    item.fieldCombo()->setCurrentIndex(item.fieldCombo()->findText(QStringLiteral("Description")));
                    item.operationCombo()->setCurrentIndex(item.operationCombo()->findText(QStringLiteral("Contains")));
                    QTest::keyClicks(item.valueEdit(), QStringLiteral("duplex"));
                    QTest::mouseClick(item.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                });
                QTest::mouseClick(editor.addButton(), Qt::LeftButton);
                // A click on a disabled button would be lost, so the editor must have accepted the
                // name and the condition by now.
                ASSERT_TRUE(editor.okButton()->isEnabled());
                QTest::mouseClick(editor.okButton(), Qt::LeftButton);
            });
            QTest::mouseClick(filters.addButton(), Qt::LeftButton);
            QTest::mouseClick(filters.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        // This entry is a command and not a filter: choosing it opens the filter dialogs and
        // returns when they are closed.
        list.cbxFilterSelector->setCurrentIndex(list.cbxFilterSelector->findText(QStringLiteral("Edit Filters ...")));
        // Searched for after the dialogs, because the new filter's entry does not exist before
        // them. -1 would mean that it was not saved or the box was not filled again.
        const int chosen = list.cbxFilterSelector->findText(QStringLiteral("Duplex issues"));
        ASSERT_GE(chosen, 0) << list.cbxFilterSelector->count();
        list.cbxFilterSelector->setCurrentIndex(chosen);
        // One row is left because the new issue is the one whose description contains "duplex".
        filtered = list.shown().rows.size() == 1;
        EXPECT_EQ(list.RzStatusPane1->text(), QStringLiteral("1 issues in the \"Duplex issues\" display"));

        // Grouped by category and product, printed and written as PDF.
        list.BtnTreeview->setChecked(true);
        EXPECT_TRUE(list.grouped());
        // The issue must also be found in the grouped layout, where it lies below its category and
        // product.
        ASSERT_TRUE(list.selectBug(bugId));
        whenModal<TBugReportOptionsDlg>([&](TBugReportOptionsDlg &options) {
            options.cbLinks->setChecked(true);
            options.accept();
        });
        QTest::mouseClick(list.BtnPrint, Qt::LeftButton);
        if (auto *preview = list.preview()) {
            printed = true;
            // The path for the PDF is queued before the export asks for it.
            client.prompter.answerText(pdf);
            preview->exportPdf();
            preview->close();
        }
        QTest::mouseClick(list.BtnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_KnownIssues"))->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_TRUE(created);
    EXPECT_TRUE(edited);
    EXPECT_TRUE(filtered);
    ASSERT_TRUE(printed) << client.prompter.texts().join(u'|').toStdString();

    // Stored: the values, the attachment and the link; the filter in the shared set.
    EXPECT_EQ(value(QStringLiteral("SELECT CATNAME FROM BUGS WHERE BUGS_ID = :id"), {{":id", bugId}}).toString(), QStringLiteral("Fault"));
    // The same 2 that was chosen as the box's index.
    EXPECT_EQ(value(QStringLiteral("SELECT ISSUETYPE FROM BUGS WHERE BUGS_ID = :id"), {{":id", bugId}}).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT FIXEDVERSION FROM BUGS WHERE BUGS_ID = :id"), {{":id", bugId}}).toString(), QStringLiteral("5.1"));
    EXPECT_EQ(value(QStringLiteral("SELECT OWNER FROM BUGS WHERE BUGS_ID = :id"), {{":id", bugId}}).toString(), QStringLiteral("MGRACE"));
    // A file chosen by browsing is linked where it lies: the stored name is the chosen path and
    // not a copy in the server's links folder, unlike the dropped files of the next test.
    EXPECT_EQ(value(QStringLiteral("SELECT LINKFILENAME FROM BUGLINKS WHERE BUGS_ID = :id"), {{":id", bugId}}).toString(), attached);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INQUIRY_BUGS WHERE BUGS_ID = :id"), {{":id", bugId}}).toInt(), 1);
    // The filter is kept as a file in the server folder, so it does not belong to this client
    // alone.
    EXPECT_TRUE(QFile::exists(server->serverFolder() + QStringLiteral("/Filters/BUGSFILT.flt")));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printedText = QString::fromUtf8(text.readAllStandardOutput());
    // The printed text has to show the filter's name, the issue's number, description and
    // category, and the linked inquiry cut to eight characters.
    for (const QString &expected : {QStringLiteral("Duplex issues"), nextNumber, QStringLiteral("Spooler hangs on duplex jobs"),
                                    QStringLiteral("Fault"), inqNo.left(8)})
        EXPECT_TRUE(printedText.contains(expected)) << expected.toStdString() << "\n" << printedText.toStdString();
}

// The attachments page of an issue: two copies of a file dropped from the
// file manager are stored in the links folder under free names (the second
// dialog cancelled: its file stays, unlinked); the attachment's properties
// are changed, it is launched and removed. Another agent meanwhile gets the
// issue read-only, where nothing can be made or removed but attachments still
// open.
TEST_P(BugsWalk, AttachmentsDroppedChangedLaunchedAndRemoved)
{
    // The checks for exactly one attachment, and for none at the end, rely on this issue starting
    // out without any.
    const qint64 bugId = value(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = 'KI-5'")).toLongLong();
    ASSERT_GT(bugId, 0);
    QTemporaryDir source;
    const QString dropped = source.filePath(QStringLiteral("printer report.txt"));
    {
        QFile f(dropped);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("report");
    }
    // Ends in a slash, so file names are simply appended to it below.
    const QString links = server->serverFolder() + QStringLiteral("/Links/");

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    bool dropDone = false, readOnlySeen = false;
    auto shown = whenModal<TBugsListForm>([&](TBugsListForm &list) {
        ASSERT_TRUE(list.selectBug(bugId));
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            TBugLinksForm *page = issue.attachmentsPage();
            issue.pgTabs->setCurrentWidget(page);
            EXPECT_TRUE(page->btnNew->isEnabled());
            QMimeData data;
            // The same file twice, so the second copy meets a name that is already taken in the
            // links folder.
            data.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(dropped)});
            ASSERT_TRUE(page->canAcceptDrop(data));
            int dialogs = 0;
            // A std::function and not a plain lambda variable, because the body registers itself
            // again for the second dialog. It and the counter are captured by reference, so both
            // have to outlive the last dialog, which the waiting further down sees to.
            std::function<void(TBugLinkPropertiesDlg &)> answer = [&](TBugLinkPropertiesDlg &link) {
                ++dialogs;
                if (dialogs == 1) {
                    EXPECT_EQ(link.edFilename->text(), links + QStringLiteral("printer report.txt"));
                    EXPECT_EQ(link.lblCreatedBy->text(), QStringLiteral("MGRACE"));
                    link.edDescription->setText(QStringLiteral("Printer report"));
                    // Registered before OK is pressed, so that the handler is ready when the
                    // dialog for the second file opens.
                    whenModal<TBugLinkPropertiesDlg>(answer);
                    QTest::mouseClick(link.btnOK, Qt::LeftButton);
                } else {
                    // The free name is made by putting a number in front of the extension:
                    // "printer report.txt" is taken, so the copy becomes "printer report1.txt".
                    EXPECT_EQ(link.edFilename->text(), links + QStringLiteral("printer report1.txt"));
                    QTest::mouseClick(link.btnCancel, Qt::LeftButton);
                }
            };
            whenModal<TBugLinkPropertiesDlg>(answer);
            page->dropData(data);
            // The drop may return before both dialogs have been shown. This lets events run in
            // steps of 10 ms until the second has appeared, for about 5 seconds at most.
            for (int i = 0; i < 500 && dialogs < 2; ++i)
                QTest::qWait(10);
            // The counter goes up when a dialog opens and not when it closes, so the second one
            // gets a little more time to finish its cancel.
            QTest::qWait(20);
            dropDone = dialogs == 2;
            // The confirmed file became an attachment and the cancelled one did not.
            ASSERT_EQ(issue.model().attachments().size(), 1);
            EXPECT_EQ(issue.pgTabs->tabText(issue.pgTabs->indexOf(page)), QStringLiteral("Attachments (1)"));
            EXPECT_TRUE(QFile::exists(links + QStringLiteral("printer report1.txt"))) << "a cancelled item's file stays";
            ASSERT_TRUE(page->selectRow(0));

            whenModal<TBugLinkPropertiesDlg>([&](TBugLinkPropertiesDlg &link) {
                EXPECT_EQ(link.edDescription->text(), QStringLiteral("Printer report"));
                link.edDescription->setText(QStringLiteral("Printer report (May)"));
                QTest::mouseClick(link.btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(page->btnEdit, Qt::LeftButton);
            // The new description is in the model as soon as the dialog closes; the database is
            // checked after OK.
            EXPECT_EQ(issue.model().attachments()[0].descr, QStringLiteral("Printer report (May)"));
            // Selected again and not assumed to have stayed selected through the edit.
            ASSERT_TRUE(page->selectRow(0));
            QTest::mouseClick(page->btnLaunch, Qt::LeftButton);
            ASSERT_FALSE(client.launcher.records().isEmpty()) << client.prompter.texts().join(u'|').toStdString();
            // The copy in the links folder is launched and not the file that was dropped.
            EXPECT_EQ(client.launcher.records().last().target, links + QStringLiteral("printer report.txt"));
            QTest::mouseClick(issue.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);
        // Read after the issue window has closed with OK, which is when the changed description
        // must be stored.
        EXPECT_EQ(value(QStringLiteral("SELECT LINKDESCR FROM BUGLINKS WHERE BUGS_ID = :id"), {{":id", bugId}}).toString(),
                  QStringLiteral("Printer report (May)"));

        // Somebody else has the issue open: read-only here.
        BugEditLock other;
        // A lock held by the test itself plays the other agent. It has to be taken before the
        // issue is opened, since the window is expected to be read-only from the start.
        ASSERT_TRUE(other.take(server->serverFolder(), QStringLiteral("KI-5")));
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            readOnlySeen = issue.model().readOnly();
            TBugLinksForm *page = issue.attachmentsPage();
            issue.pgTabs->setCurrentWidget(page);
            EXPECT_FALSE(page->btnNew->isEnabled());
            EXPECT_FALSE(issue.BtnAttachFiles->isEnabled());
            // With a row selected, the disabled delete button below can be put down to the
            // read-only state and not to a missing selection.
            ASSERT_TRUE(page->selectRow(0));
            EXPECT_FALSE(page->btnDelete->isEnabled());
            // Looking at an attachment stays possible: launching it and opening its properties do
            // not need the lock.
            EXPECT_TRUE(page->btnLaunch->isEnabled());
            EXPECT_TRUE(page->btnEdit->isEnabled());
            QTest::mouseClick(issue.btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);
        // Must come before the next opening, which would otherwise be read-only too and could not
        // delete anything.
        other.release();

        // Removed again (the file itself stays).
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            TBugLinksForm *page = issue.attachmentsPage();
            issue.pgTabs->setCurrentWidget(page);
            ASSERT_TRUE(page->selectRow(0));
            // Deleting asks for confirmation, so the Yes is queued before the click.
            client.prompter.answer(kv::prompt::Answer::Yes);
            QTest::mouseClick(page->btnDelete, Qt::LeftButton);
            // Gone from the model at once; the row in the database goes with the OK that follows.
            EXPECT_TRUE(issue.model().attachments().isEmpty());
            QTest::mouseClick(issue.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);
        QTest::mouseClick(list.BtnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_KnownIssues"))->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_TRUE(dropDone);
    EXPECT_TRUE(readOnlySeen);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM BUGLINKS WHERE BUGS_ID = :id"), {{":id", bugId}}).toInt(), 0);
    // Removing an attachment deletes the link and leaves the copied file where it is.
    EXPECT_TRUE(QFile::exists(links + QStringLiteral("printer report.txt")));
    // The read-only opening also told the operator why. The prompter was not emptied during this
    // test, so the message is searched for among all its texts.
    EXPECT_TRUE(client.prompter.texts().contains(bugLockRefused())) << client.prompter.texts().join(u'|').toStdString();
}

// The main window's Print on a queue row opens the print dialog with the
// row's inquiry number, which previews that inquiry alone.
TEST_P(BugsWalk, MainWindowPrintOpensThePrintDialog)
{
    // The oldest open inquiry by id among those of the operator who signs in. Without one the
    // result is 0 and the next line stops the test.
    const int id = value(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0")).toInt();
    ASSERT_GT(id, 0);
    const QString inqNo = value(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = %1").arg(id)).toString();
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    kv::client::TMainForm *form = startAtInquiry(client, id);
    // `startAtInquiry` takes the place of the usual start here, and a null form means that it
    // failed.
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();
    bool previewed = false;
    QString number;
    auto shown = whenModal<TfrmPrintInquiry>([&](TfrmPrintInquiry &print) {
        number = print.edInquiryNo->text();
        // With an inquiry number filled in, the other criteria do not apply and are disabled.
        EXPECT_FALSE(print.grpFilters->isEnabled()) << "a number chooses alone";
        QTest::mouseClick(print.btnPreview, Qt::LeftButton);
        if (auto *preview = print.preview()) {
            // The page list is checked for being empty before its first page is read. The page's
            // text pieces are joined with line breaks, so the number must lie within one piece to
            // be found.
            previewed = !preview->state().model().pages.isEmpty() &&
                        preview->state().model().pages[0].texts().join(u'\n').contains(inqNo);
            preview->close();
        }
        QTest::mouseClick(print.btnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("actPrint"))->trigger();
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    // Compared after the dialog has closed, which shows that the queue's row and not the operator
    // supplied the number.
    EXPECT_EQ(number, inqNo);
    EXPECT_TRUE(previewed) << client.prompter.texts().join(u'|').toStdString();
    // The client is closed through its own command, and the events this leaves behind are handled
    // before it goes out of scope.
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// "Send EMail" of an issue with linked inquiries opens the composer in
// notification mode: the issue's subject, its text for "Append KI
// Information", one message per linked inquiry with an address.
TEST_P(BugsWalk, SendEMailNotifiesTheLinkedInquiriesContacts)
{
    const qint64 bugId = value(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = 'KI-6'")).toLongLong();
    ASSERT_GT(bugId, 0);
    auto inquiries = second->query(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY WHERE CONEMAIL IS NOT NULL ORDER BY INQUIRY_ID"));
    ASSERT_TRUE(inquiries.ok());
    // Links the first two inquiries that have an address, or fewer if the data holds fewer. It
    // happens before the client opens the issue, so the window loads them as stored links.
    for (int n = 0; n < 2 && !(*inquiries)->eof(); ++n, (*inquiries)->next())
        ASSERT_TRUE(linkInquiry(*second, bugId, (*inquiries)->value(0).toLongLong(), QStringLiteral("MGRACE"), QDateTime::currentDateTime()).ok());
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    bool composed = false, notification = false;
    QString subject, info;
    auto shown = whenModal<TBugsListForm>([&](TBugsListForm &list) {
        ASSERT_TRUE(list.selectBug(bugId));
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            ASSERT_FALSE(issue.BtnSendEMail->isHidden());
            // On failure the button's tooltip is printed, which may say why sending is not
            // possible.
            ASSERT_TRUE(issue.BtnSendEMail->isEnabled()) << issue.BtnSendEMail->toolTip().toStdString();
            whenModal<kv::mail::TEmailFrm>([&](kv::mail::TEmailFrm &mail) {
                composed = true;
                // The values are copied while the composer exists, because it is gone when the
                // checks at the end run. Rejecting it then ends the test's part without sending
                // anything.
                notification = mail.model().notificationMode();
                subject = mail.edtNotifySubject->text();
                info = mail.model().knownIssueInfo();
                mail.reject();
            });
            QTest::mouseClick(issue.BtnSendEMail, Qt::LeftButton);
            QTest::mouseClick(issue.btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);
        QTest::mouseClick(list.BtnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_KnownIssues"))->trigger();
    ASSERT_TRUE(*shown);
    ASSERT_TRUE(composed) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(notification);
    EXPECT_EQ(subject, QStringLiteral("Re: KI # KI-6"));
    // The text for insertion is HTML: it begins with the subject line, then a line break tag and
    // the description.
    EXPECT_TRUE(info.startsWith(QStringLiteral("Re: KI # KI-6<br/>Description: "))) << info.toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Known Issues from an open inquiry window: the issue's linked-inquiries
// page reads "View Inquiry" and shows the inquiry viewer (the time-log
// browser over the issue's linked inquiries, on the focused one, its "Open
// Inquiry" disabled) instead of a second inquiry window.
TEST_P(BugsWalk, ViewInquiryFromAnIssueOpenedInAnInquiryWindow)
{
    const qint64 bugId = value(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = 'KI-6'")).toLongLong();
    ASSERT_GT(bugId, 0);
    const int own = value(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE FINISHED = 0 AND NOPER = 'TBAKER'")).toInt();
    ASSERT_GT(own, 0);
    // The inquiry is handed to the operator who signs in below, so that the client can start on it
    // and open it as her own.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE INQUIRY SET NOPER = 'MGRACE' WHERE INQUIRY_ID = :i"), {{":i", own}}).ok());
    // A second inquiry, different from the one whose window will be open, with its category,
    // product and priority set.
    const int linked = value(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE INQUIRY_ID <> :i AND CATEGORY_ID IS NOT NULL "
                                            "AND PROD_ID IS NOT NULL AND PRIORITY_ID IS NOT NULL"),
                             {{":i", own}})
                           .toInt();
    ASSERT_GT(linked, 0);
    ASSERT_TRUE(linkInquiry(*second, bugId, own, QStringLiteral("MGRACE"), QDateTime::currentDateTime()).ok());
    // With two links on the issue, the viewer has a choice of inquiries, and the checks can tell
    // whether it shows the focused one.
    ASSERT_TRUE(linkInquiry(*second, bugId, linked, QStringLiteral("MGRACE"), QDateTime::currentDateTime()).ok());
    const QString linkedNo = value(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :i"), {{":i", linked}}).toString();

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    kv::client::TMainForm *form = startAtInquiry(client, own);
    ASSERT_NE(form, nullptr);

    QString buttonText;
    bool viewed = false, openDisabled = false, inquiryWindows = false;
    int viewedId = 0;
    QString viewedContact;
    // Four windows deep: the inquiry, the issue list, the issue and the viewer. The inquiry window
    // is modal as well, so everything happens inside its handler.
    auto shown = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        whenModal<TBugsListForm>([&](TBugsListForm &list) {
            ASSERT_TRUE(list.selectBug(bugId));
            whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
                TBugInquiriesForm *page = issue.inquiriesPage();
                issue.pgTabs->setCurrentWidget(page);
                buttonText = page->btnOpen->text();
                // The order of the links is not assumed: the row is found by the inquiry's id.
                // This relies on the page's rows having the same order as the model's links.
                for (int row = 0; row < issue.model().links().size(); ++row)
                    if (issue.model().links()[row].inquiryId == linked)
                        page->selectRow(row);
                ASSERT_TRUE(page->btnOpen->isEnabled());
                whenModal<kv::timelog::TTimeLogFrm>([&](kv::timelog::TTimeLogFrm &viewer) {
                    viewed = true;
                    openDisabled = !viewer.openButton()->isEnabled();
                    viewedId = viewer.model().InquiryId();
                    viewedContact = viewer.contactEdit()->text();
                    // Goes through the application's top-level windows for a visible inquiry
                    // window other than the one this handler was called for. The cast gives null
                    // for windows of other types, which ends the condition before they are looked
                    // at further.
                    for (QWidget *top : QApplication::topLevelWidgets())
                        inquiryWindows = inquiryWindows || (qobject_cast<kv::inquiry::TfrmInqRec *>(top) && top != &w && top->isVisible());
                    viewer.reject();
                });
                QTest::mouseClick(page->btnOpen, Qt::LeftButton);
                QTest::mouseClick(issue.btnCancel, Qt::LeftButton);
            });
            QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);
            QTest::mouseClick(list.BtnClose, Qt::LeftButton);
        });
        w.findChild<QAction *>(QStringLiteral("actInquiryIssues"))->trigger();
        // Closes the inquiry window so that the command that opened it can return.
        w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(buttonText, QStringLiteral("View Inquiry"));
    ASSERT_TRUE(viewed) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(openDisabled);
    // The viewer has to be on the selected link and not on the inquiry whose window lies
    // underneath.
    EXPECT_EQ(viewedId, linked) << linkedNo.toStdString();
    EXPECT_EQ(viewedContact, value(QStringLiteral("SELECT CONNAME FROM INQUIRY WHERE INQUIRY_ID = :i"), {{":i", linked}}).toString());
    EXPECT_FALSE(inquiryWindows) << "no second inquiry window";
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Known Issues from an open inquiry window opens the list for that inquiry:
// the options fill the quick filter with its description; an existing issue
// opened there links the inquiry with its window's Link Inquiry, and a new
// issue is filled from the inquiry and linked to it in the same way.
TEST_P(BugsWalk, InquiryWindowsKnownIssuesLinksThatInquiry)
{
    const qint64 bugId = value(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = 'KI-2'")).toLongLong();
    ASSERT_GT(bugId, 0);
    // The inquiry is chosen with category, product and priority set, because a new issue will take
    // its values from it.
    const int own = value(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE FINISHED = 0 AND NOPER = 'TBAKER' AND CATEGORY_ID IS NOT NULL "
                                         "AND PROD_ID IS NOT NULL AND PRIORITY_ID IS NOT NULL"))
                        .toInt();
    ASSERT_GT(own, 0);
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE INQUIRY SET NOPER = 'MGRACE' WHERE INQUIRY_ID = :i"), {{":i", own}}).ok());
    const QString descr = value(QStringLiteral("SELECT DESCR FROM INQUIRY WHERE INQUIRY_ID = :i"), {{":i", own}}).toString();
    // An empty description would let the filter comparison pass with nothing filled in.
    ASSERT_FALSE(descr.isEmpty());
    auto options = loadBugSettings(*second);
    ASSERT_TRUE(options.ok());
    // Two switches together: the first offers the quick filter, the second fills it with the
    // inquiry's description. The settings are loaded, changed and saved as a whole, so the others
    // keep their values, and this is done before the client starts.
    options->settings.quickFilter = true;
    options->settings.inquiryDescription = true;
    ASSERT_TRUE(saveBugSettings(*second, *options).ok());
    // The counter holds the last number used, so the issue made below is found under the next one.
    const QString nextNumber = QString::number(value(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'BUGS'")).toInt() + 1);

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    kv::client::TMainForm *form = startAtInquiry(client, own);
    ASSERT_NE(form, nullptr);

    QString filterText, linkCaption, unlinkCaption, newDescription;
    bool listed = false, filterOffered = false, created = false;
    qint64 openedFor = 0, createdFor = 0;
    auto shown = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        whenModal<TBugsListForm>([&](TBugsListForm &list) {
            listed = true;
            filterText = list.edFilterValue->text();
            // `isHidden` asks whether the button itself was hidden, whatever the state of the
            // windows around it.
            filterOffered = !list.BtndbFilter->isHidden();

            // An existing issue: linked with one press.
            ASSERT_TRUE(list.selectBug(bugId));
            whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
                // The issue window has to know which inquiry it was opened for, which is what its
                // link button acts on.
                openedFor = issue.model().inquiryId();
                EXPECT_FALSE(issue.BtnLink->isHidden());
                ASSERT_TRUE(issue.BtnLink->isEnabled());
                // Captured before and after the press, because one button does both jobs and its
                // caption tells which comes next.
                linkCaption = issue.BtnLink->text();
                QTest::mouseClick(issue.BtnLink, Qt::LeftButton);
                unlinkCaption = issue.BtnLink->text();
                EXPECT_TRUE(issue.model().isLinked(own));
                // The inquiries page follows the same state, so the link cannot be made a second
                // time from there.
                EXPECT_FALSE(issue.inquiriesPage()->btnLink->isEnabled()) << "linked already";
                QTest::mouseClick(issue.btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(list.BtnDbedit, Qt::LeftButton);

            // A new issue, filled from the inquiry and linked to it.
            client.prompter.answer(kv::prompt::Answer::Yes);
            // A Yes is queued above for the question that comes with making an issue from an
            // inquiry; this handler then deals with the new issue's window.
            whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
                created = true;
                createdFor = issue.model().inquiryId();
                // Read before anything is typed, so the text can only have come from the inquiry.
                newDescription = issue.edDescription->text();
                issue.edIssueType->setCurrentIndex(2);
                ASSERT_TRUE(issue.BtnLink->isEnabled());
                QTest::mouseClick(issue.BtnLink, Qt::LeftButton);
                EXPECT_EQ(issue.BtnLink->text(), QStringLiteral("Unlink Inquiry"));
                QTest::mouseClick(issue.btnOK, Qt::LeftButton);
                // If OK was refused, the window is closed here so that the modal loops can end.
                // The failure then shows below, where no issue is found under the expected number.
                if (issue.isVisible())
                    issue.reject();
            });
            QTest::mouseClick(list.BtnDbinsert, Qt::LeftButton);
            QTest::mouseClick(list.BtnClose, Qt::LeftButton);
        });
        w.findChild<QAction *>(QStringLiteral("actInquiryIssues"))->trigger();
        w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    ASSERT_TRUE(listed) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(filterOffered);
    EXPECT_EQ(filterText, descr);
    EXPECT_EQ(openedFor, own);
    EXPECT_EQ(linkCaption, QStringLiteral("Link Inquiry"));
    EXPECT_EQ(unlinkCaption, QStringLiteral("Unlink Inquiry"));
    ASSERT_TRUE(created);
    EXPECT_EQ(createdFor, own);
    // An issue's description takes the first 80 characters: of an inquiry's 100 the last 20 are
    // dropped, while 30 are kept whole.
    EXPECT_EQ(newDescription, descr.left(80));

    // Both issues are stored with the link to that inquiry.
    auto links = linkedInquiries(*second, bugId);
    ASSERT_TRUE(links.ok());
    // One link exactly, so neither the button press nor the save stored it twice.
    ASSERT_EQ(links->size(), 1);
    EXPECT_EQ((*links)[0].inquiryId, own);
    EXPECT_EQ((*links)[0].addedBy, "MGRACE");
    const qint64 newId = value(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = :n"), {{":n", nextNumber}}).toLongLong();
    // The prompter's texts explain a new issue that was refused or not stored.
    ASSERT_GT(newId, 0) << client.prompter.texts().join(u'|').toStdString();
    auto newLinks = linkedInquiries(*second, newId);
    ASSERT_TRUE(newLinks.ok());
    ASSERT_EQ(newLinks->size(), 1);
    EXPECT_EQ((*newLinks)[0].inquiryId, own);
    EXPECT_EQ(value(QStringLiteral("SELECT DESCR FROM BUGS WHERE BUGS_ID = :id"), {{":id", newId}}).toString(), descr.left(80));
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The Information Base of the Tools menu: a known issue filed under a
// product is found in the tree and opens in its window.
TEST_P(BugsWalk, InfoBaseOpensAKnownIssue)
{
    const qint64 prodId = value(QStringLiteral("SELECT MIN(PROD_ID) FROM PROD")).toLongLong();
    // Files the issue under a product that is known to exist, so its place in the tree can be
    // worked out. This comes before the client starts, as the tree is filled from the table.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE BUGS SET PROD_ID = :p WHERE BUGNAME = 'KI-3'"), {{":p", prodId}}).ok());
    const QString catName = value(QStringLiteral("SELECT C.CATNAME FROM PROD P JOIN CATEGORY C ON C.CATEGORY_ID = P.CATEGORY_ID "
                                                 "WHERE P.PROD_ID = :p"),
                                  {{":p", prodId}})
                                .toString();
    // Builds the product's caption as the tree shows it, code and description with " - " between
    // them: code P1 and description Printer give "P1 - Printer".
    const QString product = value(QStringLiteral("SELECT PRODCODE FROM PROD WHERE PROD_ID = :p"), {{":p", prodId}}).toString() +
                            QStringLiteral(" - ") +
                            value(QStringLiteral("SELECT PRODDESC FROM PROD WHERE PROD_ID = :p"), {{":p", prodId}}).toString();
    const QString descr = value(QStringLiteral("SELECT DESCR FROM BUGS WHERE BUGNAME = 'KI-3'")).toString();

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    bool opened = false;
    auto shown = whenModal<TfrmInfoBase>([&](TfrmInfoBase &info) {
        // With nothing selected there is nothing to open.
        EXPECT_FALSE(info.btnOpen->isEnabled());
        // Names the nodes from the top down: category, product, kind of entry, and the issue by
        // its description. A text that differs at one level means that the path is not found.
        ASSERT_TRUE(info.selectPath({catName, product, QStringLiteral("Known Issues"), descr}));
        ASSERT_TRUE(info.btnOpen->isEnabled());
        whenModal<TfrmBugDetails>([&](TfrmBugDetails &issue) {
            opened = true;
            EXPECT_EQ(issue.lblBugName->text(), "KI-3");
            // Opened from here, the issue can be edited just as from the list, and it is cancelled
            // so that nothing changes.
            EXPECT_FALSE(issue.model().readOnly());
            QTest::mouseClick(issue.btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(info.btnOpen, Qt::LeftButton);
        QTest::mouseClick(info.btnClose, Qt::LeftButton);
    });
    QAction *command = form->actions().action(QStringLiteral("act_InfoBase"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_TRUE(opened);
}

// The Information Base opens a hot tip filed under a product in the hot-tip
// finder, listed alone and focused with its text in the preview; a double
// click there shows it in the tip viewer.
TEST_P(BugsWalk, InfoBaseOpensAHotTip)
{
    const qint64 prodId = value(QStringLiteral("SELECT MIN(PROD_ID) FROM PROD")).toLongLong();
    const qint64 key = value(QStringLiteral("SELECT HOTTIPS_ID FROM HOTTIPS WHERE TIPDESC = 'Reprinting an invoice'")).toLongLong();
    // The tip is looked up by its title in the demo data, and 0 means that it is not there.
    ASSERT_GT(key, 0);
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE HOTTIPS SET PROD_ID = :p WHERE HOTTIPS_ID = :k"), {{":p", prodId}, {":k", key}}).ok());
    // The visible tip number, which is not the numeric key used in the queries. The tree and the
    // finder are compared with this one.
    const QString tipId = value(QStringLiteral("SELECT TIPID FROM HOTTIPS WHERE HOTTIPS_ID = :k"), {{":k", key}}).toString();
    ASSERT_FALSE(tipId.isEmpty());
    const QString catName = value(QStringLiteral("SELECT C.CATNAME FROM PROD P JOIN CATEGORY C ON C.CATEGORY_ID = P.CATEGORY_ID "
                                                 "WHERE P.PROD_ID = :p"),
                                  {{":p", prodId}})
                                .toString();
    const QString product = value(QStringLiteral("SELECT PRODCODE FROM PROD WHERE PROD_ID = :p"), {{":p", prodId}}).toString() +
                            QStringLiteral(" - ") +
                            value(QStringLiteral("SELECT PRODDESC FROM PROD WHERE PROD_ID = :p"), {{":p", prodId}}).toString();

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    bool found = false, viewed = false;
    // Starts at -1, so a finder that never opened can be told from one that opened with an empty
    // list.
    int rows = -1;
    QString foundTip, preview, viewedName, viewedBody;
    auto shown = whenModal<TfrmInfoBase>([&](TfrmInfoBase &info) {
        // A tip's node carries its number and title together, while an issue's node has the
        // description alone.
        ASSERT_TRUE(info.selectPath({catName, product, QStringLiteral("Hot Tips"), tipId + QStringLiteral(" - Reprinting an invoice")}));
        ASSERT_TRUE(info.btnOpen->isEnabled()) << "the client gives the info base its hot-tip opener";
        whenModal<kv::hottips::TFrmHotTipsFind>([&](kv::hottips::TFrmHotTipsFind &finder) {
            found = true;
            rows = finder.finder().rowCount();
            // The first row is read only if there is one; otherwise `foundTip` stays empty and the
            // comparison below fails.
            if (rows > 0)
                foundTip = finder.finder().tipAt(0)->TipId;
            // The finder has to focus the tip by itself, as nothing has been clicked yet. The
            // preview text is taken in that state too.
            EXPECT_EQ(finder.focusedRow(), 0);
            preview = finder.rtxMain->toPlainText();
            // Ready before the double click below, which opens the viewer and waits for it.
            whenModal<kv::hottips::TViewHotTipDlg>([&](kv::hottips::TViewHotTipDlg &tip) {
                viewed = true;
                viewedName = tip.lblTipName->text();
                viewedBody = tip.edTipBody->toPlainText();
                QTest::mouseClick(tip.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
            });
            const QRect row = finder.vstHotTips->visualRect(finder.finder().index(0, kv::hottips::HotTipFinder::ColDescription));
            // The rectangle is invalid when the row is not shown, and a click at its centre would
            // then miss the tip.
            ASSERT_TRUE(row.isValid());
            // The rectangle is in the viewport's coordinates, so the clicks go to the viewport.
            // The single click comes first because Qt's item views accept a double click just on
            // the item that took the press before it.
            QTest::mouseClick(finder.vstHotTips->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(finder.vstHotTips->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseClick(finder.btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(info.btnOpen, Qt::LeftButton);
        QTest::mouseClick(info.btnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_InfoBase"))->trigger();
    ASSERT_TRUE(*shown);
    ASSERT_TRUE(found) << client.prompter.texts().join(u'|').toStdString();
    // One row: the finder lists the chosen tip alone and not the whole collection.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(foundTip, tipId);
    EXPECT_TRUE(preview.contains(QStringLiteral("Step by step: Reprinting an invoice."))) << preview.toStdString();
    ASSERT_TRUE(viewed);
    EXPECT_EQ(viewedName, QStringLiteral("Reprinting an invoice"));
    // The viewer has to show the same text as the finder's preview, read from its own text field.
    EXPECT_TRUE(viewedBody.contains(QStringLiteral("Step by step: Reprinting an invoice.")));
}

// Runs the nine tests above once per engine, eighteen runs in all.
INSTANTIATE_TEST_SUITE_P(Engines, BugsWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
