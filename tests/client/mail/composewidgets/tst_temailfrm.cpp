// The composer window on the offscreen platform inside the real client: the
// inquiry window's message suspended and shown again as it was left, sent
// with its link stored once; the recipient look-up; the attachment list
// hidden when its last row goes; a send without recipients keeps the window.
#include <composewidgets/clientcomposer.h>
#include <composewidgets/emailviewproxy.h>
#include <windowwidgets/inquiryrecordform.h>
#include <composewidgets/temailfrm.h>
#include <templates/picturefetcher.h>
#include <templateswidgets/editordialogs.h>
#include <reportpreview/reportpreviewwindow.h>
#include <newinquirywidgets/newinquiry.h>
#include <proxy/messagequote.h>
#include <mailsplit/attachmentarchive.h>
#include <mailview/emailviewer.h>
#include <mime/mimemessage.h>

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <mainform/mainform.h>
#include <testsupport.h>

#include <db/connection.h>
#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QListView>
#include <QMap>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <maindata/globaldata.h>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QImage>
#include <QLabel>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Adds nothing to the base fixture. The separate type gives these tests a suite name of their own,
// which the instantiation further down pairs with the two database engines. The names server and
// second used in the bodies come from the base.
class ComposerWindow : public DemoServerWalk {};

// The same request goes through the composer twice. The first pass ends with the suspend button,
// the second asks for the suspended message back and sends it. The link count is taken before the
// first pass and after the second, so a link stored at suspension as well as at sending would
// show.
TEST_P(ComposerWindow, TheInquiryWindowsMessageIsSuspendedResumedAndSentWithOneLink)
{
    // The line is appended with the SQL || operator, so what the setting already holds is kept.
    // The leading line break stops the new entry from running into the last existing line. This is
    // written before the client starts.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GlobalSettings SET Data = Data || :line WHERE DataKey = 'POSTOFFICE'"),
                               {{QStringLiteral(":line"), QStringLiteral("\r\nManagedEmailAddress=support@helpdesk.example\r\n")}}));
    // The composer is expected to drop the sent message here as one .kve file. mkpath also
    // succeeds when the folder already exists, so the assertion fails just when the folder cannot
    // be made.
    const QString out = server->serverFolder() + QStringLiteral("/PostOfficeBoxes/Out/");
    ASSERT_TRUE(QDir().mkpath(out));
    LoggedInClient client(*server, QStringLiteral("ADMIN"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    // The pointer form of dynamic_cast gives null when the program's composer is of another type,
    // so the assertion below has to come before the calls on it.
    auto *composer = dynamic_cast<kv::mail::ClientMessageComposer *>(client.program->messageComposer());
    ASSERT_NE(composer, nullptr);
    // The filter asks for an inquiry whose CONEMAIL contains an at sign, because that field
    // becomes the To address of the request. Without one the send at the end would have no
    // recipient.
    auto rows = kv::data::GetObjectType(QStringLiteral("INQUIRY"))
                    ->Select(QStringLiteral("CONEMAIL LIKE '%@%'"), QStringLiteral("INQUIRY_ID"), 1, false, QStringLiteral("*"));
    ASSERT_FALSE(rows.empty());
    auto inquiry = kv::data::As<kv::data::IINQUIRY>(rows.front());
    const int inquiryId = inquiry->INQUIRY_ID().AsInteger();
    // Asks the database afresh at each call. A failed query gives -1, which no real count can be;
    // if both calls fail, the final comparison is -1 against 0 and the test still fails.
    auto links = [&] {
        auto rs = second->query(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}});
        return rs.ok() ? (*rs)->value(0).toInt() : -1;
    };
    const int linksBefore = links();

    kv::mail::ComposeRequest request;
    request.to = inquiry->CONEMAIL().AsString();
    request.subject = QStringLiteral("About your inquiry");
    request.inquiry = inquiry;
    request.linked = true;
    // The callback is registered before the call that opens the window, since that call does not
    // return until the modal window has closed. The returned flag is read afterwards to prove that
    // the window really appeared and the callback ran.
    auto suspended = whenModal<kv::mail::TEmailFrm>([](kv::mail::TEmailFrm &w) {
        EXPECT_TRUE(w.btnSuspend->isVisible());
        EXPECT_TRUE(w.chkLinked->isVisible());
        EXPECT_TRUE(w.chkLinked->isChecked());
        w.Editor->setPlainText(QStringLiteral("Half written"));
        w.edtCC->setText(QStringLiteral("boss@customer.example"));
        w.btnSuspend->click();
    });
    // With false as the second argument a new message is started from the request. The result must
    // tell suspension apart from sending, and hasSuspended() must then report that a message is
    // being held.
    EXPECT_EQ(composer->ComposeForInquiry(request, false), kv::mail::ComposeResult::Suspended);
    ASSERT_TRUE(*suspended);
    EXPECT_TRUE(composer->hasSuspended());

    // The request carries neither the body text nor the CC address typed in the first pass, so
    // finding both here shows that they came from the suspended message and not from filling the
    // window again.
    auto resumed = whenModal<kv::mail::TEmailFrm>([](kv::mail::TEmailFrm &w) {
        EXPECT_EQ(w.Editor->toPlainText(), QStringLiteral("Half written"));
        EXPECT_EQ(w.edtCC->text(), QStringLiteral("boss@customer.example"));
        w.btnSend->click();
        // If sending was refused the window is still open and its modal loop would go on running.
        // Rejecting it lets the call return, so the test fails on the result instead of hanging.
        if (w.isVisible())
            w.reject();
    });
    EXPECT_EQ(composer->ComposeForInquiry(request, true), kv::mail::ComposeResult::Sent) << client.prompter.texts().join(u'|').toStdString();
    ASSERT_TRUE(*resumed);
    EXPECT_FALSE(composer->hasSuspended());
    // Two windows were opened with the link box ticked, yet the count may rise by one: with 4
    // links before, 5 are expected, not 6.
    EXPECT_EQ(links(), linksBefore + 1);
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.kve")}, QDir::Files).size(), 1);
    // Leaves through the main form's own exit action while the client object still exists, then
    // lets the pending events run before the locals are destroyed.
    client.program->mainForm()->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Opens the composer from the main form rather than from an inquiry, and checks which template
