// The intake windows over the demo help desk: the fill-in window in the real
// HTML engine (typing into the page, Ok and Enter submitting it, Cancel's
// question, the preview, hostile stored answers shown as text), the intake
// tab, the manager's commands and the designer window's panes.

#include <intakefixture.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <intake/intakehtml.h>
#include <intakewidgets/intakedesignerform.h>
#include <intakewidgets/intakeformeditor.h>
#include <intakewidgets/intakemanagerform.h>
#include <intakewidgets/intakequestionform.h>
#include <intakewidgets/intaketabpage.h>
#include <intakewidgets/intakeweb.h>

#include <framework/framework.h>
#include <pickfieldwidgets/fieldpickerdialog.h>
#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodminterfaces.h>

#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace kv::intake;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Qt WebEngine needs custom URL schemes registered before the application object exists, so the
// registration must stay ahead of widgetApplication().
QApplication &app()
{
    registerIntakeScheme();
    return widgetApplication();
}

// Polls the condition about every 20 ms while the event loop keeps running. A plain sleep would
// not do, because page loads and script results arrive as events. The condition is evaluated many
// times and once more at the end, so it must have no side effects. Returns false when the time
// runs out.
bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// Makes the asynchronous runScript look like a normal call: the callback stores the result and
// sets a flag, and waitFor keeps events going until then. With no reply in ten seconds the result
// is an invalid QVariant. Scripts run just for their effect end in "true", which gives the
// callback a simple value.
QVariant script(IntakePageView &page, const QString &js)
{
    QVariant result;
    bool ran = false;
    page.runScript(js, [&](const QVariant &v) {
        result = v;
        ran = true;
    });
    waitFor([&] { return ran; }, 10000);
    return result;
}

// Ids of one demo form. text and check are question ids; rText and rCheck are the ids of the rows
// holding them, and those name the page's fields and the stored answers.
struct Form {
    int form = 0, text = 0, check = 0, rText = 0, rCheck = 0;
};

// Builds a form of three rows: a header, the text question marked as a key question, and a check
// box. Other tests rely on this: the designer expects three rows, and the intake tab reports the
// key question when it has no answer.
Form makeForm(IntakeDemo &demo)
{
    Form f;
    f.text = demo.question(QStringLiteral("T"), QStringLiteral("Printer model"), atString);
    f.check = demo.question(QStringLiteral("C"), QStringLiteral("Under warranty?"), atCheckbox);
    f.form = demo.form(QStringLiteral("Printer"));
    demo.row(f.form, 0, 0, demo.header(QStringLiteral("Printer intake")), 0, false, 14);
    f.rText = demo.row(f.form, 1, f.text, 0, 0, true);
    f.rCheck = demo.row(f.form, 2, f.check);
    return f;
}

