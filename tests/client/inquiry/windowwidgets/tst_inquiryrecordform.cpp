// TfrmInqRec driven with QTest on the offscreen platform: typing into the
// header and pressing OK saves; the timer pane ticks; a read-only window
// offers no save; Cancel writes nothing.

#include <windowfixture.h>

#include <rules/frameworkevents.h>
#include <windowwidgets/inquiryrecordform.h>

#include <framework/framework.h>

#include <db/values.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <QAction>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace kvtest {
namespace {

// Widgets can only be built while a QApplication exists. It is made once per process, on the first
// test's SetUp, and kept until the process ends; later calls find the instance and do nothing.
void application()
{
    // QApplication keeps a reference to argc and the argv pointer for as long as it lives, so
    // these have to be static; locals would be gone once this function returns.
    static int argc = 1;
    static char name[] = "tst_client_inquiry_windowwidgets";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

class InquiryForm : public WindowTest {
protected:
    void SetUp() override
    {
        // The application comes first, so that whatever the base fixture sets up already finds it
        // in place.
        application();
        WindowTest::SetUp();
    }

    // The rule book's services over this test's data; the window seam is the test's.
    kv::inquiry::FrameworkEventsServices ruleBookServices()
    {
        // The pointers are borrowed from the fixture, which outlives the rule book of a test.
        // inquiryWindow is left for the test to fill in. The clock reads clockNow on each call, so
        // a test that moves it is followed.
        kv::inquiry::FrameworkEventsServices s;
        s.mainData = mainData.get();
        s.links = links.get();
        s.prompter = &prompter;
        s.clock = [this] { return clockNow; };
        return s;
    }
};

TEST_P(InquiryForm, TypingAndOkSave)
{
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    // The rules are declared before the form and so destroyed after it; the form's services refer
    // to them for its whole life.
    TfrmInqRec form(services(*mainData, *rules));
    form.LoadInquiry(load(id));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Inquiry Record: 0-0042"));
    auto *description = form.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(), QStringLiteral("Paper jam"));
    // keyClicks inserts at the cursor, so without the clear the new text would be joined to "Paper
    // jam". Going through key events rather than setText also takes the path of an operator's
    // typing, which alone emits textEdited.
    description->clear();
    QTest::keyClicks(description, QStringLiteral("Jammed again"));
    auto *priority = form.findChild<QComboBox *>(QStringLiteral("cbxPriority"));
    // The entry is found by the priority id held as its item data, not by its position in the
    // list. An id that is not listed would give -1 and leave the box without a selection.
    priority->setCurrentIndex(priority->findData(highPriority));
    // The tick handler is called directly, so the test waits for no real seconds. Three calls are
    // expected to read 00:00:02, one less than the number of ticks.
    for (int i = 0; i < 3; ++i)
        form.Timer1Timer();
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("lbl_Timer"))->text(), QStringLiteral("00:00:02"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    // When OK is held back, the window tells the operator why through the prompter; its texts are
    // added to the failure output to show the reason.
    EXPECT_EQ(form.windowResult(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form.isVisible());
    // The values are read back from the database, not from the form, so they prove the save
    // itself.
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Jammed again"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("PRIORITY_ID")).toInt(), highPriority);
}

TEST_P(InquiryForm, ReadOnlyOffersNoSaveAndCancelWritesNothing)
{
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    {
        // The read-only window lives in its own scope and is gone before the second window opens
        // on the same inquiry.
        TfrmInqRec form(services(*mainData, *rules));
        // The flag is set before the load, so it already holds when the inquiry is put into the
        // controls.
        form.SetReadOnly(true);
        form.LoadInquiry(load(id));
        EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("btnOk"))->isEnabled());
        EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("btnRefer"))->isEnabled());
        EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("btnFinish"))->isEnabled());
        // The toolbar's Refer and Finish follow their buttons.
        EXPECT_FALSE(form.findChild<QAction *>(QStringLiteral("actRefer"))->isEnabled());
        EXPECT_FALSE(form.findChild<QAction *>(QStringLiteral("actFinish"))->isEnabled());
        EXPECT_TRUE(form.findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->isReadOnly());
        // The handler is called directly and so passes by the disabled button. mrNone shows that
        // the handler itself refuses to save and close, not only that the button cannot be
        // pressed.
        form.actInquirySaveExecute(); // Ctrl+S
        EXPECT_EQ(form.windowResult(), mrNone);
    }
    TfrmInqRec form(services(*mainData, *rules));
    form.LoadInquiry(load(id));
    form.show();
    // The same actions on the same inquiry are enabled without the read-only flag, which ties the
    // disabled state above to the flag and not to the inquiry.
    EXPECT_TRUE(form.findChild<QAction *>(QStringLiteral("actFinish"))->isEnabled());
    EXPECT_TRUE(form.findChild<QAction *>(QStringLiteral("actRefer"))->isEnabled());
    auto *description = form.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
    description->setText(QStringLiteral("never stored"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_EQ(form.windowResult(), mrCancel);
    // The edit held "never stored" when Cancel was pressed; the column still has the text it was
    // created with.
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
}

// The rule book opens the widget window through its seam.
TEST_P(InquiryForm, RuleBookOpensTheWindow)
{
    const int id = storedInquiry();
    kv::inquiry::FrameworkEventsServices s = ruleBookServices();
    // The window's services need the rule book, and the rule book needs services that can make the
    // window. The pointer breaks this circle: the lambda holds it by reference and follows it only
    // when a window is made, so it must be set before OpenInquiry.
    TdmFrameworkEvents *rulesPtr = nullptr;
    auto factory = MakeInquiryWindowFactory([&] { return services(*mainData, *rulesPtr); });
    bool shown = false;
    s.inquiryWindow = [&]() -> std::unique_ptr<IInquiryWindow> {
        auto window = factory();
        // The factory hands out the interface; finding child widgets and pressing OK need the
        // concrete form.
        auto *form = dynamic_cast<TfrmInqRec *>(window.get());
        EXPECT_NE(form, nullptr);
        // Press OK once the modal loop runs.
        QTimer::singleShot(0, form, [form, &shown] {
            // Set from inside the event loop. Should the window never be run, the flag stays false
            // and the test fails on it.
            shown = true;
            form->findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->setText(QStringLiteral("via the rule book"));
            form->btnOkClick();
        });
        // Ownership goes to the rule book, while the timer keeps a plain pointer. The form is also
        // the timer's context object, so a form destroyed early takes the pending call with it.
        return window;
    };
    // The window seam has to be in place before the rule book is built from these services.
    TdmFrameworkEvents rules(s);
    rulesPtr = &rules;
    auto inquiry = load(id);
    // 1 is the answer for a saved inquiry; the Escape test below gets 0 for a cancelled one.
    EXPECT_EQ(rules.OpenInquiry(inquiry, {}, false), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("via the rule book"));
    // A null USERLOCKED means that nobody holds the inquiry: the lock has to be gone once the call
    // returns.
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
}

// Escape is Cancel: nothing typed is stored, the lock is released and the
// rule book hears Cancel (once Escape read as a close after a save and the
// lock stayed behind).
TEST_P(InquiryForm, EscapeIsCancel)
{
    const int id = storedInquiry();
    kv::inquiry::FrameworkEventsServices s = ruleBookServices();
    TdmFrameworkEvents *rulesPtr = nullptr;
    auto factory = MakeInquiryWindowFactory([&] { return services(*mainData, *rulesPtr); });
    // It starts as false, so the later check fails both when no lock was taken and when the
    // callback never ran.
    bool lockedWhileShown = false;
    s.inquiryWindow = [&]() -> std::unique_ptr<IInquiryWindow> {
        auto window = factory();
        auto *form = dynamic_cast<TfrmInqRec *>(window.get());
        QTimer::singleShot(0, form, [this, id, form, &lockedWhileShown] {
            // The lock can only be seen from within the modal loop, as it is released again by the
            // time OpenInquiry returns. Without this check a lock that was never taken would pass
            // for one that was released.
            lockedWhileShown = !inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull();
            form->findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->setText(QStringLiteral("never stored"));
            // The key goes to the form itself, not to the line edit that was just filled.
            QTest::keyClick(form, Qt::Key_Escape);
        });
        return window;
    };
    TdmFrameworkEvents rules(s);
    rulesPtr = &rules;
    auto inquiry = load(id);
    EXPECT_EQ(rules.OpenInquiry(inquiry, {}, false), 0);
    EXPECT_TRUE(lockedWhileShown);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
}

// A required field left blank: OK says which field and puts the caret in it;
// the window stays open and nothing is written.
TEST_P(InquiryForm, ABlankRequiredFieldIsNamedAndFocused)
{
    // This makes STATUS a required field. It is done before the rules and the window are built, so
    // both start out with the changed setting.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE LISTS SET ALLOW_BLANK = 0 WHERE FIELD_NAME = 'STATUS'")).ok());
    const int id = storedInquiry({{"STATUS", "Open"}});
    auto rules = makeRules(*mainData);
    TfrmInqRec form(services(*mainData, *rules));
    form.LoadInquiry(load(id));
    form.show();
    // Keyboard focus belongs to the active window; the form is made active so that the focus
    // changes below take effect.
    QApplication::setActiveWindow(&form);
    auto *status = form.findChild<QLineEdit *>(QStringLiteral("ORVledStatus"));
    ASSERT_NE(status, nullptr);
    status->clear();
    // Focus is first put on another field, so that finding it in the status edit afterwards is the
    // work of the failed OK.
    form.findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->setFocus();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowResult(), mrNone);
    // The whole list is compared, so exactly one message may have been shown.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Your current Kelvaro settings prevent the \"Status\" field from containing a blank entry")});
    // The model gives the field by its control name, and the window must turn that name into real
    // focus; both halves are checked.
    EXPECT_EQ(form.model().FocusControl(), QStringLiteral("ORVledStatus"));
    EXPECT_EQ(form.focusWidget(), status);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATUS")).toString(), QStringLiteral("Open"));

    // The same for a box: no category.
    prompter.clear();
    // With the status filled again the blank check passes, and OK gets as far as the category
    // check.
    QTest::keyClicks(status, QStringLiteral("Waiting"));
    auto *category = form.findChild<QComboBox *>(QStringLiteral("cbxCategory"));
    // Index -1 is a combo box without a selection.
    category->setCurrentIndex(-1);
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Inquiry must have a category")});
    EXPECT_EQ(form.focusWidget(), category);
    // Both attempts left the window open, so it is closed here without saving.
    form.reject();
}