// fills it. The database rows are prepared before the client starts, and the user's own default is
// cleared so that it cannot take the place of the general one.
TEST_P(ComposerWindow, SendMailOpensANewMessageWithTheGeneralTemplate)
{
    // The id 901 ties the rows together: the setting inserted below holds the same number as text.
    // The bracketed word in the template is a placeholder that no keyword matches.
    ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO EmailTemplates (id, TemplateName, TemplateGroup, TemplateData) VALUES "
                                              "(901, 'General', 'G', '<p>Dear customer, [NOTAKEYWORD]</p>')")));
    // Deleting first means exactly one row with this key remains after the insert, whether or not
    // the demo data already had one.
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM GlobalSettings WHERE DataKey = 'GenTDefault'")));
    ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO GlobalSettings (DataKey, Data) VALUES ('GenTDefault', '901')")));
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET Default_Template = NULL WHERE OPERID = 'MGRACE'")));
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    QAction *mail = client.program->mainForm()->actions().action(QStringLiteral("act_Mail"));
    ASSERT_TRUE(mail && mail->isEnabled());
    auto shown = whenModal<kv::mail::TEmailFrm>([](kv::mail::TEmailFrm &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Quenlix Kelvaro Email"));
        EXPECT_EQ(w.edtTemplate->text(), QStringLiteral("General"));
        // The unknown placeholder must vanish rather than show up as text. From "Dear customer,
        // [NOTAKEYWORD]" the words "Dear customer, " are left, and trimmed() takes off the space
        // that stood before the bracket.
        EXPECT_EQ(w.Editor->toPlainText().trimmed(), QStringLiteral("Dear customer,"));
        // This message belongs to no inquiry, so the controls that link it to one or append an
        // inquiry to it must not be offered.
        EXPECT_FALSE(w.chkLinked->isVisible());
        EXPECT_FALSE(w.btnAppendInquiry->isVisible());
        w.reject();
    });
    mail->trigger();
    EXPECT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    client.program->mainForm()->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Works without a logged-in client: the model gets the connection, a scripted prompter and a
