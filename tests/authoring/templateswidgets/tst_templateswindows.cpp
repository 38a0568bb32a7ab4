// The template designer's windows offscreen over a real database: the editor
// pages and save rules driven through its widgets, the merge preview, the
// close question, the properties dialog, the manager list and the start
// checks of KvTemplates.
#include "../templates/templatesfixture.h"

#include <templates/designerstart.h>
#include <templates/picturefetcher.h>
#include <templateswidgets/designerform.h>
#include <templateswidgets/editordialogs.h>
#include <templateswidgets/templatedialogs.h>
#include <templateswidgets/templatemainform.h>

#include <prompter/scriptedprompter.h>
#include <ticket/ticket.h>
#include <ticketfixture.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeView>

using namespace kv::authoring;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Drives the designer and manager windows by setting widgets, triggering actions and calling
// slots, then checks the widgets, the questions asked and what reached the database. The fixture
// makes sure a QApplication exists before a test builds its first widget, and creates it only when
// there is none, as Qt allows one per process. Questions get scripted answers, and picture
// requests are counted and refused. The last test leaves the windows aside and checks which
// arguments and tickets may start the designer.
void application()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static and outlast this function.
    static int argc = 1;
    static char name[] = "tst_authoring_templateswindows";
    static char *argv[] = {name, nullptr};
    // Nothing deletes the application; it stays until the process ends, so the tests share one.
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Fails every request with an error that names the address, and counts the requests so that a test
// can prove none was made.
struct NoFetch : PictureFetcher {
    int asked = 0;
    kv::Result<QByteArray> fetch(const QString &address) override
    {
        ++asked;
        return kv::makeError(QStringLiteral("Unable to load image ") + address);
    }
};

class TemplateWindowsTest : public TemplatesTest {
protected:
    // Runs before each test. The override hides the base SetUp, so the base has to be called
    // explicitly.
    void SetUp() override
    {
        application();
        TemplatesTest::SetUp();
    }
    // As fixture members, these two outlive the windows, which are local to the test bodies and
    // use them by reference.
    kv::prompt::ScriptedPrompter prompter;
    NoFetch fetcher;
};

TEST_P(TemplateWindowsTest, EditorSavesTheSourcePageAndPreviewsTheMerge)
{
    auto id = store->insertDocument(DocumentKind::Template, "G", "Welcome",
                                    "<html><body><p>Dear [ConName], about [InqNo]</p></body></html>", 901, {}, 901, {});
    ASSERT_TRUE(id.ok());
    // The designer is empty until load() is called with a document id.
    TfrmDesigner designer(*store, DocumentKind::Template, prompter, fetcher);
    ASSERT_TRUE(designer.load(*id).ok());
    designer.setOperatorId(902);
    EXPECT_EQ(designer.windowTitle(), "Email Template Designer - Welcome");
    EXPECT_EQ(designer.inquiries()->count(), 2);
    EXPECT_EQ(designer.mergeTree()->model()->rowCount(), 3);
    // A keyword's double click inserts it on the Edit page; a group's inserts nothing.
    const QModelIndex general = designer.mergeTree()->model()->index(0, 0);
    // Without a child row the index below would be invalid, so the test stops here in that case.
    ASSERT_GT(designer.mergeTree()->model()->rowCount(general), 0);
    const QModelIndex keyword = designer.mergeTree()->model()->index(0, 0, general);
    const QString before = designer.editor()->toPlainText();
    designer.tvMergeFieldsDblClick(general);
    EXPECT_EQ(designer.editor()->toPlainText(), before);
    designer.tvMergeFieldsDblClick(keyword);
    EXPECT_TRUE(designer.editor()->toPlainText().contains(keyword.data().toString())) << designer.editor()->toPlainText().toStdString();
    // Takes the inserted keyword out again before the preview and source steps.
    designer.editor()->undo();

    // The inquiry is chosen before the page changes, because the preview on page 2 is filled with
    // its data: [ConName] becomes Ann <Smith> and [InqNo] becomes Q100.
    designer.inquiries()->setCurrentText("Q100");
    designer.pages()->setCurrentIndex(2);
    // Reading <Smith> as plain text means the merge escaped it; as raw markup it would be taken
    // for a tag and vanish.
    EXPECT_TRUE(designer.preview()->toPlainText().contains("Dear Ann <Smith>, about Q100")) << designer.preview()->toPlainText().toStdString();

    designer.pages()->setCurrentIndex(1);
    // The source page shows the template itself, with its keywords not yet replaced.
    EXPECT_TRUE(designer.source()->toPlainText().contains("Dear [ConName]"));
    designer.source()->setPlainText("<html><body><p>Typed in source</p></body></html>");
    designer.SaveClick();
    // A save from the source page stores the text exactly as typed. Had it gone through the rich
    // text editor, Qt would have written its own HTML.
    EXPECT_EQ(store->documentData(DocumentKind::Template, *id)->value(), "<html><body><p>Typed in source</p></body></html>");
    // Back on Edit, the editor shows the source text.
    designer.pages()->setCurrentIndex(0);
    EXPECT_TRUE(designer.editor()->toPlainText().contains("Typed in source"));
    EXPECT_TRUE(prompter.prompts().isEmpty());
    // The document holds no pictures, so neither the preview nor the save may ask for one.
    EXPECT_EQ(fetcher.asked, 0);
}