// The notes are written through the add-note buttons: the problem note with
// the operator's stamp reaches ORIGPROB when the inquiry is saved; the
// resolution note NOTES. The memos themselves take no typing.
TEST_P(InquiryForm, NotesAreAddedThroughTheirButtonsAndSaved)
{
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    TfrmInqRec form(services(*mainData, *rules));
    form.LoadInquiry(load(id));
    form.show();
    auto *problem = form.findChild<QPlainTextEdit *>(QStringLiteral("memOrigProbNotes"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isReadOnly());
    auto *addProblem = form.findChild<QPushButton *>(QStringLiteral("btnAddProbNote"));
    auto *addResolution = form.findChild<QPushButton *>(QStringLiteral("btnAddResNote"));
    ASSERT_NE(addProblem, nullptr);
    ASSERT_NE(addResolution, nullptr);
    EXPECT_TRUE(addProblem->isEnabled());
    EXPECT_TRUE(addResolution->isEnabled());
    // The queued function plays the operator in the note dialog: it gets the text the dialog opens
    // with and returns the edited text. Appending to the start text keeps the stamp in front. It
    // is queued before the click, because the click opens the dialog.
    dialogs.noteAnswers << [](const QString &start) { return start + QStringLiteral("Printer prints blank pages"); };
    QTest::mouseClick(addProblem, Qt::LeftButton);
    // An assertion that ends the test here, since first() on an empty list is not allowed.
    ASSERT_EQ(dialogs.notesAsked.size(), 1);
    EXPECT_EQ(dialogs.notesAsked.first().caption, QStringLiteral("Edit Original Problem Notes"));
    EXPECT_TRUE(dialogs.notesAsked.first().text.startsWith(QStringLiteral("*** ADMIN ***")));
    EXPECT_TRUE(problem->toPlainText().endsWith(QStringLiteral("Printer prints blank pages")));
    dialogs.noteAnswers << [](const QString &start) { return start + QStringLiteral("Replaced the drum"); };
    problem->setFocus();
    // F2 in the resolution memo is the keyboard way to the same dialog as its button. Focus was
    // put on the problem memo before, and the caption below shows that the resolution note is the
    // one being edited.
    QTest::keyClick(form.findChild<QPlainTextEdit *>(QStringLiteral("ResolutionNotes")), Qt::Key_F2);
    ASSERT_EQ(dialogs.notesAsked.size(), 2);
    EXPECT_EQ(dialogs.notesAsked.last().caption, QStringLiteral("Edit Resolution Notes"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    EXPECT_EQ(form.windowResult(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    // Only the end is compared, because the operator's stamp stands before the typed text.
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("ORIGPROB")).toString().endsWith(QStringLiteral("Printer prints blank pages")));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("NOTES")).toString().endsWith(QStringLiteral("Replaced the drum")));
}

// Dates in the window take the operator's form: the due date and the state
// panel's schedule in the short date form (US here), the same as the
// schedule dialog's.
TEST_P(InquiryForm, DatesTakeTheOperatorsForm)
{
    // State S with a WHENSCHED of 18 December 2026, 14:30, is to read "12/18/2026 at 2:30 PM"; the
    // due date, stored at midnight, shows no time at all.
    const int id = storedInquiry({{"DDATE", QDateTime(QDate(2026, 12, 23), QTime(0, 0))},
                                  {"STATE", "S"},
                                  {"WHENSCHED", QDateTime(QDate(2026, 12, 18), QTime(14, 30))}});
    auto rules = makeRules(*mainData);
    TfrmInqRec form(services(*mainData, *rules));
    form.LoadInquiry(load(id));
    auto *due = form.findChild<QLineEdit *>(QStringLiteral("rzdteDueDate"));
    EXPECT_EQ(due->text(), QStringLiteral("12/23/2026"));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("lblStateInfo"))->text(),
              QStringLiteral("This inquiry is scheduled for 12/18/2026 at 2:30 PM"));
    // Typed without leading zeros and with a day that could also be a month: 1/5/2027 has to be
    // stored as 5 January, not 1 May.
    due->setText(QStringLiteral("1/5/2027"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    EXPECT_EQ(form.windowResult(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    // toDateTime turns the column's raw value into a date and time, so that the check does not
    // depend on how the engine returns it.
    EXPECT_EQ(kv::db::toDateTime(inquiryColumn(id, QStringLiteral("DDATE"))).date(), QDate(2027, 1, 5));
}

// The window's commands whose windows belong to other parts stay disabled
// while nothing answers them, and run their seam once one does; Expand Notes
// hides the tab area and a new load shows it again.
TEST_P(InquiryForm, CommandsWithoutTheirWindowsStayDisabled)
{
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    auto s = services(*mainData, *rules);
    TfrmInqRec bare(s);
    bare.LoadInquiry(load(id));
    // Every action is looked up by object name, and the name is added to each message so that a
    // failure in the loop says which one it was.
    for (const char *name : {"actInquiryHotTips", "actInquiryEmail", "actInquirySearch", "actInquiryIssues", "actInquiryPrint",
                             "actInquirySchedule", "actShowCatProdList", "actInquiryCreateRMA", "act_AddStickyNote", "actCompanyDetails"}) {
        auto *action = bare.findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
    // Copying needs no outside window, so it is enabled even here. This shows that the actions
    // above are disabled one by one and not as a whole.
    EXPECT_TRUE(bare.findChild<QAction *>(QStringLiteral("actInquiryCopy"))->isEnabled());
    QString searched;
    int issues = 0;
    // The handlers are set before the second form is built from these services. They only record
    // the call: the text that came with it, or how often it was made.
    s.commands.hotTips = [&](const std::shared_ptr<kv::data::IINQUIRY> &, const QString &text) { searched = text; };
    s.commands.knownIssues = [&](const std::shared_ptr<kv::data::IINQUIRY> &) { ++issues; };
    TfrmInqRec form(s);
    form.LoadInquiry(load(id));
    form.show();
    auto *hotTips = form.findChild<QAction *>(QStringLiteral("actInquiryHotTips"));
    // Triggering a disabled action does nothing, so the test stops here rather than fail later on
    // an empty search text.
    ASSERT_TRUE(hotTips->isEnabled());
    hotTips->trigger();
    EXPECT_EQ(searched, QStringLiteral("Paper jam"));
    form.findChild<QAction *>(QStringLiteral("actInquiryIssues"))->trigger();
    EXPECT_EQ(issues, 1);
    auto *expand = form.findChild<QAction *>(QStringLiteral("actInquiryExpandNotes"));
    auto *strip = form.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
    expand->trigger();
    // isVisible is also false for a child of a hidden window; the check means something only
    // because the form was shown before.
    EXPECT_FALSE(strip->isVisible());
    form.LoadInquiry(load(id));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(expand->isChecked());
}

// Gives the TEST_P cases above their database parameter; GoogleTest runs none of them without an
// instantiation.
KV_DB_INSTANTIATE(InquiryForm);

} // namespace
} // namespace kvtest