// temporary folder directly, and the window's handlers are called one after another. The window is
// not run modally, so each result can be checked right after its call.
TEST_P(ComposerWindow, LookUpAttachmentsAndTheRecipientCheck)
{
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET OPEMAIL = 'tb@helpdesk.example' WHERE OPERID = 'TBAKER'")));
    // An empty address, not a missing user, is what leads to the "No email address defined"
    // message after the second look-up.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET OPEMAIL = '' WHERE OPERID = 'LCHEN'")));
    kv::prompt::ScriptedPrompter prompter;
    kv::mail::ComposerServices s;
    s.connection = second;
    s.prompter = &prompter;
    QTemporaryDir temp;
    s.tempFolder = temp.path();
    kv::mail::EmailComposer model(s);
    kv::mail::ComposerWindowHooks hooks;
    // The hook takes one entry off the list per look-up, so the order matters: the first click
    // gets the user with an address, the second the one without. A third look-up would call
    // takeFirst() on an empty list, which Qt does not allow.
    QStringList picks{QStringLiteral("TBAKER"), QStringLiteral("LCHEN")};
    hooks.pickUser = [&picks](QWidget *) -> std::optional<QString> { return picks.takeFirst(); };
    // The file is created empty and closed at once. The attachment list is checked just for being
    // shown or hidden, so the contents do not matter, but the path given to the window exists on
    // disk.
    const QString file = temp.filePath(QStringLiteral("a.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    hooks.pickFiles = [&file](QWidget *) { return QStringList{file}; };
    kv::mail::TEmailFrm w(model, hooks);
    w.prepare();
    w.edtTo->setText(QStringLiteral("ann@customer.example"));
    w.btnLookupTo->click();
    // The found address is added behind the typed one with a semicolon between them, so a look-up
    // does not overwrite what the user has already entered.
    EXPECT_EQ(w.edtTo->text(), QStringLiteral("ann@customer.example;tb@helpdesk.example"));
    w.btnLookupCC->click();
    EXPECT_EQ(w.edtCC->text(), QString());
    EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("No email address defined for ")));

    // isHidden() is used because the window has not been shown yet. isVisible() would be false for
    // any child of an unshown window and could not tell whether the list itself was hidden.
    EXPECT_TRUE(w.lvAttachments->isHidden());
    w.btnAttach->click();
    EXPECT_FALSE(w.lvAttachments->isHidden());
    // Attaching does not select the new row here, so it is selected by hand. It is the sole row,
    // and removing it must also hide the list.
    w.lvAttachments->selectionModel()->select(w.lvAttachments->model()->index(0, 0), QItemSelectionModel::Select);
    w.removeSelectedAttachments();
    EXPECT_TRUE(w.lvAttachments->isHidden());

    // A link over the selected word, and finding text.
    model.document().setHtml(QStringLiteral("<p>See the manual here</p>"));
    // Moving to the end and then back one word with the anchor kept selects "here". In the 19
    // characters of "See the manual here" the anchor stays at 19 and the position goes to 15.
    QTextCursor c(&model.document());
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    w.Editor->setTextCursor(c);
    // The scripted answer has to be queued before the call that asks for it. The address goes into
    // the HTML as the target of the link, while the plain text of the body stays as it was.
    prompter.answerText(QStringLiteral("https://example.test/manual"));
    w.insertHyperlink();
    EXPECT_TRUE(model.bodyHtml().contains(QStringLiteral("<a href=\"https://example.test/manual\"")));
    EXPECT_EQ(model.bodyText(), QStringLiteral("See the manual here"));
    prompter.answerText(QStringLiteral("manual"));
    // The word searched for stands ahead of the one just linked, so the hit shows that the search
    // reaches text before that place. The found word is left selected in the editor.
    w.find();
    EXPECT_EQ(w.Editor->textCursor().selectedText(), QStringLiteral("manual"));
    prompter.answerText(QStringLiteral("absent"));
    w.find();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("\"absent\" was not found."));

    // Printing puts the header lines above the body.
    {
        // The output file is opened while the printer object still lives, so printBody() must have
        // finished the document by the time it returns. The check looks for the signature that
        // begins a PDF file.
        model.document().setHtml(QStringLiteral("<p>Body text to print</p>"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temp.filePath(QStringLiteral("printed.pdf")));
        w.printBody(printer);
        QFile pdf(temp.filePath(QStringLiteral("printed.pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    }
    // CC was left empty by the failed look-up and nothing was put into BCC, so clearing To takes
    // away the last recipient. The window is shown first, because otherwise the visibility check
    // after the refused send would mean nothing.
    w.edtTo->clear();
    w.show();
    w.btnSendClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("There must be at least one name in the To, CC, or BCC box."));
}


// The editor's menus: the Format menu's alignments, lists and indents, the
// Table menu, the border dialog and the grid lines of a borderless table,
// the whole-body spelling check, a picture from a web server on 127.0.0.1
// (and one that fails, leaving the body), and the print preview.
TEST_P(ComposerWindow, TheEditorsMenusFormatTablesSpellingPicturesAndPreview)
{
    kv::prompt::ScriptedPrompter prompter;
    kv::mail::ComposerServices s;
    s.connection = second;
    s.prompter = &prompter;
    s.user.opName = QStringLiteral("Ada Admin");
    QTemporaryDir temp;
    // This subfolder is not created here. The picture step further down expects the downloaded
    // copy to be found in it.
    s.tempFolder = temp.filePath(QStringLiteral("Temp"));
    kv::mail::EmailComposer model(s);
    kv::authoring::HttpPictureFetcher fetcher(10000);
    kv::mail::ComposerWindowHooks hooks;
    hooks.fetcher = &fetcher;
    const QString pdf = temp.filePath(QStringLiteral("message.pdf"));
    // Takes the place of the printer dialog: it sends the output to a PDF file, and true tells the
    // window that a printer was chosen and printing may go on.
    hooks.choosePrinter = [&pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    kv::mail::TEmailFrm w(model, hooks);
    w.prepare();
    w.show();
    // Finds an action by its menu and item text. A missing one is recorded as a failure with both
    // names and is not dereferenced, so the remaining menu items are still tried.
    auto trigger = [&w](const char *menu, const char *item) {
        QAction *a = w.menuAction(QString::fromLatin1(menu), QString::fromLatin1(item));
        EXPECT_NE(a, nullptr) << menu << " / " << item;
        if (a)
            a->trigger();
    };
    // Looks the paragraph up by its text at each call, so the checks read its present format. When
    // the text is not found the cursor is null and the block is invalid.
    auto block = [&model](const QString &text) { return model.document().find(text).block(); };

    // Format: alignments, numbering and bullets, indents.
    model.document().setHtml(QStringLiteral("<p>first line</p><p>second line</p>"));
    QTextCursor c = model.document().find(QStringLiteral("first"));
    w.Editor->setTextCursor(c);
    w.Editor->setFocus();
    trigger("Format", "Align Right");
    // The mask leaves out any vertical alignment bits, so that the comparison covers just the
    // horizontal alignment.
    EXPECT_EQ(block(QStringLiteral("first")).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    trigger("Format", "Center");
    EXPECT_EQ(block(QStringLiteral("first")).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    trigger("Format", "Justify");
    trigger("Format", "Align Left");
    EXPECT_EQ(block(QStringLiteral("first")).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Outside a list the indent belongs to the paragraph itself and goes from 0 to 1 and back to
    // 0. Both steps come before Numbering, because inside a list the indent is kept elsewhere.
    trigger("Format", "Increase Indent");
    EXPECT_EQ(block(QStringLiteral("first")).blockFormat().indent(), 1);
    trigger("Format", "Decrease Indent");
    EXPECT_EQ(block(QStringLiteral("first")).blockFormat().indent(), 0);
    trigger("Format", "Numbering");
    ASSERT_NE(block(QStringLiteral("first")).textList(), nullptr);
    EXPECT_EQ(block(QStringLiteral("first")).textList()->format().style(), QTextListFormat::ListDecimal);
    w.Editor->setTextCursor(model.document().find(QStringLiteral("second")));
    trigger("Format", "Bullets");
    ASSERT_NE(block(QStringLiteral("second")).textList(), nullptr);
    EXPECT_EQ(block(QStringLiteral("second")).textList()->format().style(), QTextListFormat::ListDisc);
    // Inside a list the menu item deepens the list format instead of the paragraph. A
    // QTextListFormat begins at indent 1, so one step gives 2.
    trigger("Format", "Increase Indent");
    EXPECT_EQ(block(QStringLiteral("second")).textList()->format().indent(), 2);

    // Table: insert, a row and a column, delete them, merge and split.
    model.document().setHtml(QStringLiteral("<p>table below</p>"));
    c = QTextCursor(&model.document());
    // The end of the body puts the table after the paragraph, which is needed again later as a
    // place outside any table.
    c.movePosition(QTextCursor::End);
    w.Editor->setTextCursor(c);
    trigger("Table", "Insert Table");
    // The document owns this table, and the pointer is good while the table stays in it. The steps
    // below use it up to the next setHtml(), which replaces the contents.
    QTextTable *table = w.Editor->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    trigger("Table", "Insert Row");
    trigger("Table", "Insert Column");
    // The inserted table has two rows and two columns, so one more of each makes 3 by 3. The
    // deletions below bring it back to 2 by 2.
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    // Cells count from zero, so (2, 2) is the bottom right corner of the 3 by 3 table. Once that
    // row is gone the highest row is 1, which is why the column is deleted from (1, 2).
    w.Editor->setTextCursor(table->cellAt(2, 2).firstCursorPosition());
    trigger("Table", "Delete Row");
    w.Editor->setTextCursor(table->cellAt(1, 2).firstCursorPosition());
    trigger("Table", "Delete Column");
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    // A selection that starts in one cell and ends in another covers both cells whole, which is
    // what merging needs. The two cells of the first row become one spanning 2 columns.
    QTextCursor cells = table->cellAt(0, 0).firstCursorPosition();
    cells.setPosition(table->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    w.Editor->setTextCursor(cells);
    trigger("Table", "Merge Cells");
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    // The cursor is set again without a selection, inside the merged cell, so that Split Cell
    // works on that cell. The span then drops from 2 back to 1.
    w.Editor->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    trigger("Table", "Split Cell");
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 1);

    // The border dialog switches the table's borders off; the grid lines show it while editing.
    auto bordersOff = whenModal<kv::authoring::TBorderDialog>([](kv::authoring::TBorderDialog &d) {
        d.setChoice(kv::authoring::BorderChoice::Off);
        d.accept();
    });
    trigger("Format", "Table/Cell/Paragraph Border...");
    ASSERT_TRUE(*bordersOff);
    EXPECT_EQ(table->format().border(), 0);
    QApplication::processEvents();
    // Pending events are run before each picture is taken, so layout and painting are up to date.
    // The three pictures are compared pixel by pixel: with the grid lines on, the view must differ
    // from this one, and with them off again it must match it.
    const QImage without = w.Editor->viewport()->grab().toImage();
    trigger("Format", "Show Invisible Gridlines");
    EXPECT_TRUE(w.actShowGridlines->isChecked());
    QApplication::processEvents();
    const QImage with = w.Editor->viewport()->grab().toImage();
    EXPECT_NE(with, without);
    EXPECT_FALSE(model.bodyHtml().contains(QStringLiteral("dashed"))); // the message is not changed
    trigger("Format", "Show Invisible Gridlines");
    EXPECT_FALSE(w.actShowGridlines->isChecked());
    QApplication::processEvents();
    EXPECT_EQ(w.Editor->viewport()->grab().toImage(), without);
    // Outside a table the border dialog is not offered.
    w.Editor->setTextCursor(model.document().find(QStringLiteral("table below")));
    // No window callback is registered here, because the border dialog is not supposed to open.
    // The refusal comes through the prompter instead.
    trigger("Format", "Table/Cell/Paragraph Border...");
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Place the cursor in a table to set its borders."));

    // The whole body's spelling, through the check dialog.
    model.document().setHtml(QStringLiteral("<p>Your printer has a mistaek in it.</p>"));
    // The dialog is answered from within: the suggested word is overwritten and Change is clicked.
    // With the one wrong word dealt with the check should end by itself; if the dialog is still
    // open it is rejected so that the test can go on.
    auto checked = whenModal<kv::authoring::TSpellCheckDialog>([](kv::authoring::TSpellCheckDialog &d) {
        EXPECT_TRUE(d.lblProblem->text().contains(QStringLiteral("mistaek"))) << d.lblProblem->text().toStdString();
        d.edtChangeTo->setText(QStringLiteral("mistake"));
        d.btnChange->click();
        if (d.isVisible())
            d.reject();
    });
    trigger("Edit", "Perform Spell Check");
    ASSERT_TRUE(*checked) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(model.bodyText(), QStringLiteral("Your printer has a mistake in it."));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("The spelling check is complete."));

    // A picture by its web address: the prefix rule, then downloaded and placed.
    QTemporaryDir site;
    // A small picture made on the spot and saved in the folder that the local web server serves,
    // so no outside network is needed.
    QImage logo(5, 4, QImage::Format_RGB32);
    logo.fill(Qt::green);
    ASSERT_TRUE(logo.save(site.filePath(QStringLiteral("logo.png"))));
    LocalWebServer web(site.path());
    ASSERT_FALSE(web.base.isEmpty());
    model.document().setHtml(QStringLiteral("<p>Our logo: </p><p>Regards</p>"));
    c = model.document().find(QStringLiteral("Our logo: "));
    // Finding the text selects it. Clearing the selection leaves the cursor at the end of the
    // match, so the picture goes in after the words instead of replacing them.
    c.clearSelection();
    w.Editor->setTextCursor(c);
    const QString typed = web.base.mid(7) + QStringLiteral("logo.png");
    auto inserted = whenModal<kv::mail::TfrmInsertImage>([&typed](kv::mail::TfrmInsertImage &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Insert HTTP Image Link"));
        EXPECT_EQ(d.edtBorderWidth->value(), 0);
        EXPECT_EQ(d.edtBorderWidth->maximum(), 9);
        // The address field has to hold the focus first, because the prefix is added when the
        // focus leaves it.
        d.edtURL->setFocus();
        d.edtURL->setText(typed);
        d.edtAltText->setFocus(); // leaving the address puts the prefix in front
        QApplication::processEvents();
        EXPECT_EQ(d.edtURL->text(), QStringLiteral("HTTP://") + typed);
        d.edtBorderWidth->setValue(2);
        d.edtAltText->setText(QStringLiteral("The logo"));
        d.btnInsert->click();
    });
    trigger("Insert", "Picture...");
    ASSERT_TRUE(*inserted);
    // The picture is fetched into the composer's temporary folder under its own file name, while
    // the body goes on pointing to the web address, as the src check below shows.
    EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("Temp/logo.png"))));
    QString html = model.bodyHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"HTTP://") + typed + QLatin1Char('"'))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("border=\"2\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("alt=\"The logo\"")));
    // A picture that is not there: the error, the dialog stays, the body too.
    const QString before = model.bodyHtml();
    // This address is given in full, so the prefix rule plays no part and the failure comes from
    // the missing file. The checks sit inside the callback because they concern the dialog while
    // it is still open; Cancel then ends it.
    auto failed = whenModal<kv::mail::TfrmInsertImage>([&web, &prompter](kv::mail::TfrmInsertImage &d) {
        d.edtURL->setText(web.base + QStringLiteral("missing.png"));
        d.btnInsert->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("Unable to load image ") + web.base + QStringLiteral("missing.png")))
            << prompter.texts().last().toStdString();
        d.btnCancel->click();
    });
    trigger("Insert", "Picture...");
    ASSERT_TRUE(*failed);
    EXPECT_EQ(model.bodyHtml(), before);

    // Print Preview shows the printed form of the message.
    w.edtTo->setText(QStringLiteral("carla@example.test"));
    w.edtSubject->setText(QStringLiteral("The logo"));
    trigger("File", "Print Preview");
    // The preview does not block: the menu action has already returned, so the window is looked
    // for afterwards among the composer's children and not through whenModal.
    auto *preview = w.findChild<kv::report::ReportPreviewWindow *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    ASSERT_EQ(preview->state().model().pageCount(), 1);
    // The page is checked through its text items rather than its pixels: the heading, the
    // recipient typed above and the name of the user set in the services at the start.
    const QStringList texts = preview->state().model().pages.first().texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Quenlix Kelvaro Outbound E-Mail Message")));
    EXPECT_TRUE(texts.contains(QStringLiteral("carla@example.test")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ada Admin")));
    preview->close();
    // "&Print..." prints the same pages on the chosen printer.
    trigger("File", "Print...");
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
    w.close();
}

// Runs the four tests of the suite once per engine, eight runs in all. EngineParamName supplies
// the part of the test name that tells the engines apart.
INSTANTIATE_TEST_SUITE_P(Engines, ComposerWindow, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// Empty like the composer's fixture. It gives the test of linking several messages its own suite.
class ViewProxy : public DemoServerWalk {};

// One batch of three messages is linked twice. Refusing the question about the domains must leave
// rows, files and links untouched, and agreeing must move all three. A last part opens a form
// message and watches when its values are available.
TEST_P(ViewProxy, SeveralMessagesFromTwoDomainsAreLinkedOnlyWhenTheUserAgrees)
{
    const QString in = server->serverFolder() + QStringLiteral("/PostOfficeBoxes/In/");
    ASSERT_TRUE(QDir().mkpath(in));
    // The first two senders share a domain and the third has another, which is the least that
    // makes the batch mixed.
    const char *senders[] = {"ann@one.example", "bob@one.example", "cy@two.example"};
    for (int i = 0; i < 3; ++i) {
        QFile f(in + QStringLiteral("link-%1.kve").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("From: " + QByteArray(senders[i]) + "\r\nSubject: x\r\n\r\nbody\r\n");
        // Row and file are paired by the loop index: ids 7001 to 7003 belong to link-0.kve to
        // link-2.kve. The row holds the bare file name without its folder, and just the third row
        // is marked as having attachments.
        ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG, USERLOCKED, SUBJECT, EMAILFROM, ATTACHMENTS) "
                                                  "VALUES (:id, :f, 1, 0, :s, :from, :a)"),
                                   {{QStringLiteral(":id"), 7001 + i},
                                    {QStringLiteral(":f"), QStringLiteral("link-%1.kve").arg(i)},
                                    {QStringLiteral(":s"), QStringLiteral("Printer %1").arg(i)},
                                    {QStringLiteral(":from"), QLatin1String(senders[i])},
                                    {QStringLiteral(":a"), i == 2}}));
    }
    LoggedInClient client(*server, QStringLiteral("ADMIN"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    auto *composer = dynamic_cast<kv::mail::ClientMessageComposer *>(client.program->messageComposer());
    ASSERT_NE(composer, nullptr);
    // Takes an inquiry that is not finished. Sorting by id makes the choice the same on either
    // engine.
    auto number = second->query(QStringLiteral("SELECT INQNO, INQUIRY_ID FROM INQUIRY WHERE FINISHED = :f ORDER BY INQUIRY_ID"),
                               {{QStringLiteral(":f"), false}});
    ASSERT_TRUE(number.ok() && !(*number)->isEmpty());
    const QString inqNo = (*number)->value(0).toString();
    const int inquiryId = (*number)->value(1).toInt();
    kv::mail::ViewProxyServices services = kv::mail::viewProxyServices(composer->clientServices(), composer);
    // Answers the question for the inquiry number without a dialog. The variable is captured by
    // reference and must outlive the services, which both proxies below use.
    services.askInquiryNumber = [&inqNo](const QString &caption, const QString &, const QString &) -> std::optional<QString> {
        EXPECT_EQ(caption, QStringLiteral("Link To Inquiry"));
        return inqNo;
    };
    auto count = [&](const QString &sql) {
        auto rs = second->query(sql, {{QStringLiteral(":id"), inquiryId}});
        return rs.ok() ? (*rs)->value(0).toInt() : -1;
    };
    const int linksBefore = count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"));
    {
        kv::mail::TEmailViewProxy proxy(services, nullptr);
        // The answer is queued before the call that asks. With No, the three rows and the three
        // files must still be in place.
        client.prompter.answer(kv::prompt::Answer::No);
        proxy.LinkMessagesToInquiry(QStringLiteral("7001,7002,7003"));
    }
    EXPECT_TRUE(client.prompter.texts().last().startsWith(QStringLiteral("At least one email message originates from a diffent email domain")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID >= 7001")), 3);
    EXPECT_EQ(QDir(in).entryList(QDir::Files).size(), 3);

    // The inquiry window opens just in the second round, so its callback is registered after the
    // first. OK confirms the links; if the window refuses and stays open it is rejected, and the
    // counts below then show the failure.
    auto opened = whenModal<kv::inquiry::TfrmInqRec>([](kv::inquiry::TfrmInqRec &w) {
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    {
        kv::mail::TEmailViewProxy proxy(services, nullptr);
        client.prompter.answer(kv::prompt::Answer::Yes);
        proxy.LinkMessagesToInquiry(QStringLiteral("7001,7002,7003"));
    }
    ASSERT_TRUE(*opened) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID >= 7001")), 0);
    EXPECT_TRUE(QDir(in).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(server->serverFolder() + QStringLiteral("/Links")).entryList({QStringLiteral("link-*")}, QDir::Files).size(), 3);
    // One link is stored per message, not one for the batch, so the count grows by 3.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id")), linksBefore + 3);

    // An inquiry form sent by e-mail hands its values to the new-inquiry window while it is shown.
    const QString form = in + QStringLiteral("iform.kve");
    {
        QFile f(form);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The subject starts with IFORM and the body consists of name and value pairs around an
        // equals sign, which is the shape the viewer hands on as form data.
        f.write("From: web@one.example\r\nSubject: IFORM support request\r\n\r\nCONNAME = Ann Baker\r\nCONPHONE = 555-0101\r\n");
    }
    kv::maindata::TMainData *md = client.program->mainData();
    QString nameWhileShown;
    // The value is read at the moment the viewer is shown. Closing is posted with a zero timer so
    // that it happens inside the viewer's own loop, since a reject before that loop runs would not
    // end it. The viewer is the timer's context, so the call is dropped if the viewer is destroyed
    // first.
    services.shown = [&](kv::mail::TEmailViewProxy &p) {
        nameWhileShown = md->GetIFormValue(QStringLiteral("CONNAME"));
        QTimer::singleShot(0, &p.viewer(), [&p] { p.viewer().reject(); });
    };
    {
        kv::mail::TEmailViewProxy proxy(services, nullptr);
        EXPECT_FALSE(proxy.ViewMessage(form));
    }
    EXPECT_EQ(nameWhileShown.trimmed(), QStringLiteral("Ann Baker"));
    // The values last no longer than the viewer. Left behind, they could fill a later new inquiry
    // that has nothing to do with this message.
    EXPECT_FALSE(md->HasIFormData());
    client.program->mainForm()->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// A received message with a part attached and an attachment store (.ATT)
// beside it, from two people of one domain to the help desk, copied to a
// third; its inbox row.
struct ReceivedMessage {
    // Both paths share folder and base name and differ in the extension. The tests rely on this
    // when they check that the two files move together.
    QString file, store;
};

// The folder must end with a slash, because the file name is simply appended to it. Failures are
// recorded with EXPECT, since GoogleTest's ASSERT macros cannot be used in a function that returns
// a value.
ReceivedMessage writeReceived(kv::db::Connection &db, const QString &folder, const QString &name, int inboxId, const QString &subject)
{
    ReceivedMessage m;
    m.file = folder + name + QStringLiteral(".kve");
    m.store = folder + name + QStringLiteral(".ATT");
    QDir().mkpath(folder);
    QFile f(m.file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The body has two parts: the plain text that replies quote, and log.txt in base64. The empty
    // line after each group of headers is required by MIME, as it separates the headers from the
    // content.
    f.write("From: Ann Baker <ann@one.example>\r\nTo: support@helpdesk.example, bob@one.example\r\nCc: cy@two.example\r\n"
            "Subject: " + subject.toUtf8() + "\r\nDate: Tue, 10 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
            "The printer shows error 42.\r\n--b1\r\nContent-Type: text/plain; name=\"log.txt\"\r\n"
            "Content-Disposition: attachment; filename=\"log.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            + QByteArray("log line 1\nlog line 2\n").toBase64() + "\r\n--b1--\r\n");
    f.close();
    kv::mime::DetachedPart photo;
    photo.part.fileName = QStringLiteral("photo.bin");
    photo.part.contentType = QStringLiteral("application/octet-stream");
    // The length of 9 is given explicitly because the data begins with a zero byte; taken as a C
    // string it would be empty. The bytes are three control values, the five letters of "photo"
    // and 0xFF, so text handling along the way would damage them visibly.
    photo.content = QByteArray("\x00\x01\x02photo\xff", 9);
    EXPECT_TRUE(kv::services::writeAttachmentArchive(m.store, {photo}).ok());
    EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG, USERLOCKED, SUBJECT, EMAILFROM, "
                                          "EMAILTO, DATERECEIVED, ATTACHMENTS) VALUES (:id, :f, 1, 0, :s, 'ann@one.example', "
                                          "'support@helpdesk.example', :d, :a)"),
                           {{QStringLiteral(":id"), inboxId},
                            {QStringLiteral(":f"), name + QStringLiteral(".kve")},
                            {QStringLiteral(":s"), subject},
                            {QStringLiteral(":d"), QDateTime::currentDateTime()},
                            {QStringLiteral(":a"), true}})
                    .ok());
    return m;
}

// Reads the names from the list's model, so the result is what the user sees. A list without a
// model gives an empty result.
QStringList attachmentNames(kv::mail::TEmailFrm &w)
{
    QStringList names;
    const QAbstractItemModel *rows = w.lvAttachments->model();
    for (int i = 0; rows && i < rows->rowCount(); ++i)
        names << rows->index(i, 0).data().toString();
    return names;
}

// Holds a running client and a set of viewer services for the tests below. SetUp() prepares the
// server's data and folders first and then starts the client, viewInbox() opens one message and
// acts on it, and TearDown() leaves the program.
class ProxyOverClient : public DemoServerWalk {
protected:
    void SetUp() override
    {
        DemoServerWalk::SetUp();
        // A skip or a fatal failure in the base set-up just returns from that function, so it has
        // to be asked for here. Without this check the lines below would use a server and a
        // connection that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GlobalSettings SET Data = Data || :line WHERE DataKey = 'POSTOFFICE'"),
                                    {{QStringLiteral(":line"), QStringLiteral("\r\nManagedEmailAddress=support@helpdesk.example\r\n")}}));
        po = server->serverFolder() + QStringLiteral("/PostOfficeBoxes/");
        for (const char *sub : {"In", "Out", "Sent", "Deleted"})
            ASSERT_TRUE(QDir().mkpath(po + QLatin1String(sub)));
        links = server->serverFolder() + QStringLiteral("/Links/");
        client = std::make_unique<LoggedInClient>(*server, QStringLiteral("ADMIN"));
        ASSERT_TRUE(client->program->start()) << client->prompter.texts().join(u'|').toStdString();
        composer = dynamic_cast<kv::mail::ClientMessageComposer *>(client->program->messageComposer());
        ASSERT_NE(composer, nullptr);
        services = kv::mail::viewProxyServices(composer->clientServices(), composer);
        // The rights are switched on after the services are built, so the buttons under test do
        // not depend on what the logged-in user is allowed to do.
        services.mayReply = services.mayForward = services.mayDelete = true;
        services.tempFolder = server->serverFolder() + QStringLiteral("/forwarded");
    }
    void TearDown() override
    {
        // TearDown() also runs when SetUp() stopped halfway, so the client, its program and the
        // main form are each checked before use.
        if (client && client->program && client->program->mainForm()) {
            client->program->mainForm()->actions().action(QStringLiteral("act_Exit"))->trigger();
            QApplication::processEvents();
        }
    }
    // Gives -1 when the query fails or returns no row, so that neither can be taken for a count of
    // zero.
    int count(const QString &sql, const kv::db::Params &params = {})
    {
        auto rs = second->query(sql, params);
        return rs.ok() && !(*rs)->isEmpty() ? (*rs)->value(0).toInt() : -1;
    }
    // The sorting makes the result comparable with a fixed list; of two files with the same base
    // name, the .ATT comes before the .kve.
    QStringList filesIn(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    // Shows the inbox message; `act` runs once the viewer's loop runs.
    bool viewInbox(const QString &file, int id, std::function<void(kv::mail::TEmailViewProxy &)> act)
    {
        // Replaces the hook for this one call. The action runs from a zero timer, once the
        // viewer's loop is going, so it may click buttons that open further modal windows. If the
        // viewer is still open afterwards it is rejected, otherwise the call below would not
        // return.
        services.shown = [act](kv::mail::TEmailViewProxy &p) {
            QTimer::singleShot(0, &p.viewer(), [&p, act] {
                act(p);
                if (p.viewer().isVisible())
                    p.viewer().reject();
            });
        };
        kv::mail::TEmailViewProxy proxy(services, nullptr);
        // The tests use the result to tell how the viewer ended: true after a forward that was
        // sent, a completed link or a deletion, false when the viewer was just closed.
        return proxy.ViewInboxMessage(file, id);
    }

    // Declared in the derived class, so it is destroyed before the base members, among them the
    // server it was built on.
    std::unique_ptr<LoggedInClient> client;
    // Borrowed from the client's program and not deleted here. It may be used just as long as the
    // client lives.
    kv::mail::ClientMessageComposer *composer = nullptr;
    kv::mail::ViewProxyServices services;
    // Both end with a slash, so file names can be appended directly. They are filled in SetUp().
    QString po, links;
};

// Reply goes to the sender, Reply All to everyone but the help desk's own
// address, both with the quoted text and no attachments; Forward carries the
// message's part and the store's attachment, and the sent message holds
// their bytes. Closing the composer keeps the viewer open; sending closes it.
TEST_P(ProxyOverClient, ReplyReplyAllAndForwardFillTheComposer)
{
    const ReceivedMessage m = writeReceived(*second, po + QStringLiteral("In/"), QStringLiteral("reply-1"), 7101, QStringLiteral("Printer down"));
    // The composer is gone by the time the checks run, so its contents are copied into these
    // records. The ran flag tells a window that never opened from one that opened with empty
    // fields.
    struct Seen {
        QString to, cc, subject, body;
        QStringList attachments;
        bool ran = false;
    } reply, replyAll, forward;
    // Builds the callback for one composer window. The record is captured by reference and belongs
    // to the test, which outlives the window; the send flag is copied, as it is a parameter that
    // ends with this call.
    auto look = [](Seen &seen, bool send) {
        return [&seen, send](kv::mail::TEmailFrm &w) {
            seen.ran = true;
            seen.to = w.edtTo->text();
            seen.cc = w.edtCC->text();
            seen.subject = w.edtSubject->text();
            seen.body = w.Editor->toPlainText();
            seen.attachments = attachmentNames(w);
            if (send) {
                // A forward starts without a recipient, and a send without one would be refused,
                // so an address is typed before Send is clicked.
                w.edtTo->setText(QStringLiteral("dan@three.example"));
                w.btnSend->click();
            }
            if (w.isVisible())
                w.reject();
        };
    };
    bool stillShownAfterReply = false, closedBySend = false;
    const bool accepted = viewInbox(m.file, 7101, [&](kv::mail::TEmailViewProxy &p) {
        // Each callback is registered directly before its click. The click does not return until
        // that composer has closed, so the three windows come one after another on the same viewer
        // and each fills its own record.
        whenModal<kv::mail::TEmailFrm>(look(reply, false));
        p.btnReply->click();
        whenModal<kv::mail::TEmailFrm>(look(replyAll, false));
        p.btnReplyAll->click();
        // Taken after both replies were closed unsent, when the viewer must still be open. The
        // second flag is taken after the forward was sent, when it must be gone.
        stillShownAfterReply = p.viewer().isVisible();
        whenModal<kv::mail::TEmailFrm>(look(forward, true));
        p.btnForward->click();
        closedBySend = !p.viewer().isVisible();
    });
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(reply.ran && replyAll.ran && forward.ran) << client->prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(reply.to.contains(QStringLiteral("ann@one.example"))) << reply.to.toStdString();
    EXPECT_FALSE(reply.to.contains(QStringLiteral("bob@one.example")));
    EXPECT_TRUE(reply.cc.isEmpty());
    EXPECT_EQ(reply.subject, QStringLiteral("RE: Printer down"));
    EXPECT_TRUE(reply.body.contains(QStringLiteral("The printer shows error 42."))) << reply.body.toStdString();
    EXPECT_TRUE(reply.attachments.isEmpty());
    EXPECT_TRUE(replyAll.to.contains(QStringLiteral("ann@one.example"))) << replyAll.to.toStdString();
    EXPECT_TRUE(replyAll.to.contains(QStringLiteral("bob@one.example"))) << replyAll.to.toStdString();
    // To and CC are searched together and without regard to case. The address left out is the one
    // that SetUp() entered as ManagedEmailAddress.
    EXPECT_FALSE((replyAll.to + replyAll.cc).contains(QStringLiteral("support@helpdesk.example"), Qt::CaseInsensitive));
    EXPECT_TRUE(replyAll.cc.contains(QStringLiteral("cy@two.example"))) << replyAll.cc.toStdString();
    EXPECT_EQ(replyAll.subject, QStringLiteral("RE: Printer down"));
    EXPECT_TRUE(replyAll.attachments.isEmpty());
    EXPECT_TRUE(stillShownAfterReply);
    EXPECT_TRUE(forward.to.isEmpty());
    EXPECT_EQ(forward.subject, QStringLiteral("FW: Printer down"));
    EXPECT_TRUE(forward.body.contains(QStringLiteral("The printer shows error 42.")));
    // One attachment comes from the message's own MIME part and the other from the .ATT store, so
    // a count of 2 shows that both sources were read.
    EXPECT_EQ(forward.attachments.size(), 2);
    EXPECT_TRUE(forward.attachments.join(u'|').contains(QStringLiteral("log.txt"))) << forward.attachments.join(u'|').toStdString();
    EXPECT_TRUE(forward.attachments.join(u'|').contains(QStringLiteral("photo.bin"))) << forward.attachments.join(u'|').toStdString();
    EXPECT_TRUE(closedBySend);

    // The forwarded message waits in Out with both attachments' bytes.
    const QStringList out = QDir(po + QStringLiteral("Out")).entryList({QStringLiteral("*.kve")}, QDir::Files);
    ASSERT_EQ(out.size(), 1) << client->prompter.texts().join(u'|').toStdString();
    // The sent message is parsed again from its file, so the checks cover what was really written
    // and not what the composer window showed.
    auto sent = kv::mime::MimeMessage::parseFile(po + QStringLiteral("Out/") + out.first());
    ASSERT_TRUE(sent.ok()) << sent.error().toStdString();
    EXPECT_EQ(sent->subject(), QStringLiteral("FW: Printer down"));
    QMap<QString, QByteArray> carried;
    for (const kv::mime::DetachedPart &part : sent->takeAttachments())
        carried.insert(part.part.fileName, part.content);
    EXPECT_EQ(carried.value(QStringLiteral("log.txt")), QByteArray("log line 1\nlog line 2\n"));
    // The same nine bytes that went into the store, with the zero and 0xFF intact, have to come
    // out after the forward.
    EXPECT_EQ(carried.value(QStringLiteral("photo.bin")), QByteArray("\x00\x01\x02photo\xff", 9));
    // Replying leaves the received message where it was.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 7101")), 1);
    EXPECT_TRUE(QFile::exists(m.file));
    EXPECT_TRUE(QFile::exists(m.store));
}

// Link to Inquiry offers the number from the subject; with OK in the inquiry
// window the message and its store go to Links, the row goes and the link
// names the file. Cancelled, nothing moves.
TEST_P(ProxyOverClient, LinkToInquiryPresetsTheNumberFromTheSubjectAndMovesTheMessage)
{
    auto row = second->query(QStringLiteral("SELECT INQNO, INQUIRY_ID FROM INQUIRY WHERE FINISHED = :f ORDER BY INQUIRY_ID"), {{QStringLiteral(":f"), false}});
    ASSERT_TRUE(row.ok() && !(*row)->isEmpty());
    const QString inqNo = (*row)->value(0).toString();
    const int inquiryId = (*row)->value(1).toInt();
    // A precondition on the demo data: the inquiry's number must be one that the extraction
    // recognises. Otherwise the preset would be empty and the comparison below would prove
    // nothing.
    ASSERT_FALSE(kv::mail::ExtractInquiryNumber(QStringLiteral("RE: inquiry ") + inqNo).isEmpty());
    const ReceivedMessage m =
        writeReceived(*second, po + QStringLiteral("In/"), QStringLiteral("link-1"), 7201, QStringLiteral("RE: inquiry %1 still open").arg(inqNo));
    QStringList presets;
    // Empty means that the question was cancelled. The hook captures this variable by reference,
    // so setting it later turns the same hook from cancelling to answering for the second round.
    std::optional<QString> answer;
    services.askInquiryNumber = [&](const QString &, const QString &, const QString &preset) {
        presets << preset;
        return answer;
    };
    // Cancelled: the message stays received.
    EXPECT_FALSE(viewInbox(m.file, 7201, [](kv::mail::TEmailViewProxy &p) { p.btnLink->click(); }));
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets.first(), kv::mail::ExtractInquiryNumber(QStringLiteral("RE: inquiry %1 still open").arg(inqNo)));
    EXPECT_TRUE(QFile::exists(m.file) && QFile::exists(m.store));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 7201")), 1);

    // Counted after the cancelled round, so the increase of one below belongs to the second round
    // alone.
    const int linksBefore = count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}});
    answer = inqNo;
    bool inquiryShown = false;
    const bool left = viewInbox(m.file, 7201, [&](kv::mail::TEmailViewProxy &p) {
        // Registered from inside the viewer's action, just before the click that opens the window.
        // It notes whether the window shows the inquiry that was asked for, guarding against a
        // model that holds none.
        whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
            inquiryShown = w.model().Inquiry() && w.model().Inquiry()->INQUIRY_ID().AsInteger() == inquiryId;
            QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
            if (w.isVisible())
                w.reject();
        });
        p.btnLink->click();
    });
    EXPECT_TRUE(inquiryShown);
    EXPECT_TRUE(left) << client->prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 7201")), 0);
    EXPECT_TRUE(filesIn(po + QStringLiteral("In")).isEmpty()) << filesIn(po + QStringLiteral("In")).join(u'|').toStdString();
    // The message and its store arrive together under their old names. An exact list also rules
    // out a leftover or renamed file.
    EXPECT_EQ(filesIn(links), (QStringList{QStringLiteral("link-1.ATT"), QStringLiteral("link-1.kve")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}}), linksBefore + 1);
    // The inquiry may already have links, so the newest comes first and the values read below are
    // those of the link just made.
    auto link = second->query(QStringLiteral("SELECT LINKFILENAME, LINKTYPE, LINKS_DESCRIPTION FROM LINKS WHERE INQUIRY_ID = :id ORDER BY LINKS_ID DESC"),
                              {{QStringLiteral(":id"), inquiryId}});
    ASSERT_TRUE(link.ok() && !(*link)->isEmpty());
    EXPECT_EQ((*link)->value(0).toString(), QStringLiteral("link-1.kve"));
    EXPECT_EQ((*link)->value(1).toInt(), 2);
    EXPECT_EQ((*link)->value(2).toString(), QStringLiteral("RE: inquiry %1 still open").arg(inqNo));
}

