// The My Kelvaro windows on real widgets over both engines: a sticky note
// stored when it loses the focus and read back as rich text, minimised and
// restored, given to another user through the picker's choice; the picker's
// department tree; the chart view's hover label; the reminder dialog's OK and
// Delete rules, and the list dialog's buttons.

#include <boardfixture.h>

#include <client/mykelvaro/dashboard.h>
#include <client/mykelvaro/mykelvaroroles.h>
#include <client/mykelvarowidgets/piechartview.h>
#include <client/mykelvarowidgets/reminderwidgets.h>
#include <client/mykelvarowidgets/stickynotewindow.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

using namespace kv::mykelvaro;

namespace kvtest {
namespace {

// Drives the real widgets and then looks at the database or at another widget to see the effect.
// The fixture sets up three users in two departments, and a scripted prompter takes the place of
// message boxes, so no dialog waits for a person. No event loop runs: actions are called directly,
// and delayed deletion has to be pushed through by hand. Storage classes get a clock fixed at this
// constant.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 0));

// Qt allows one application object per process and keeps a reference to argc and argv, so all of
// these are static and outlive the call. The object is created on first use, shared by later tests
// and never deleted, which avoids tearing Qt down while static objects are being destroyed.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "tst_client_mykelvarowidgets";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

class MyKelvaroWidgets : public BoardTest {
protected:
    void SetUp() override
    {
        // Widgets cannot be constructed before the application exists, so this comes ahead of
        // everything else.
        application();
        BoardTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone.
        // Without this check the inserts below would go on with a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        const auto help = *db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"),
                                      {{QStringLiteral("DEPTID"), QStringLiteral("HELP")}, {QStringLiteral("DEPTNAME"), QStringLiteral("Help desk")}});
        const auto field = *db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"),
                                       {{QStringLiteral("DEPTID"), QStringLiteral("FIELD")}, {QStringLiteral("DEPTNAME"), QStringLiteral("Field")}});
        // Anna and Carl share the help desk and Bert is alone in the field department; the picker
        // test relies on these 2 and 1 users.
        anna = addUser(QStringLiteral("ANNA"), false, help);
        bert = addUser(QStringLiteral("BERT"), false, field);
        carl = addUser(QStringLiteral("CARL"), false, help);
    }
    int anna = 0, bert = 0, carl = 0;
    kv::prompt::ScriptedPrompter prompter;
};

TEST_P(MyKelvaroWidgets, AStickyNoteIsStoredAsRichTextAndComesBackAtFullSize)
{
    StickyNotes notes(db, StickyUser{anna, QStringLiteral("ANNA"), QStringLiteral("anna")}, [] { return kNow; });
    StickyNote n = notes.newNote(QStringLiteral("P"), anna);
    n.bounds = QRect(120, 140, 200, 220);
    TfrmStickyNote note(notes, n, prompter, nullptr);
    note.show();
    note.redNote->setHtml(QStringLiteral("<p>Ask about the <b>serial</b></p>"));
    note.setAlpha(175);
    note.minimizeNote();
    // The window shrinks before it is saved, so the size on screen and the size to be stored
    // differ at this point.
    EXPECT_EQ(note.size(), QSize(110, 45));
    ASSERT_TRUE(note.SaveSticky());
    EXPECT_EQ(count(QStringLiteral("select count(*) from stickynotes")), 1);

    auto loaded = notes.load(QStringLiteral("P"), anna);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].bounds, QRect(120, 140, 200, 220)) << "stored with its full bounds while minimised";
    // The text was set as HTML but is stored as RTF; the second window has to convert it back to
    // show it.
    EXPECT_TRUE(loaded[0].message.startsWith(QStringLiteral("{\\rtf"))) << loaded[0].message.toStdString();
    TfrmStickyNote again(notes, loaded[0], prompter, nullptr);
    EXPECT_TRUE(again.redNote->toPlainText().contains(QStringLiteral("Ask about the serial")));
    EXPECT_EQ(again.alpha(), 175);
    EXPECT_EQ(again.geometry(), QRect(120, 140, 200, 220));

    note.restoreNote();
    EXPECT_EQ(note.geometry(), QRect(120, 140, 200, 220));
    note.toggleToDo();
    // isHidden reports the state set on the check box itself, whether or not its window is
    // showing.
    EXPECT_FALSE(note.chkToDo->isHidden());
    // Ticking the box runs the same completion step as a click: the caption takes the user's name,
    // and the next save stores it.
    note.chkToDo->setChecked(true);
    EXPECT_TRUE(note.chkToDo->text().startsWith(QStringLiteral("ANNA: ")));
    ASSERT_TRUE(note.SaveSticky());
    EXPECT_EQ(scalar(QStringLiteral("select CompletedBy from stickynotes")).toString(), QStringLiteral("ANNA"));
}