TEST(IntakeWidgets, TheFillInWindowStoresWhatIsTypedOnOkAndOnEnter)
{
    app();
    IntakeDemo demo(Engine::SQLite);
    ASSERT_TRUE(demo.ready());
    const Form f = makeForm(demo);
    const int inquiryId = demo.inquiry->INQUIRY_ID().AsInteger();

    TfrmIntakeFormEditor editor(demo.services);
    editor.OpenNewForm(inquiryId, f.form, QStringLiteral("C-1"));
    EXPECT_EQ(editor.namePanel()->text(), QStringLiteral("Intake Form: \"Printer\""));
    editor.show();
    // The script below looks up fields in the page, so it may not run before the page has loaded.
    ASSERT_TRUE(waitFor([&] { return editor.page().loaded(); })) << "the page did not load";
    // What the user types, markup and quotes included.
    const QString typed = QStringLiteral("<b>\"LaserJet\" & co</b>");
    // The script sets the fields by row id. The text stands between single quotes in JavaScript,
    // so its double quotes need no escaping; it must stay identical to typed, which is what the
    // stored answer is compared with.
    script(editor.page(), QStringLiteral("document.getElementsByName('intakequestion%1')[0].value = %2;"
                                         "document.getElementsByName('intakequestion%3')[0].checked = true; true")
                              .arg(f.rText)
                              .arg(QStringLiteral("'<b>\"LaserJet\" & co</b>'"))
                              .arg(f.rCheck));
    editor.btnOkClick();
    // The click returns before the form is stored, because the submission goes through the web
    // engine. The dialog's result turns to Accepted once the answers are in.
    ASSERT_TRUE(waitFor([&] { return editor.result() == QDialog::Accepted; })) << "Ok did not store the form";
    const int filled = editor.model().inquiryIntakeFormId();
    // Selecting by row id alone is enough here, since the database holds one filled-in form.
    EXPECT_EQ(demo.value(QStringLiteral("SELECT ANSWERVALUE FROM INTAKEANSWERS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(f.rText)).toString(), typed);
    EXPECT_EQ(demo.value(QStringLiteral("SELECT ANSWERVALUE FROM INTAKEANSWERS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(f.rCheck)).toString(),
              QStringLiteral("Yes"));
    EXPECT_EQ(demo.value(QStringLiteral("SELECT CONID FROM INQUIRYINTAKEFORMS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(filled)).toString(),
              QStringLiteral("C-1"));

    // Reopened: the stored answer is in the field as text, and Enter in it submits.
    TfrmIntakeFormEditor again(demo.services);
    again.OpenFilledForm(inquiryId, f.form, filled, QStringLiteral("C-1"));
    again.show();
    ASSERT_TRUE(waitFor([&] { return again.page().loaded(); }));
    EXPECT_EQ(script(again.page(), QStringLiteral("document.getElementsByName('intakequestion%1')[0].value").arg(f.rText)).toString(), typed);
    // The typed <b> must have made no element; the line above showed that it is there as the
    // field's text.
    EXPECT_EQ(script(again.page(), QStringLiteral("document.getElementsByTagName('b').length")).toInt(), 0);
    script(again.page(), QStringLiteral("var e=document.getElementsByName('intakequestion%1')[0]; e.value='Changed'; e.focus(); true").arg(f.rText));
    again.page().view()->setFocus();
    // QWebEngineView passes keyboard input to an inner widget, its focus proxy, so the key has to
    // be sent there to reach the page. The view itself is the fallback when no proxy is set.
    QTest::keyClick(again.page().view()->focusProxy() ? again.page().view()->focusProxy() : again.page().view(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return again.result() == QDialog::Accepted; })) << "Enter did not submit";
    EXPECT_EQ(demo.value(QStringLiteral("SELECT ANSWERVALUE FROM INTAKEANSWERS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(f.rText)).toString(),
              QStringLiteral("Changed"));
    // The second window rewrote the form it opened and added no new one.
    EXPECT_EQ(demo.count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS")), 1);
}

TEST(IntakeWidgets, CancelAsksAndThePreviewStoresNothing)
{
    app();
    IntakeDemo demo(Engine::SQLite);
    ASSERT_TRUE(demo.ready());
    const Form f = makeForm(demo);
    const int inquiryId = demo.inquiry->INQUIRY_ID().AsInteger();
    {
        TfrmIntakeFormEditor editor(demo.services);
        editor.OpenNewForm(inquiryId, f.form, {});
        editor.show();
        ASSERT_TRUE(waitFor([&] { return editor.page().loaded(); }));
        // The answer must be queued first, because reject() asks its question during the call. No
        // closes the window and stores nothing.
        demo.prompter.answer(Answer::No);
        editor.reject();
        EXPECT_EQ(editor.result(), QDialog::Rejected);
        EXPECT_EQ(demo.prompter.texts().back(), QStringLiteral("Save changes to this intake form?"));
        EXPECT_EQ(demo.count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS")), 0);
    }
    {
        TfrmIntakeFormEditor editor(demo.services);
        editor.OpenNewForm(inquiryId, f.form, {});
        editor.show();
        ASSERT_TRUE(waitFor([&] { return editor.page().loaded(); }));
        // With Yes, cancelling becomes a submission: the page posts its fields and the dialog ends
        // as Accepted, not Rejected. That happens after reject() has returned, hence the wait.
        demo.prompter.answer(Answer::Yes);
        editor.reject();
        ASSERT_TRUE(waitFor([&] { return editor.result() == QDialog::Accepted; }));
        EXPECT_EQ(demo.count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS")), 1);
    }
    TfrmIntakeFormEditor preview(demo.services);
    preview.OpenPreview(f.form);
    // The window is not shown yet, so isVisible() would be false for every button. isHidden()
    // tells whether this one was hidden explicitly.
    EXPECT_TRUE(preview.okButton()->isHidden());
    EXPECT_EQ(preview.cancelButton()->text(), QStringLiteral("&Ok"));
    preview.show();
    ASSERT_TRUE(waitFor([&] { return preview.page().loaded(); }));
    // Remembers how many questions were asked so far; the same number afterwards shows that the
    // preview closed without asking one.
    const int asked = int(demo.prompter.prompts().size());
    preview.page().submit();
    // Waits for the window to disappear, not for its result, because a dialog's result reads
    // Rejected before it is closed as well.
    ASSERT_TRUE(waitFor([&] { return !preview.isVisible(); }));
    EXPECT_EQ(preview.result(), QDialog::Rejected);
    EXPECT_EQ(int(demo.prompter.prompts().size()), asked);
    // The one form counted here is from the Yes case above.
    EXPECT_EQ(demo.count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS")), 1);
}

TEST(IntakeWidgets, TheTabManagerAndDesignerWindows)
{
    app();
    IntakeDemo demo(Engine::SQLite);
    ASSERT_TRUE(demo.ready());
    const Form f = makeForm(demo);
    // These callbacks stand in for the dialogs the tab would open, so the New button can be tested
    // without a modal window. They refer to demo and f, which outlive the tab.
    IntakeTabWindows windows;
    windows.chooseForm = [&] { return f.form; };
    windows.fillNew = [&](int inquiryId, int formId, const QString &) {
        // A post without inquiryintakeform_id creates a new filled-in form. The contact id may be
        // empty, but its line has to be there, since a missing one is an error. No answers are
        // posted, which leaves the key question open.
        SaveIntakeFormPost(demo.services, {QStringLiteral("contactid="), QStringLiteral("intakeform_id=%1").arg(formId),
                                           QStringLiteral("inquiry_id=%1").arg(inquiryId)});
        return true;
    };
    TInqTab_Intake tab(demo.services, windows);
    tab.SetInquiry(demo.inquiry);
    tab.show();
    EXPECT_EQ(tab.view()->model()->rowCount(), 0);
    tab.newButton()->click();
    // The click runs both callbacks and reloads the list before it returns, so no waiting is
    // needed.
    EXPECT_EQ(tab.view()->model()->rowCount(), 1);
    // The first column carries the warning flag under Qt::UserRole. It is set because the printer
    // model row is a key question and was stored with no answer.
    EXPECT_TRUE(tab.view()->model()->index(0, 0).data(Qt::UserRole).toBool()) << "the key question is unanswered";

    TfrmIntakeFormManager manager(demo.services, {});
    // QAction::isVisible() tells the action's own setting, so the manager does not have to be
    // shown.
    EXPECT_FALSE(manager.command(QStringLiteral("actDeleteForm"))->isVisible());
    EXPECT_GE(manager.model().rowOf(f.form), 0);
    demo.setSetting(QStringLiteral("IntakeDel"), QStringLiteral("On"), QStringLiteral("1"));
    // A second manager is built after the setting is switched on, so the command's visibility is
    // checked on a window that started with it.
    TfrmIntakeFormManager withDelete(demo.services, {});
    EXPECT_TRUE(withDelete.command(QStringLiteral("actDeleteForm"))->isVisible());

    TfrmMain designer(demo.services, {});
    designer.SetIntakeForm(kv::data::As<kv::data::IINTAKEFORMS>(kv::data::LoadObject(QStringLiteral("IntakeForms"), f.form)));
    designer.show();
    EXPECT_EQ(designer.designer().model().rowCount(), 3);
    EXPECT_FALSE(designer.saveAction()->isEnabled());
    EXPECT_EQ(designer.palette()->model()->rowCount(), 3);
    EXPECT_GE(designer.bankTree()->model()->rowCount(), 2);
    // Adding a line is the first change to the form, and it is what enables Save. Saving disables
    // it again and leaves four stored rows: the three of makeForm plus this line.
    designer.designer().addFormatting(PaletteKind::Line);
    EXPECT_TRUE(designer.saveAction()->isEnabled());
    designer.actSaveExecute();
    EXPECT_FALSE(designer.saveAction()->isEnabled());
    EXPECT_EQ(demo.count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1").arg(f.form)), 4);
    TfrmMain bankOnly(demo.services, {});
    // When the window is used for the question bank alone, the commands that need a form are
    // hidden, the whole Form menu included.
    bankOnly.SetQuestionsOnly();
    EXPECT_FALSE(bankOnly.saveAction()->isVisible());
    EXPECT_FALSE(bankOnly.previewAction()->isVisible());
    EXPECT_FALSE(bankOnly.formMenu()->menuAction()->isVisible());
}

TEST(IntakeWidgets, TheFormMenuHoldsTheLayoutCommands)
{
    widgetApplication();
    IntakeDemo demo(Engine::SQLite);
    ASSERT_TRUE(demo.ready());
    const int q = demo.question(QStringLiteral("SERIAL"), QStringLiteral("Serial number"), atString);
    const int form = demo.form(QStringLiteral("Menu form"));
    demo.row(form, 0, q);
    TfrmMain designer(demo.services, {});
    designer.SetIntakeForm(kv::data::As<kv::data::IINTAKEFORMS>(kv::data::LoadObject(QStringLiteral("IntakeForms"), form)));
    designer.show();
    QMenu *menu = designer.formMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("&Form"));
    EXPECT_TRUE(menu->menuAction()->isVisible());
    EXPECT_TRUE(designer.menuBar()->actions().contains(menu->menuAction()));
    // Collects the object names in menu order. Separators are skipped, so regrouping the menu does
    // not break the comparison, but moving, adding or removing a command does.
    QStringList names;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_EQ(names, QStringList({QStringLiteral("actMoveLeft"), QStringLiteral("actMoveRight"), QStringLiteral("actFontColor"),
                                  QStringLiteral("actBold"), QStringLiteral("actItalic"), QStringLiteral("actKeyQuestion"),
                                  QStringLiteral("actRemove"), QStringLiteral("actClearForm"), QStringLiteral("actEditHeader"),
                                  QStringLiteral("actMoveUp"), QStringLiteral("actMoveDown"), QStringLiteral("actSave"),
                                  QStringLiteral("actPreview"), QStringLiteral("actClose")}));
    // The menu's entries are the toolbar's own actions: one trigger, one change.
    QAction *bold = designer.designer().action(QStringLiteral("actBold"));
    EXPECT_TRUE(menu->actions().contains(bold));
    EXPECT_TRUE(designer.designer().toolBar()->actions().contains(bold));
    auto &frame = designer.designer();
    // The command works on the focused row, here the form's one question. Focusing is not a
    // change, so Save must still be disabled until the trigger makes the row bold.
    frame.focus(frame.model().nodes().at(0));
    EXPECT_FALSE(designer.saveAction()->isEnabled());
    bold->trigger();
    EXPECT_TRUE(bold->isChecked());
    EXPECT_TRUE(designer.saveAction()->isEnabled());
}

class QuestionEditorPicker : public ::testing::TestWithParam<Engine> {};

TEST_P(QuestionEditorPicker, TheFieldButtonPicksABuiltInContactManagerFieldIntoTheBox)
{
    widgetApplication();
    // PostgreSQL is required for its own run alone, so the SQLite run does not depend on a server.
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    IntakeDemo demo(GetParam());
    ASSERT_TRUE(demo.ready());
    // The lambda below holds its own share of the link, so each call hands out the same configured
    // link. A configuration error counts as false here and ends the test.
    auto link = std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(demo.db);
    ASSERT_TRUE(link->SetModuleConfiguration(QStringLiteral("MAP_ContactId=CONTACTS_ID")).valueOr(false));
    demo.services.cmLink = [link] { return kv::cmlinks::LinkRef(link); };
    const int q = demo.question(QStringLiteral("COMPANY"), QStringLiteral("Your company"), atString);
    auto question = kv::data::As<kv::data::IINTAKEQUESTIONS>(kv::data::LoadObject(QStringLiteral("IntakeQuestions"), q));
    IntakeQuestionEditModel model(demo.services);
    model.SetQuestion(question);
    model.setCmChecked(true);
    TfrmIntakeQuestionEdit editor(model);
    editor.show();
    ASSERT_TRUE(editor.cmFieldButton()->isEnabled());

    // The picker lists the link's fields; the company field is chosen with OK.
    QString offered, caption;
    int rows = 0;
    // btnCmFieldClick() does not return until the picker is closed, so the steps that operate the
    // picker are queued beforehand. The zero timer fires inside the picker's own event loop, when
    // it is the active modal widget. If there is no picker, caption stays empty and the checks
    // below fail.
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<kv::cmlinks::TfrmFieldPicker *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        caption = picker->windowTitle();
        rows = picker->rows()->rowCount();
        // The chosen field is noted only if the row exists and can be selected. accept() runs
        // either way, because a picker left open would block the test.
        const int row = picker->rows()->rowOfField(QStringLiteral("COMPANY"));
        if (row >= 0 && picker->selectRow(row))
            offered = picker->rows()->index(row, 0).data(int(kv::cmlinks::FieldPickerRole::SelectedField)).toString();
        picker->accept();
    });
    editor.btnCmFieldClick();
    // No message may have been shown on the way; if one was, its text is printed with the failure.
    EXPECT_TRUE(demo.prompter.texts().isEmpty()) << demo.prompter.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(caption, QStringLiteral("Contact Manager Fields"));
    EXPECT_GT(rows, 5);
    ASSERT_FALSE(offered.isEmpty());
    // The field name comes with a prefix before the dot, so just its end is compared, ignoring
    // case.
    EXPECT_TRUE(offered.endsWith(QStringLiteral(".COMPANY"), Qt::CaseInsensitive)) << offered.toStdString();
    EXPECT_EQ(editor.cmFieldEdit()->text(), offered);

    // Cancel leaves the box as it is.
    QTimer::singleShot(0, [] {
        // Again queued before the click, this time closing the picker without a choice.
        if (auto *picker = qobject_cast<kv::cmlinks::TfrmFieldPicker *>(QApplication::activeModalWidget()))
            picker->reject();
    });
    editor.btnCmFieldClick();
    EXPECT_EQ(editor.cmFieldEdit()->text(), offered);

    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // Closing the editor with OK writes the box into the same question object that was given to
    // the model.
    EXPECT_EQ(question->CMFIELDDEFAULT().AsString(), offered);

    // Without a link the picker opens empty.
    demo.services.cmLink = {};
    IntakeQuestionEditModel unlinked(demo.services);
    // Having no link is not an error: the call succeeds and gives a picker without rows. A failure
    // would carry its message in error().
    auto none = unlinked.fieldPicker();
    ASSERT_TRUE(none) << none.error().toStdString();
    EXPECT_TRUE((*none)->rows().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, QuestionEditorPicker, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