// Delete asks, then moves a received message and its store to Deleted and
// drops its row; a message of another folder moves to Deleted alone. No
// keeps everything.
TEST_P(ProxyOverClient, DeleteMovesTheMessageAndItsStoreToDeleted)
{
    const ReceivedMessage m = writeReceived(*second, po + QStringLiteral("In/"), QStringLiteral("del-1"), 7301, QStringLiteral("Spam"));
    // One answer is queued per question: No for this round and Yes for the next, on the same
    // message. That the first round keeps row and file is what makes the second possible.
    client->prompter.answer(kv::prompt::Answer::No);
    EXPECT_FALSE(viewInbox(m.file, 7301, [](kv::mail::TEmailViewProxy &p) { p.btnDelete->click(); }));
    EXPECT_TRUE(client->prompter.texts().last().contains(QStringLiteral("Are you sure you wish to delete this message?")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 7301")), 1);
    EXPECT_TRUE(QFile::exists(m.file));

    client->prompter.answer(kv::prompt::Answer::Yes);
    EXPECT_TRUE(viewInbox(m.file, 7301, [](kv::mail::TEmailViewProxy &p) { p.btnDelete->click(); }))
        << client->prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 7301")), 0);
    EXPECT_TRUE(filesIn(po + QStringLiteral("In")).isEmpty()) << filesIn(po + QStringLiteral("In")).join(u'|').toStdString();
    EXPECT_EQ(filesIn(po + QStringLiteral("Deleted")), (QStringList{QStringLiteral("del-1.ATT"), QStringLiteral("del-1.kve")}));

    // A sent message.
    const QString sentFile = po + QStringLiteral("Sent/sent-1.kve");
    // The copy in Sent has no inbox row and no .ATT file beside it, so it stands for a message
    // that moves alone.
    QFile::copy(po + QStringLiteral("Deleted/del-1.kve"), sentFile);
    // viewInbox() goes through ViewInboxMessage() and needs an inbox id. A file from another
    // folder is opened with ViewMessage() instead, so the hook is set up here by hand in the same
    // way.
    services.shown = [](kv::mail::TEmailViewProxy &p) {
        QTimer::singleShot(0, &p.viewer(), [&p] {
            p.btnDelete->click();
            if (p.viewer().isVisible())
                p.viewer().reject();
        });
    };
    client->prompter.answer(kv::prompt::Answer::Yes);
    {
        kv::mail::TEmailViewProxy proxy(services, nullptr);
        EXPECT_TRUE(proxy.ViewMessage(sentFile));
    }
    EXPECT_FALSE(QFile::exists(sentFile));
    EXPECT_TRUE(QFile::exists(po + QStringLiteral("Deleted/sent-1.kve")));
}

// A new inquiry from the message: the search window preset with the
// sender's domain, the contact chosen, the inquiry window; OK there moves
// the message and its store to Links and drops the row.
TEST_P(ProxyOverClient, ANewInquiryFromTheMessageMovesItAndItsStoreToLinksOnOk)
{
    // A contact with an address is picked from the data, and its id is used below to select it
    // directly in the search window.
    auto contact = second->query(QStringLiteral("SELECT CONTACTS_ID FROM CONTACTS WHERE EMAIL LIKE :a ORDER BY CONTACTS_ID"),
                                 {{QStringLiteral(":a"), QStringLiteral("%@%")}});
    ASSERT_TRUE(contact.ok() && !(*contact)->isEmpty());
    const QString contactId = (*contact)->value(0).toString();
    const ReceivedMessage m = writeReceived(*second, po + QStringLiteral("In/"), QStringLiteral("new-1"), 7401, QStringLiteral("Scanner broken"));
    QString searchTitle, madeNo;
    const bool left = viewInbox(m.file, 7401, [&](kv::mail::TEmailViewProxy &p) {
        // Three windows are nested here: the viewer, the search window and the inquiry window.
        // Each callback is registered before the click that opens its window, so the inner one is
        // set up inside the outer one.
        whenModal<kv::inquiry::TfrmNewInquiry>([&](kv::inquiry::TfrmNewInquiry &w) {
            searchTitle = w.windowTitle();
            w.SelectContact(contactId);
            // Selecting a contact does not enable the button at once. The loop runs the event loop
            // in steps of 25 ms and gives up after 200 of them, about 5 seconds, so a button that
            // stays disabled fails the test rather than stopping it.
            for (int i = 0; i < 200 && !w.btnCreateInq()->isEnabled(); ++i)
                QTest::qWait(25);
            whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &inq) {
                // The number is read while the window is open. It is the key by which the new
                // inquiry is found in the database afterwards.
                madeNo = inq.model().Inquiry()->INQNO().AsString();
                auto *description = inq.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
                if (description && description->text().isEmpty())
                    QTest::keyClicks(description, QStringLiteral("Scanner broken"));
                for (const char *name : {"cbxCategory", "cbxProducts", "cbxPriority"}) {
                    auto *box = inq.findChild<QComboBox *>(QLatin1String(name));
                    // Just boxes without a choice are touched, and an empty box is left alone. The
                    // last entry is taken: with 4 entries that is index 3.
                    if (box && box->currentIndex() < 0 && box->count() > 0)
                        box->setCurrentIndex(box->count() - 1);
                }
                QTest::mouseClick(inq.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
                if (inq.isVisible())
                    inq.reject();
            });
            QTest::mouseClick(w.btnCreateInq(), Qt::LeftButton);
            if (w.isVisible())
                w.reject();
        });
        p.btnFindContact->click();
    });
    EXPECT_EQ(searchTitle, QStringLiteral("Inbound E-Mail Inquiry Search"));
    // Asserted before the number is used in the query below. An empty one means that the inquiry
    // window never opened.
    ASSERT_FALSE(madeNo.isEmpty()) << client->prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(left) << client->prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 7401")), 0);
    EXPECT_TRUE(filesIn(po + QStringLiteral("In")).isEmpty()) << filesIn(po + QStringLiteral("In")).join(u'|').toStdString();
    EXPECT_EQ(filesIn(links), (QStringList{QStringLiteral("new-1.ATT"), QStringLiteral("new-1.kve")}));
    auto link = second->query(QStringLiteral("SELECT L.LINKFILENAME FROM LINKS L JOIN INQUIRY I ON I.INQUIRY_ID = L.INQUIRY_ID WHERE I.INQNO = :no"),
                              {{QStringLiteral(":no"), madeNo}});
    ASSERT_TRUE(link.ok() && !(*link)->isEmpty());
    EXPECT_EQ((*link)->value(0).toString(), QStringLiteral("new-1.kve"));
    // The store opens in its new place.
    kv::mailview::EmailViewer moved;
    // The viewer is given just the message's path in Links, so an open store shows that the .ATT
    // file is found from there and can still be read after the move.
    ASSERT_TRUE(moved.load(links + QStringLiteral("new-1.kve")));
    EXPECT_TRUE(moved.storeOpen()) << moved.storeError().toStdString();
}

// Four tests on two engines make eight runs, and each has its own client started in SetUp().
INSTANTIATE_TEST_SUITE_P(Engines, ProxyOverClient, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

// The one test of this suite runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, ViewProxy, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
