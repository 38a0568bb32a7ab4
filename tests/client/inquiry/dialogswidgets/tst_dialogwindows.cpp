// The dialogs' windows on the offscreen platform: what their buttons do with
// the models behind them (a refused OK keeps the window open and the inquiry
// unchanged; the note pastes plain text).

#include "dialogsfixture.h"

#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/billinginfo.h>
#include <dialogswidgets/billingprompt.h>
#include <dialogswidgets/timelogtimeedit.h>
#include <dialogswidgets/contractoverridefrm.h>
#include <dialogswidgets/gotodlg.h>
#include <dialogswidgets/inquirylookup.h>
#include <dialogswidgets/inquiryschedule.h>
#include <dialogswidgets/searchfrm.h>

#include <clientprogramfixture.h>

#include <passwords/userpasswords.h>
#include <picklist/widgets/orvlistedit.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QTest>
#include <QTimeEdit>
#include <QListView>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// The same dialog is used for both attempts, so a refused number must leave it ready for another
// try.
TEST(DialogWindows, GotoKeepsEmptyOpen)
{
    // Qt needs the application object before the first widget is built.
    widgetApplication();
    kv::inquiry::TfrmGoto dialog;
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "an empty number keeps the dialog open";
    dialog.edtInqNum()->setText(QStringLiteral("12345"));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.InquiryNumber(), QStringLiteral("1-2345"));
}