TEST_P(MyKelvaroWidgets, TheUserPickerListsDepartmentsAndTheNoteGoesToTheChosenUser)
{
    TfrmSelectUsers picker(*db);
    // The expected number comes from a query and not from the three users added here, so users
    // already in the database do no harm. The join leaves out users without a matching department.
    const int users = count(QStringLiteral("select count(*) from USERS, DEPTS where USERS.DEPTS_ID = DEPTS.DEPTS_ID"));
    ASSERT_EQ(picker.LoadUsers(), users);
    const QAbstractItemModel *tree = picker.tvUsers->model();
    // The tester checks the model's consistency in the background. In warning mode it logs a fault
    // and does not fail the test.
    QAbstractItemModelTester tester(picker.tvUsers->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QModelIndex fieldDept, helpDept;
    // Departments are found by their text, because their order among any others is not fixed here.
    for (int i = 0; i < tree->rowCount(); ++i) {
        const QModelIndex t = tree->index(i, 0);
        EXPECT_TRUE(t.data(PickDepartmentRole).toBool());
        if (t.data().toString() == QLatin1String("Field"))
            fieldDept = t;
        if (t.data().toString() == QLatin1String("Help desk"))
            helpDept = t;
    }
    ASSERT_TRUE(fieldDept.isValid());
    ASSERT_TRUE(helpDept.isValid());
    EXPECT_EQ(tree->rowCount(helpDept), 2) << "one node per department";
    EXPECT_FALSE(picker.choose()) << "nothing selected";
    const QModelIndex firstOfField = tree->index(0, 0, fieldDept);
    EXPECT_FALSE(firstOfField.data(PickDepartmentRole).toBool());
    EXPECT_EQ(firstOfField.data(PickUserIdRole).toInt(), bert);
    // The department row carries a user id too, so code that needs a person must look at
    // PickDepartmentRole as well.
    EXPECT_EQ(fieldDept.data(PickUserIdRole).toInt(), bert) << "a department stands for its first user";
    EXPECT_EQ(firstOfField.data(PickUserNameRole).toString(), firstOfField.data().toString());
    picker.tvUsers->setCurrentIndex(firstOfField);
    ASSERT_TRUE(picker.choose());
    EXPECT_EQ(picker.SelectedUserId, bert);

    StickyNotes notes(db, StickyUser{anna, QStringLiteral("ANNA"), QStringLiteral("anna")}, [] { return kNow; });
    // Created on the heap without a parent because the note deletes itself once it is given away;
    // the QPointer turns null when that happens.
    auto *note = new TfrmStickyNote(notes, notes.newNote(QStringLiteral("P"), anna), prompter, nullptr);
    QPointer<TfrmStickyNote> watch(note);
    note->show();
    // The new note has not been saved explicitly, so assigning it must also store it for Bert to
    // find it below.
    ASSERT_TRUE(note->assignToOther(bert));
    // deleteLater posts an event that an event loop would normally handle; here it is delivered by
    // hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "a note given to someone else leaves the screen";
    StickyNotes berts(db, StickyUser{bert, QStringLiteral("BERT"), QStringLiteral("bert")}, [] { return kNow; });
    EXPECT_EQ(berts.load(QStringLiteral("P"), bert).size(), 1u);
    EXPECT_TRUE(notes.load(QStringLiteral("P"), anna).empty());
}

TEST_P(MyKelvaroWidgets, ReminderDialogAndList)
{
    RemindersData data(db, [] { return kNow; });
    TEditReminderDlg dlg(data, anna, prompter);
    dlg.prepareNew();
    // A new reminder starts with no subject, so OK is off, and there is nothing yet to delete. The
    // date field stays off until the alarm box is ticked.
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    EXPECT_TRUE(dlg.btnDelete->isHidden());
    EXPECT_FALSE(dlg.edAlarmDate->isEnabled());
    dlg.edSubject->setText(QStringLiteral("   "));
    // The subject is not trimmed before the check, so three blanks are enough to enable OK.
    EXPECT_TRUE(dlg.btnOK->isEnabled()) << "blanks are a subject";
    dlg.edSubject->setText(QStringLiteral("Renewal"));
    dlg.cbUseAlarm->setChecked(true);
    EXPECT_TRUE(dlg.edAlarmDate->isEnabled());
    dlg.edAlarmDate->setDate(QDate(2026, 3, 11));
    dlg.edAlarmTime->setTime(QTime(9, 15));
    dlg.cbColor->setCurrentIndex(3);
    ASSERT_TRUE(dlg.save());
    const auto all = data.allReminders(anna);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].alarm, QDateTime(QDate(2026, 3, 11), QTime(9, 15)));
    // The list index counts from 0 and the style from 1, so index 3 is stored as style 4.
    EXPECT_EQ(all[0].style, 4);

    TRemindersListDlg list(data, anna, prompter);
    const QAbstractItemModel *rows = list.vstReminders->model();
    QAbstractItemModelTester rowsTester(list.vstReminders->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Renewal"));
    EXPECT_EQ(rows->index(0, 0).data(ReminderIdRole).toInt(), all[0].id);
    // The expected text is built with the same locale and format, so the test passes under any
    // regional setting.
    EXPECT_EQ(rows->index(0, 1).data().toString(), QLocale().toString(QDateTime(QDate(2026, 3, 11), QTime(9, 15)), QLocale::ShortFormat));
    EXPECT_EQ(rows->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Hide Until"));
    // Editing needs a selected row; selecting one both enables the button and supplies selectedId.
    EXPECT_FALSE(list.btnEdit->isEnabled());
    list.vstReminders->selectRow(0);
    EXPECT_TRUE(list.btnEdit->isEnabled());
    EXPECT_EQ(list.selectedId(), all[0].id);

    // Someone else deleted it: editing warns and writes nothing.
    data.remove(all[0].id);
    TEditReminderDlg gone(data, anna, prompter);
    EXPECT_FALSE(gone.prepareEdit(all[0].id));
    EXPECT_TRUE(prompter.texts().join(u'|').contains(QStringLiteral("Reminder no longer exists")));
}

TEST(PieChartView, HoverNamesTheSliceUnderTheMouse)
{
    // This test has no fixture, so it must create the application itself.
    application();
    PieChartView view(nullptr, QSize(200, 130));
    // The values 3 and 1 give sweeps of 270 and 90 degrees, clockwise from the right.
    view.setRows(std::vector<ChartRow>{{QStringLiteral("Anna"), 3}, {QStringLiteral("Bert"), 1}});
    // Right of the centre, a little below the axis: the first slice.
    view.hoverAt(QPoint(150, 65));
    EXPECT_FALSE(view.hintLabel()->isHidden());
    EXPECT_EQ(view.hintLabel()->text(), QStringLiteral(" Anna (3) "));
    // The corner shows background, whose colour belongs to no slice, so the label goes away again.
    view.hoverAt(QPoint(1, 1));
    EXPECT_TRUE(view.hintLabel()->isHidden());
    TGdiPieChartLegendFrame legend;
    legend.ShowChart(view.chart());
    EXPECT_EQ(legend.rowCount(), 2);
    // Going from 16 without rows to 104 with four is 22 a row. A fifth would make 126, but the
    // height is held at 110.
    EXPECT_EQ(TGdiPieChartLegendFrame::legendHeight(0), 16);
    EXPECT_EQ(TGdiPieChartLegendFrame::legendHeight(4), 104);
    EXPECT_EQ(TGdiPieChartLegendFrame::legendHeight(5), 110);
}

KV_DB_INSTANTIATE(MyKelvaroWidgets);

} // namespace
} // namespace kvtest