// The editor's commands as a user reaches them: a list two levels deep, a
// link through the hyperlink dialog, a table with borders, find and replace,
// then the template saved and printed to PDF.
TEST_P(TemplateWindowsTest, EditingWithAListALinkAndATablePrintsToPdf)
{
    // Three paragraphs with distinct words, since the steps below find their place by searching
    // for text.
    auto id = store->insertDocument(DocumentKind::Template, "G", "Notice",
                                    "<html><body><p>Dear customer,</p><p>first step</p><p>detail</p></body></html>", 901, {}, 901, {});
    ASSERT_TRUE(id.ok());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("notice.pdf"));
    TfrmDesigner designer(*store, DocumentKind::Template, prompter, fetcher);
    // The second tool replaces the print dialog: it sets the printer to write a PDF, and true lets
    // the printing go on. It holds the path by reference, so the path is declared before the
    // designer and outlives it.
    designer.setTools({{}, [&](QPrinter &printer) {
                           printer.setOutputFormat(QPrinter::PdfFormat);
                           printer.setOutputFileName(pdf);
                           return true;
                       }});
    ASSERT_TRUE(designer.load(*id).ok());
    designer.show();
    QTextEdit *editor = designer.editor();
    // A command by its caption, or by its hint on the toolbar (not a submenu's own item).
    auto action = [&](const QString &text) -> QAction * {
        // Captions are searched first and hints only afterwards, so a caption wins over another
        // action's hint. Nothing found gives a null pointer.
        const QList<QAction *> all = designer.findChildren<QAction *>();
        for (QAction *a : all)
            if (!a->menu() && a->text() == text)
                return a;
        for (QAction *a : all)
            if (!a->menu() && a->toolTip() == text)
                return a;
        return nullptr;
    };

    // A list: "first step" bulleted, "detail" one level deeper.
    editor->setTextCursor(editor->document()->find(QStringLiteral("first step")));
    // The cursor from find() selects the match, and the list command works on the paragraph around
    // it.
    ASSERT_TRUE(action(QStringLiteral("Bullets")));
    action(QStringLiteral("Bullets"))->trigger();
    editor->setTextCursor(editor->document()->find(QStringLiteral("detail")));
    action(QStringLiteral("Bullets"))->trigger();
    // Moves "detail" from the first list level to the second, which the list format reports as
    // indent 2.
    action(QStringLiteral("Next Level"))->trigger();
    ASSERT_NE(editor->document()->find(QStringLiteral("detail")).block().textList(), nullptr);
    EXPECT_EQ(editor->document()->find(QStringLiteral("detail")).block().textList()->format().indent(), 2) << editor->document()->toHtml().toStdString();

    // A link over "customer", typed into the hyperlink dialog.
    editor->setTextCursor(editor->document()->find(QStringLiteral("customer")));
    // trigger() below does not return until the modal dialog closes, so its input is queued
    // beforehand. The zero timer fires in the dialog's own event loop, where it is the active
    // modal widget.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<THyperlinkDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The selected word is offered as the link text.
        EXPECT_EQ(dialog->edtText->text(), QStringLiteral("customer"));
        dialog->edtAddress->setText(QStringLiteral("help.example.test/portal"));
        // Ends the dialog's event loop, so that trigger() can return.
        dialog->accept();
    });
    action(QStringLiteral("Insert Hyperlink"))->trigger();
    EXPECT_TRUE(editor->document()->toHtml().contains(QStringLiteral("href=\"http://help.example.test/portal\"")));

    // A table with every border on.
    QTextCursor end(editor->document());
    // Moves off the selected "customer", so the table goes after the text and does not touch the
    // link.
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    action(QStringLiteral("Create Table"))->trigger();
    // The new table has to hold the cursor, because the cell text and the border command below
    // both act where the cursor is.
    ASSERT_NE(editor->textCursor().currentTable(), nullptr);
    editor->textCursor().insertText(QStringLiteral("Cell one"));
    auto *borders = designer.findChild<QMenu *>(QStringLiteral("SelectBorders"));
    ASSERT_NE(borders, nullptr);
    // The entry is picked by its text from the menu's actions; the border width of 1 then shows
    // that it reached the table.
    for (QAction *a : borders->actions())
        if (a->text() == QStringLiteral("Inner and Outer Borders"))
            a->trigger();
    EXPECT_EQ(editor->textCursor().currentTable()->format().border(), 1);

    // Find and replace through its dialog.
    action(QStringLiteral("&Find..."))->trigger();
    auto *find = designer.findChild<TFindReplaceDialog *>();
    ASSERT_NE(find, nullptr);
    find->edtFind->setText(QStringLiteral("Dear"));
    find->edtReplace->setText(QStringLiteral("Hello"));
    find->btnReplaceAll->click();
    EXPECT_EQ(find->lblStatus->text(), QStringLiteral("1 replacement(s) made."));
    find->close();

    designer.SaveClick();
    const QString saved = store->documentData(DocumentKind::Template, *id)->value();
    // Checks for fragments rather than the whole text, as the HTML around them is written by the
    // editor.
    EXPECT_TRUE(saved.contains(QStringLiteral("Hello")) && saved.contains(QStringLiteral("help.example.test/portal")) &&
                saved.contains(QStringLiteral("Cell one")))
        << saved.toStdString();

    // Goes through the tool set above. The file must be complete when this returns, since it is
    // read straight away.
    action(QStringLiteral("&Print..."))->trigger();
    QProcess text;
    // Needs pdftotext on the path; the dash sends the text to standard output. If the program
    // cannot start, waitForFinished() returns false and the test stops there.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // ("first" is left out: the PDF may set its "fi" as one ligature)
    for (const char *expected : {"Hello customer", "rst step", "detail", "Cell one"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected << " in " << printed.toStdString();
    EXPECT_TRUE(prompter.prompts().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(TemplateWindowsTest, ClosingAChangedDocumentAsks)
{
    auto id = store->insertDocument(DocumentKind::Signature, "G", "Sig", newSignatureDocument(), 901, {}, 901, {});
    TfrmDesigner designer(*store, DocumentKind::Signature, prompter, fetcher);
    ASSERT_TRUE(designer.load(*id).ok());
    // isVisibleTo() tells whether the list would show once the window does, so it works before
    // show(). A signature has no merge, so its inquiry list is hidden.
    EXPECT_FALSE(designer.inquiries()->isVisibleTo(&designer));
    designer.show();
    // textCursor() returns a copy, but inserting through it still changes the document, and that
    // is what makes closing ask.
    designer.editor()->textCursor().insertText("Kind regards");
    prompter.answer(Answer::Cancel);
    // Cancel rejects the close event, so close() returns false and the window stays open with its
    // change for the second try.
    EXPECT_FALSE(designer.close());
    EXPECT_EQ(prompter.texts(), QStringList({"Do you want to save the changes you made?"}));
    prompter.answer(Answer::Yes);
    // Yes saves first and then lets the window close.
    EXPECT_TRUE(designer.close());
    EXPECT_TRUE(store->documentData(DocumentKind::Signature, *id)->value().contains("Kind regards"));
}

TEST_P(TemplateWindowsTest, ManagerListShowsMarksAndPropertiesNeedBothFields)
{
    auto a = store->insertDocument(DocumentKind::Template, "Sales", "A", "x", 901, QDateTime::currentDateTime(), 902, {});
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(store->setGeneralDefault(DocumentKind::Template, *a).ok());
    (void)store->setInquiryDefault(DocumentKind::Template, *a);
    // Dialogs, manager and window are declared in the order they depend on each other, so they are
    // destroyed in reverse.
    WidgetManagerDialogs dialogs(prompter, nullptr);
    TemplateManager manager(*store, DocumentKind::Template, 901, prompter, dialogs);
    TfrmMain window(*store, manager, prompter, fetcher, 901);
    // Loads the list; the checks on its model need this call first.
    window.startUp();
    const QAbstractItemModel *list = window.list()->model();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->index(0, 0).data().toString(), "IG");
    EXPECT_EQ(list->index(0, 1).data().toString(), "Sales");
    EXPECT_EQ(list->index(0, 3).data().toString(), "ALICE");
    // Custom roles answer for the row, not for the cell: column 0 displays the mark IG, yet its
    // Name role gives A.
    EXPECT_EQ(list->index(0, 2).data(int(DocumentListRole::Id)).toLongLong(), *a);
    EXPECT_EQ(list->index(0, 0).data(int(DocumentListRole::Name)).toString(), "A");
    EXPECT_TRUE(window.windowTitle().startsWith("Quenlix Kelvaro Email Template Manager    Version: "));
    EXPECT_EQ(list->headerData(3, Qt::Horizontal).toString(), "Created By ");
    // The tooltip of a heading comes from the manager's hints, under the same column number.
    EXPECT_EQ(list->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), manager.columnHints().value(3));

    // The dialog is never shown; its OK slot is called directly. With a group but no name it must
    // ask before it ends.
    TfrmTempProperties dialog(DocumentKind::Template, prompter);
    dialog.groupEdit()->setText("Only a group");
    prompter.answer(Answer::No);
    dialog.btnOKClick();
    // No means stay, so the result still has its starting value of 0.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(prompter.texts().last(), "Are you sure you want to exit without filling out all required information?");
    prompter.answer(Answer::Yes);
    dialog.btnOKClick();
    // Yes here means leaving without the data, so the dialog reports No to its caller, which then
    // saves nothing.
    EXPECT_EQ(dialog.answer(), Answer::No);
    EXPECT_EQ(dialog.groupEdit()->maxLength(), 25);
    EXPECT_EQ(dialog.nameEdit()->maxLength(), 50);
}

KV_DB_INSTANTIATE(TemplateWindowsTest);

TEST(DesignerStartTest, OnlyATicketForThatOperatorStartsTheDesigner)
{
    QTemporaryDir dir;
    // Ledger and ticket files both lie in the temporary directory, which is removed with its
    // contents at the end.
    const kv::ticket::TicketOffice office(kvtest::fileTicketLedger(dir.filePath("db")), dir.filePath("tickets"));
    // The ticket is bound to the program name and to user 901, and both have to match at the
    // start.
    auto issued = office.issue("KvTemplates", {901, "ALICE"});
    ASSERT_TRUE(issued.ok()) << issued.error().toStdString();
    // The order is mode, user id, then the ticket option with the path of the issued file.
    auto start = checkDesignerStart({"signatures", "901", "--ticket", issued->path}, office);
    ASSERT_TRUE(start.ok()) << start.error().toStdString();
    EXPECT_EQ(start->kind, DocumentKind::Signature);
    EXPECT_EQ(start->usersId, 901);
    // The lock name has the mode in capitals although the argument was in lower case, so either
    // spelling leads to the same lock.
    EXPECT_EQ(start->lockName(), "KvTemplates-SIGNATURES");
    // Used once only.
    EXPECT_FALSE(checkDesignerStart({"signatures", "901", "--ticket", issued->path}, office).ok());

    // A ticket of another operator does not start the designer as 902.
    auto other = office.issue("KvTemplates", {901, "ALICE"});
    // A fresh ticket is used here because the first one is spent; the refusal therefore comes from
    // 902 not matching 901.
    EXPECT_FALSE(checkDesignerStart({"TEMPLATES", "902", "--ticket", other->path}, office).ok());
    // Without a ticket nothing starts.
    EXPECT_FALSE(checkDesignerStart({"TEMPLATES", "901"}, office).ok());
    // The ticket path is no real file, yet the error is the one for wrong parameters, so the mode
    // is checked before the ticket.
    auto wrongMode = checkDesignerStart({"TEMPLATE", "901", "--ticket", "x"}, office);
    ASSERT_FALSE(wrongMode.ok());
    EXPECT_EQ(wrongMode.error(), incorrectParameterText());
}

} // namespace
} // namespace kvtest