TEST(DialogWindows, NotePastesPlainText)
{
    widgetApplication();
    kv::inquiry::NoteRequest request;
    request.text = QStringLiteral("Seen: ");
    kv::inquiry::TAddNoteFrm dialog(request);
    dialog.show();
    // The paste goes in at the cursor, so it is first moved behind the text that came with the
    // request.
    dialog.memo()->moveCursor(QTextCursor::End);
    // The markup is put on the clipboard as plain text. The dialog must still strip the tags and
    // decode the entities.
    QApplication::clipboard()->setText(QStringLiteral("<p>Printer&nbsp;&amp; toner</p>"));
    QTest::keyClick(dialog.memo(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.memo()->toPlainText(), QStringLiteral("Seen: Printer & toner"));
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty()) << "the clipboard is emptied";
    // The first paste emptied the clipboard, so this one has no text to insert and must leave the
    // memo alone.
    QTest::keyClick(dialog.memo(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.memo()->toPlainText(), QStringLiteral("Seen: Printer & toner")) << "nothing to paste: nothing happens";
}

// The application is made before the database fixture is set up, so each test body can build
// widgets straight away.
class ScheduleWindow : public DialogsTest {
protected:
    void SetUp() override
    {
        widgetApplication();
        DialogsTest::SetUp();
    }
};

TEST_P(ScheduleWindow, BadDateKeepsTheWindowOpenAndTheInquiry)
{
    auto inq = load(addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0400")}, {QStringLiteral("STATE"), QStringLiteral("P")}}));
    // The snapshot is taken before the dialog sees the inquiry, so a change made by SetInquiry
    // would show up as well as one made by the refused OK.
    const QStringList before = snapshot(*inq);
    kv::inquiry::TfrmInquirySchedule dialog(services, {});
    dialog.SetInquiry(inq);
    dialog.show();
    dialog.rzrbnSchedule()->setChecked(true);
    // There is no month 31, while the time below is valid, so the date alone causes the refusal.
    dialog.rzmkeDate()->setText(QStringLiteral("31/31/2027"));
    dialog.rzmkeTime()->setText(QStringLiteral("9:00 AM"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // Comparing the whole list also proves that there was one message and no more.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("'31/31/2027' is not a valid date")});
    EXPECT_EQ(snapshot(*inq), before);

    // Just the date is corrected. The time and the chosen button must have survived the refusal,
    // since the stored moment is 15 January 2027 at 9:00.
    dialog.rzmkeDate()->setText(QStringLiteral("1/15/2027"));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.removed());
    // Scheduling moves the inquiry from state P to S and fills WHENSCHED in the object that was
    // passed in.
    EXPECT_EQ(inq->STATE().AsString(), QStringLiteral("S"));
    EXPECT_EQ(kv::data::fromTDateTime(inq->WHENSCHED().AsDateTime()), QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
}

// Choosing to wait empties a time that was already typed. Remove stays disabled because this
// inquiry has no call-back to take away.
TEST_P(ScheduleWindow, WaitClearsTheTime)
{
    auto inq = load(addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0401")}, {QStringLiteral("STATE"), QStringLiteral("P")}}));
    kv::inquiry::TfrmInquirySchedule dialog(services, {});
    dialog.SetInquiry(inq);
    dialog.show();
    dialog.rzrbnSchedule()->setChecked(true);
    dialog.rzmkeTime()->setText(QStringLiteral("9:00 AM"));
    dialog.rzrbnWait()->setChecked(true);
    EXPECT_TRUE(dialog.rzmkeTime()->text().isEmpty());
    EXPECT_FALSE(dialog.rzbtnRemove()->isEnabled()) << "nothing scheduled yet";
}

// One form everywhere in the dialog, the operator's (US here): the date
// field, the time field and the time picker show a call-back the same way,
// and the picker and the field follow each other.
TEST_P(ScheduleWindow, DateAndTimeShowInOneFormAndThePickerAgrees)
{
    // The inquiry already has a call-back, so both fields and the picker must be filled by
    // SetInquiry.
    auto inq = load(addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0402")},
                                {QStringLiteral("STATE"), QStringLiteral("S")},
                                {QStringLiteral("WHENSCHED"), QDateTime(QDate(2026, 12, 18), QTime(14, 30))}}));
    kv::inquiry::TfrmInquirySchedule dialog(services, {});
    dialog.SetInquiry(inq);
    dialog.show();
    EXPECT_EQ(dialog.rzmkeDate()->text(), QStringLiteral("12/18/2026"));
    EXPECT_EQ(dialog.rzmkeTime()->text(), QStringLiteral("2:30:00 PM"));
    EXPECT_EQ(dialog.RzTimePicker1()->text(), dialog.rzmkeTime()->text()) << "the picker shows the field's form";

    // Setting the picker is enough to update the field. No further signal is needed in this
    // direction.
    dialog.RzTimePicker1()->setTime(QTime(9, 5, 0));
    EXPECT_EQ(dialog.rzmkeTime()->text(), QStringLiteral("9:05:00 AM"));
    EXPECT_EQ(dialog.RzTimePicker1()->text(), dialog.rzmkeTime()->text());

    dialog.rzmkeTime()->setText(QStringLiteral("4:45 PM"));
    // setText does not emit editingFinished, so the test emits it by hand. The picker follows the
    // field on that signal and then shows 4:45 PM as 4:45:00 PM.
    Q_EMIT dialog.rzmkeTime()->editingFinished();
    EXPECT_EQ(dialog.RzTimePicker1()->time(), QTime(16, 45));
    EXPECT_EQ(dialog.RzTimePicker1()->text(), QStringLiteral("4:45:00 PM"));

    // The calendar writes the date field in the operator's short form, here without leading zeros.
    dialog.RzCalendar1()->setSelectedDate(QDate(2027, 1, 5));
    EXPECT_EQ(dialog.rzmkeDate()->text(), QStringLiteral("1/5/2027"));
    dialog.accept();
    // The stored moment joins the date from the calendar with the time typed in the field, 16:45.
    EXPECT_EQ(kv::data::fromTDateTime(inq->WHENSCHED().AsDateTime()), QDateTime(QDate(2027, 1, 5), QTime(16, 45)));

    // A 24-hour operator: every place shows the 24-hour clock.
    auto european = services;
    // The settings are changed on a copy, so the fixture's own services keep the US form. With the
    // dot as separator, "dd/mm/yyyy" shows 18 December as 18.12.2026.
    european.formatSettings.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    european.formatSettings.dateSeparator = QLatin1Char('.');
    european.formatSettings.longTimeFormat = QStringLiteral("hh:nn:ss");
    kv::inquiry::TfrmInquirySchedule de(european, {});
    de.SetInquiry(load(addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0403")},
                                   {QStringLiteral("STATE"), QStringLiteral("S")},
                                   {QStringLiteral("WHENSCHED"), QDateTime(QDate(2026, 12, 18), QTime(14, 30))}})));
    EXPECT_EQ(de.rzmkeDate()->text(), QStringLiteral("18.12.2026"));
    EXPECT_EQ(de.rzmkeTime()->text(), QStringLiteral("14:30:00"));
    EXPECT_EQ(de.RzTimePicker1()->text(), de.rzmkeTime()->text());
}

// The find dialog's date pickers show the operator's form too.
TEST_P(ScheduleWindow, FindDialogDatesTakeTheOperatorsForm)
{
    kv::inquiry::Tfrm_InquiryLookup dialog(services);
    // The pickers are found by their object names, so renaming them in the form breaks this test.
    // The null checks below must come before the first use.
    auto *start = dialog.findChild<QDateEdit *>(QStringLiteral("dtpStart"));
    auto *end = dialog.findChild<QDateEdit *>(QStringLiteral("dtpEnd"));
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    start->setDate(QDate(2026, 12, 10));
    end->setDate(QDate(2026, 12, 17));
    EXPECT_EQ(start->text(), QStringLiteral("12/10/2026"));
    EXPECT_EQ(end->text(), QStringLiteral("12/17/2026"));
}

// The TEST_P cases of a fixture run only once it is instantiated with its database parameters.
KV_DB_INSTANTIATE(ScheduleWindow);

// As in ScheduleWindow, the application comes first because the tests build widgets.
class OverrideWindow : public DialogsTest {
protected:
    void SetUp() override
    {
        widgetApplication();
        DialogsTest::SetUp();
    }
};

// The contract override asks the supervisor's name and password in one
// window, the password hidden; wrong credentials keep it open (the password
// cleared), right ones close it with OK. A supervisor is only asked the question.
TEST_P(OverrideWindow, AsksNameAndHiddenPasswordInOneWindow)
{
    // The password must be stored before the dialog can check it. The lowest hash cost keeps the
    // repeated checks below quick.
    ASSERT_TRUE(kv::SetUserPassword(*db, adminId, QStringLiteral("boss-pass"), kv::secrets::HashCost::Minimum).ok());
    // The flag false means that the current user is not a supervisor, so credentials are asked
    // for. The two texts become the window title and the message.
    kv::inquiry::TContractOverride model(*db, prompter, false, QStringLiteral("Invalid Contract"),
                                         QStringLiteral("This contact does not have a valid contract."));
    kv::inquiry::TfrmContractOverride dialog(model);
    // isVisible() on a child is true only while its window is shown, so the check of the
    // credentials box needs this call first.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Invalid Contract"));
    EXPECT_EQ(dialog.Panel1()->text(), QStringLiteral("This contact does not have a valid contract."));
    EXPECT_TRUE(dialog.rzgbxoverride()->isVisible());
    EXPECT_EQ(dialog.rzedtPassword()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.rzedtUserName()->echoMode(), QLineEdit::Normal);

    QTest::keyClicks(dialog.rzedtUserName(), QStringLiteral("ADMIN"));
    QTest::keyClicks(dialog.rzedtPassword(), QStringLiteral("wrong"));
    // The wrong password must leave the window open with one message. The user name stays filled
    // in, so the next attempt types just the password.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Invalid user name/password")});
    EXPECT_TRUE(dialog.rzedtPassword()->text().isEmpty());
    QTest::keyClicks(dialog.rzedtPassword(), QStringLiteral("boss-pass"));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // For a supervisor the credentials box is hidden and OK is accepted with nothing typed.
    // Without texts of its own the model supplies the title.
    kv::inquiry::TContractOverride supervisor(*db, prompter, true);
    kv::inquiry::TfrmContractOverride plain(supervisor);
    plain.show();
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("This contract has expired"));
    EXPECT_FALSE(plain.rzgbxoverride()->isVisible());
    plain.accept();
    EXPECT_EQ(plain.result(), QDialog::Accepted);

    // The client's rule-book dialogs show this window for the override.
    kv::inquiry::WidgetInquiryDialogs dialogs(prompter);
    kv::inquiry::TContractOverride again(*db, prompter, false);
    // ContractOverride blocks in the dialog's own event loop, so the input must be queued before
    // the call. The timer fires inside that loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<kv::inquiry::TfrmContractOverride *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        QTest::keyClicks(w->rzedtUserName(), QStringLiteral("ADMIN"));
        QTest::keyClicks(w->rzedtPassword(), QStringLiteral("boss-pass"));
        w->accept();
    });
    // The call returns once the queued lambda has accepted the window, and true reports that the
    // override was granted.
    EXPECT_TRUE(dialogs.ContractOverride(again));
}

KV_DB_INSTANTIATE(OverrideWindow);

// The tests let the event loop run while a search is in progress, so the application has to exist
// before the fixture is used.
class SearchWindow : public DialogsTest {
protected:
    void SetUp() override
    {
        widgetApplication();
        DialogsTest::SetUp();
    }
    // Adds count unfinished inquiries numbered from 1-0001, each one minute newer than the one
    // before. The text ends in the zero-based index, so 1-1500 holds "slow disk 1499" and is the
    // newest.
    void inquiries(int count, const QString &text)
    {
        // One transaction around the whole loop spares a commit for each row, which counts with
        // 1500 inserts.
        ASSERT_TRUE(db->beginTransaction().ok());
        for (int i = 0; i < count; ++i)
            addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-%1").arg(i + 1, 4, 10, QLatin1Char('0'))},
                        {QStringLiteral("ORIGPROB"), text + QString::number(i)},
                        {QStringLiteral("LDATE"), QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(60 * i)},
                        {QStringLiteral("FINISHED"), 0}});
        ASSERT_TRUE(db->commit().ok());
    }
};

TEST_P(SearchWindow, StopDuringALongSearchKeepsTheHits)
{
    inquiries(1500, QStringLiteral("slow disk "));
    // With true the dialog may open an inquiry hit. The next test passes false and finds the
    // button disabled.
    kv::inquiry::TFrmSearch dialog(services, true);
    // Small steps keep the search going over many turns of the event loop, so that Stop can be
    // pressed in the middle. This is set before the search starts.
    dialog.model().rowsPerStep = 10;
    dialog.show();
    EXPECT_FALSE(dialog.btnSearch()->isEnabled()) << "nothing typed";
    QTest::keyClicks(dialog.edtSearch(), QStringLiteral("slow disk"));
    ASSERT_TRUE(dialog.btnSearch()->isEnabled());
    // The click returns while the search is still running. The rows arrive later, as the event
    // loop runs.
    QTest::mouseClick(dialog.btnSearch(), Qt::LeftButton);
    EXPECT_TRUE(dialog.model().searching());
    EXPECT_TRUE(dialog.btnStop()->isEnabled());
    EXPECT_FALSE(dialog.edtSearch()->isEnabled());
    // Waits at most about two seconds (400 times 5 ms) for 50 hits. It may end with fewer on a
    // slow machine, and the checks below need just one.
    for (int i = 0; i < 400 && dialog.model().rowCount() < 50; ++i)
        QTest::qWait(5);
    // Had the search already ended, Stop would prove nothing, so the test ends here in that case.
    ASSERT_TRUE(dialog.model().searching()) << "the search is still running";
    QTest::mouseClick(dialog.btnStop(), Qt::LeftButton);
    // Stop takes effect at once: no further row is listed.
    EXPECT_FALSE(dialog.model().searching());
    const int found = dialog.model().rowCount();
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 1500);
    // Gives the event loop time to run any step still queued. A row added now would show that Stop
    // had not taken effect.
    QTest::qWait(50);
    EXPECT_EQ(dialog.model().rowCount(), found);
    EXPECT_EQ(dialog.lblCount()->text(), QStringLiteral("%1 Instances found.").arg(found));
    EXPECT_TRUE(dialog.btnSearch()->isEnabled());
    EXPECT_FALSE(dialog.btnStop()->isEnabled());
    EXPECT_TRUE(dialog.edtSearch()->isEnabled());
    // The newest hit is chosen and shown.
    EXPECT_EQ(dialog.lbxFoundItems()->currentIndex().row(), 0);
    // The newest hit comes first: index 1499 has the number 1-1500. The browser shows the matched
    // words in capitals although they were stored in small letters.
    EXPECT_EQ(dialog.model().entry(0).caption, QStringLiteral("Current Inquiry (1-1500)"));
    EXPECT_TRUE(dialog.browser()->toPlainText().contains(QStringLiteral("SLOW DISK 1499")));
    // Kind and key together tell the caller what to open. For an inquiry hit the kind is 0 and the
    // key is the inquiry number.
    EXPECT_EQ(dialog.FoundKind(), 0);
    EXPECT_EQ(dialog.FoundKey(), QStringLiteral("1-1500"));
    EXPECT_TRUE(dialog.btnOpenInquiry()->isEnabled());
    EXPECT_EQ(dialog.btnOpenInquiry()->text(), QStringLiteral("Open INQUIRY"));
    QTest::mouseClick(dialog.btnOpenInquiry(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The search ignores case and Return starts it just as the button does. A hit can be chosen and
// still not be opened when the dialog was built with false.
TEST_P(SearchWindow, InquiryHitsOpenOnlyForTheMainWindow)
{
    inquiries(2, QStringLiteral("keyboard "));
    kv::inquiry::TFrmSearch dialog(services, false);
    dialog.show();
    dialog.edtSearch()->setText(QStringLiteral("KEYBOARD"));
    QTest::keyClick(dialog.edtSearch(), Qt::Key_Return);
    // Runs the event loop until the search ends by itself, for at most about two seconds.
    for (int i = 0; i < 400 && dialog.model().searching(); ++i)
        QTest::qWait(5);
    EXPECT_EQ(dialog.lblCount()->text(), QStringLiteral("2 Instances found."));
    EXPECT_EQ(dialog.FoundKey(), QStringLiteral("1-0002"));
    EXPECT_FALSE(dialog.btnOpenInquiry()->isEnabled());
    // The second search uses the same dialog, so the two earlier hits must be gone from the list
    // and from the count.
    dialog.edtSearch()->setText(QStringLiteral("no such text"));
    QTest::keyClick(dialog.edtSearch(), Qt::Key_Return);
    for (int i = 0; i < 400 && dialog.model().searching(); ++i)
        QTest::qWait(5);
    EXPECT_EQ(dialog.lblCount()->text(), QStringLiteral("0 Instances found."));
    EXPECT_EQ(dialog.model().rowCount(), 0);
    EXPECT_FALSE(dialog.btnOpenInquiry()->isEnabled());
}

// Runs both search tests for the fixture's database parameters.
KV_DB_INSTANTIATE(SearchWindow);

// Besides making the application first, the fixture supplies a half-hour time entry that the
// dialogs share with the test.
class TimeEntryWindows : public DialogsTest {
protected:
    void SetUp() override
    {
        widgetApplication();
        DialogsTest::SetUp();
    }
    // Builds an entry whose start, end and three minute fields agree on 30 minutes. The tests keep
    // the same shared pointer they hand to the dialog, so they see at once whether the dialog
    // wrote to it.
    std::shared_ptr<kv::data::ITIMELOG> entry()
    {
        auto log = rules->NewTimeLog();
        log->SDATE().SetAsDateTime(kv::data::toTDateTime(clockNow));
        log->EDATE().SetAsDateTime(kv::data::toTDateTime(clockNow.addSecs(30 * 60)));
        log->RAWMINS().SetAsInteger(30);
        log->LOGMINS().SetAsInteger(30);
        log->BILLMINS().SetAsInteger(30);
        log->LOGACTION().SetAsString(QStringLiteral("Before"));
        return log;
    }
};

TEST_P(TimeEntryWindows, EditTimeRefusesAnEndBeforeTheStart)
{
    struct Case {
        const char *name;
        int endAfterSeconds;
        bool closes;
    };
    // Equal times are the boundary and are accepted. The 90-second case also proves that the
    // seconds survive the two separate edit fields.
    const Case cases[] = {{"end before start", -60, false}, {"equal times", 0, true}, {"end after start", 90, true}};
    for (const Case &c : cases) {
        // The prompter belongs to the fixture and collects messages over all cases, so it is
        // emptied before each one.
        prompter.clear();
        kv::inquiry::TfrmTimeLogTimeEdit dialog(services, clockNow, clockNow);
        dialog.show();
        // Date and time are both set from one moment, so the case stays right even if the offset
        // crosses midnight.
        const QDateTime end = clockNow.addSecs(c.endAfterSeconds);
        dialog.endDate()->setDate(end.date());
        dialog.endTime()->setTime(end.time());
        dialog.accept();
        EXPECT_EQ(!dialog.isVisible(), c.closes) << c.name;
        EXPECT_EQ(prompter.texts(), c.closes ? QStringList() : QStringList{QStringLiteral("End date cannot be earlier than the start date.")})
            << c.name;
        // The end is compared only where the dialog closed, since a refused one has no accepted
        // result.
        if (c.closes)
            EXPECT_EQ(dialog.end(), end) << c.name;
    }
}

TEST_P(TimeEntryWindows, BillingInfoEditTimeAndCancelLeaveTheEntryUntilOk)
{
    // The rights are written before workstation() builds the main data for this user, which the
    // dialog then works with.
    exec(QStringLiteral("UPDATE USERS SET SEC_TIME_VALUE = 1, SEC_VIEW_BILLING = 1, SEC_BILL_TIME = 1 WHERE OPERID = 'ADMIN'"));
    auto md = workstation(QStringLiteral("ADMIN"));
    kv::inquiry::DialogServices s = services;
    // The services hold a plain pointer, so md must live longer than the dialogs that use s.
    s.mainData = md.get();
    auto log = entry();
    {
        // The block destroys the first dialog before the entry is checked, so a write made while
        // closing would be noticed too.
        kv::inquiry::Tfrm_BillingInfo dialog(s);
        dialog.SetInquiry(nullptr);
        dialog.SetContract(nullptr);
        dialog.SetTimeLog(log);
        dialog.show();
        ASSERT_TRUE(dialog.btnEditTime()->isVisible());
        // The handler is registered before the click, because the click opens a modal window and
        // does not return until that window is closed.
        whenModal<kv::inquiry::TfrmTimeLogTimeEdit>([this](kv::inquiry::TfrmTimeLogTimeEdit &edit) {
            // 45 minutes and 10 seconds are counted as 46, so a started minute is rounded up.
            const QDateTime end = clockNow.addSecs(45 * 60 + 10);
            edit.endDate()->setDate(end.date());
            edit.endTime()->setTime(end.time());
            edit.accept();
        });
        QTest::mouseClick(dialog.btnEditTime(), Qt::LeftButton);
        EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblRaw"))->text(), QStringLiteral("Actual time spent is 46 minutes"));
        EXPECT_EQ(dialog.edtLogMins()->text(), QStringLiteral("46"));
        QTest::mouseClick(dialog.btnCancel(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // The dialog showed 46 minutes, but the entry still has 30: edited times stay in the dialog
    // until OK.
    EXPECT_EQ(log->RAWMINS().AsInteger(), 30) << "Cancel leaves the entry as it was";
    EXPECT_EQ(log->LOGMINS().AsInteger(), 30);

    // A second dialog on the same entry shows the other path, where OK writes the action and the
    // billable mark into the shared object.
    kv::inquiry::Tfrm_BillingInfo dialog(s);
    dialog.SetContract(nullptr);
    dialog.SetTimeLog(log);
    dialog.show();
    dialog.ORVledAction()->setText(QStringLiteral("On site"));
    dialog.cbxBillable()->setChecked(false);
    QTest::mouseClick(dialog.btnOk(), Qt::LeftButton);
    // If OK is refused, the failure output lists the messages that the dialog gave.
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(log->LOGACTION().AsString(), QStringLiteral("On site"));
    EXPECT_FALSE(log->BILLABLE().AsBoolean());
}

TEST_P(TimeEntryWindows, PromptOffersNoTimeEntryOnlyWithTheRight)
{
    for (const bool right : {false, true}) {
        // The right is changed before workstation() is called again, so each round gets main data
        // made after the change.
        exec(QStringLiteral("UPDATE USERS SET SEC_OPTION_TIME = %1 WHERE OPERID = 'ADMIN'").arg(right ? 1 : 0));
        auto md = workstation(QStringLiteral("ADMIN"));
        kv::inquiry::DialogServices s = services;
        s.mainData = md.get();
        kv::inquiry::Tfrm_BillingPrompt dialog(s);
        auto log = entry();
        dialog.SetTimeLog(log);
        dialog.show();
        EXPECT_EQ(dialog.ORVedtAction()->text(), QStringLiteral("Before"));
        EXPECT_EQ(dialog.btnNoTimeEntry()->isVisible(), right);
        if (right) {
            // The button closes the dialog with its own result code, by which the caller can tell
            // this choice apart. The entry's action stays as it was.
            QTest::mouseClick(dialog.btnNoTimeEntry(), Qt::LeftButton);
            EXPECT_EQ(dialog.result(), kv::inquiry::Tfrm_BillingPrompt::NoTimeEntry);
            EXPECT_EQ(log->LOGACTION().AsString(), QStringLiteral("Before"));
        }
    }
}

// Runs the three time entry tests for the fixture's database parameters.
KV_DB_INSTANTIATE(TimeEntryWindows);

} // namespace
} // namespace kvtest
