// The three filter dialogs driven as a user does: a filter added with two
// criteria through the nested dialogs reaches the set file on OK only.
#include "modaldriver.h"

#include <filters/filterdata.h>
#include <filterswidgets/editfilterdialog.h>
#include <filterswidgets/editfilteritemdialog.h>
#include <filterswidgets/listfiltersdlg.h>
#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::filters;
using kvtest::whenModal;

namespace {

// Clicks and key presses drive the filter dialogs, and the results are read back from their models
// and from a filter set in a temporary folder. A click that opens a modal dialog does not return
// until that dialog closes, so its handler is queued with whenModal beforehand. Server supplies
// the folder, the prompter and one user's data; a second TFilterData on the same folder acts as
// another user. The QApplication must exist before the first widget, so each test creates it
// first, directly or through Server.
void application()
{
    // QApplication keeps a reference to argc and needs argv for as long as it lives, so these are
    // static and not locals of the call.
    static int argc = 1;
    static char name[] = "tst_client_filterswidgets";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// The number after the column name is the field type used in criteria: 1 text, 3 numeric, 11 date.
// LOOKUP pairs a stored code with the text shown, so picking Wish Items stores 1.
const QString Fields = QStringLiteral(
    "BUGNAME=25|Issue #|BUGNAME|1\r\n"
    "ISSUETYPE=8|Issue Type|ISSUETYPE|3|LOOKUP|0=Bugs/Defects,1=Wish Items,2=Enhancements\r\n"
    "DATEOPENED=10|Opened|DATEOPENED|11\r\n");

// The member order matters: data takes the folder's path and the prompter's address, so both are
// built before it and destroyed after it.
struct Server {
    QTemporaryDir dir;
    kv::prompt::ScriptedPrompter prompter;
    TFilterData data{dir.path(), QStringLiteral("alice"), &prompter};
    Server()
    {
        application();
        data.SetFilterSet(QStringLiteral("BUGSFILT"));
    }
};

// In the criterion dialog: pick field `field`, operation `operation`, then `value`.
void fillCriterion(TEditFilterItemDialog &d, int field, int operation, const std::function<void(TEditFilterItemDialog &)> &value)
{
    // The field goes first because the value page depends on it, and the value callback checks
    // that page. operation is a position in the combo, not an operation code: position 2 for the
    // date field is >=, whose code is 5.
    d.fieldCombo()->setCurrentIndex(field);
    d.operationCombo()->setCurrentIndex(operation);
    value(d);
    QTest::mouseClick(d.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

TEST(FilterDialogs, AddFilterThroughTheNestedDialogsAndStore)
{
    Server s;
    ASSERT_TRUE(s.data.LoadFilters().ok());
    TListFiltersDlg list(&s.prompter);
    list.LoadFilters(QStringLiteral("Bugs"), Fields, s.data);
    list.SetKind(FilterKind::KnownIssues);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Known Issues List Filters"));
    // Row 0 is the entry for no filtering and filterCount leaves it out, so the first filter sits
    // at row 1.
    EXPECT_EQ(list.model().index(0).data().toString(), QStringLiteral("All Known Issues (no filtering)"));
    EXPECT_FALSE(list.editButton()->isEnabled());

    // whenModal gives up silently after about five seconds; this flag makes the test fail if the
    // handler did not run.
    bool sawEditor = false;
    whenModal<TEditFilterDialog>([&](TEditFilterDialog &editor) {
        sawEditor = true;
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Known Issues Filter"));
        EXPECT_TRUE(editor.quickFilterBox()->isHidden());
        EXPECT_FALSE(editor.okButton()->isEnabled()); // no name yet
        QTest::keyClicks(editor.nameEdit(), QStringLiteral("Recent wishes"));
        whenModal<TEditFilterItemDialog>([&](TEditFilterItemDialog &item) {
            EXPECT_EQ(item.findChild<QLabel *>() != nullptr, true);
            fillCriterion(item, 1, 0, [](TEditFilterItemDialog &d) {
                EXPECT_EQ(d.pages()->currentIndex(), 2); // the pick list
                d.pickCombo()->setCurrentIndex(1);       // Wish Items
                d.openParenBox()->setChecked(true);
            });
            // The first criterion dialog has been closed by its OK, so this waits for the one that
            // the timer below opens through Add.
            whenModal<TEditFilterItemDialog>([&](TEditFilterItemDialog &item2) {
                fillCriterion(item2, 2, 2, [](TEditFilterItemDialog &d) {
                    EXPECT_EQ(d.pages()->currentIndex(), 1); // the date page
                    d.variableDateButton()->setChecked(true);
                    d.variableDateCombo()->setCurrentIndex(2); // Last 7 Days
                    d.closeParenBox()->setChecked(true);
                });
                // The editor takes over the criterion once the dialog's modal loop has ended,
                // which is after this handler returns. Checked at once, it would still show one
                // row and an unclosed parenthesis, hence the 20 ms.
                QTimer::singleShot(20, [&] {
                    EXPECT_EQ(editor.model().rowCount(), 2);
                    EXPECT_FALSE(editor.statusPanel()->isVisible());
                    EXPECT_TRUE(editor.okButton()->isEnabled());
                    QTest::mouseClick(editor.okButton(), Qt::LeftButton);
                });
            });
            QTimer::singleShot(20, [&] {
                // One opening parenthesis so far: OK waits for the closing one.
                EXPECT_TRUE(editor.statusPanel()->isVisible());
                EXPECT_FALSE(editor.okButton()->isEnabled());
                QTest::mouseClick(editor.addButton(), Qt::LeftButton);
            });
        });
        QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    });
    QTest::mouseClick(list.addButton(), Qt::LeftButton);
    ASSERT_TRUE(sawEditor);
    ASSERT_EQ(list.model().filterCount(), 1);
    EXPECT_EQ(list.model().index(1).data().toString(), QStringLiteral("Recent wishes"));
    EXPECT_TRUE(list.editButton()->isEnabled());
    // Nothing is written before the list's OK.
    TFilterData other(s.dir.path(), QStringLiteral("bob"), nullptr);
    other.SetFilterSet(QStringLiteral("BUGSFILT"));
    ASSERT_TRUE(other.LoadFilters().ok());
    EXPECT_EQ(other.FilterCount(), 0);

    ASSERT_TRUE(list.StoreFilters().ok());
    ASSERT_TRUE(other.LoadFilters().ok());
    ASSERT_EQ(other.FilterCount(), 1);
    const TFilterItem &stored = other.Filters()[0].Filter;
    EXPECT_EQ(stored.FilterName, QStringLiteral("Recent wishes"));
    // The tag is stored unexpanded, so the seven days count back from the moment of expansion. The
    // three opening parentheses are the outer pair, the group opened on the first criterion and
    // that criterion's own.
    EXPECT_EQ(stored.FilterString,
              QStringLiteral("(((ISSUETYPE = 1) AND (DATEOPENED >=  <#DATEFUNC IsVariable=\"-1\" Index=\"2\" Value=\"\">)))"));
}

TEST(FilterDialogs, CancelledListWritesNothingThroughEditFilterSet)
{
    Server s;
    TFilterItem existing;
    existing.FilterName = QStringLiteral("keep");
    s.data.AppendFilter(existing);
    ASSERT_TRUE(s.data.SaveFilters().ok());
    whenModal<TListFiltersDlg>([](TListFiltersDlg &list) {
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Contact List Filters"));
        list.list()->setCurrentIndex(list.model().index(1));
        QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
        EXPECT_EQ(list.model().filterCount(), 0);
        // The deletion has reached the dialog's model but not s.data, so after reject the count
        // there is still 1.
        list.reject();
    });
    EXPECT_FALSE(editFilterSet(s.data, QStringLiteral("Contacts"), Fields, FilterKind::Contacts, &s.prompter, nullptr));
    EXPECT_EQ(s.data.FilterCount(), 1);
    EXPECT_FALSE(s.data.IsLocked());

    // Confirmed: the deletion is written and the lock given up.
    whenModal<TListFiltersDlg>([](TListFiltersDlg &list) {
        list.list()->setCurrentIndex(list.model().index(1));
        QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
        list.accept();
    });
    EXPECT_TRUE(editFilterSet(s.data, QStringLiteral("Contacts"), Fields, FilterKind::Contacts, &s.prompter, nullptr));
    EXPECT_EQ(s.data.FilterCount(), 0);
    EXPECT_FALSE(s.data.IsLocked());
}

TEST(FilterDialogs, LockedSetOpensNoDialog)
{
    Server s;
    TFilterData holder(s.dir.path(), QStringLiteral("carol"), nullptr);
    holder.SetFilterSet(QStringLiteral("BUGSFILT"));
    ASSERT_TRUE(holder.LockFilters());
    // No whenModal is queued: if a dialog did open here, the call would wait for it and the test
    // would hang.
    EXPECT_FALSE(editFilterSet(s.data, QStringLiteral("Bugs"), Fields, FilterKind::KnownIssues, &s.prompter, nullptr));
    ASSERT_EQ(s.prompter.texts().size(), 1);
    EXPECT_TRUE(s.prompter.texts().first().endsWith(QStringLiteral("edited by carol.")));
    holder.UnlockFilters();
}

TEST(FilterDialogs, CriterionDialogLoadsAndHidesTheValueForIsEmpty)
{
    application();
    kv::prompt::ScriptedPrompter prompter;
    TEditFilterItemDialog d(&prompter);
    d.SetFields(QStringLiteral("Bugs"), Fields);
    EXPECT_EQ(d.findChildren<QLabel *>().first()->text(), QStringLiteral("Bugs Field"));
    TCriteriaItem c;
    c.FieldName = QStringLiteral("BUGNAME");
    c.FieldType = 1;
    c.Operation = 10;
    c.ValueString = QStringLiteral("kept");
    d.load(c);
    // isVisible is false for a child of a window not yet shown. Without show, the first check
    // below would pass for the wrong reason and the later one would fail.
    d.show();
    EXPECT_EQ(d.operationCombo()->currentText(), QStringLiteral("Is Empty"));
    EXPECT_FALSE(d.valueEdit()->isVisible());
    d.operationCombo()->setCurrentIndex(4); // Contains
    EXPECT_TRUE(d.valueEdit()->isVisible());
    TCriteriaItem out;
    // Position 4 in the combo is operation code 8. The value was hidden under Is Empty, not
    // cleared, so it comes back out here.
    d.writeTo(out);
    EXPECT_EQ(out.Operation, 8);
    EXPECT_EQ(out.ValueString, QStringLiteral("kept"));

    // A fixed date: the date page with only the date editor enabled.
    TCriteriaItem date;
    date.FieldName = QStringLiteral("DATEOPENED");
    date.FieldType = 11;
    date.Operation = 5;
    date.UseValueIndex = false;
    // The text follows the system's short date format, so the order of day and month fits the
    // machine the test runs on.
    date.ValueString = QDate(2026, 3, 1).toString(QLocale::system().dateFormat(QLocale::ShortFormat));
    d.load(date);
    EXPECT_EQ(d.pages()->currentIndex(), 1);
    EXPECT_TRUE(d.specificDateButton()->isChecked());
    EXPECT_FALSE(d.variableDateCombo()->isEnabled());
    EXPECT_TRUE(d.dateEdit()->isEnabled());
}

TEST(FilterDialogs, CopyOpensWithTheKnownIssuesCaption)
{
    Server s;
    TFilterItem f;
    f.FilterName = QStringLiteral("Open");
    // The set is not saved: the list dialog takes its filters from s.data as it stands in memory.
    s.data.AppendFilter(f);
    TListFiltersDlg list(&s.prompter);
    list.LoadFilters(QStringLiteral("Bugs"), Fields, s.data);
    list.SetKind(FilterKind::KnownIssues);
    list.list()->setCurrentIndex(list.model().index(1));
    whenModal<TEditFilterDialog>([](TEditFilterDialog &editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Known Issues Filter"));
        EXPECT_EQ(editor.nameEdit()->text(), QStringLiteral("Copy of Open"));
        EXPECT_TRUE(editor.quickFilterBox()->isHidden());
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(list.copyButton(), Qt::LeftButton);
    ASSERT_EQ(list.model().filterCount(), 2);
    EXPECT_EQ(list.model().index(2).data().toString(), QStringLiteral("Copy of Open"));
    // The copy is current and in the last row, so it can go up but not down. After the move the
    // current row follows it from 2 to 1.
    EXPECT_TRUE(list.upButton()->isEnabled());
    EXPECT_FALSE(list.downButton()->isEnabled());
    QTest::mouseClick(list.upButton(), Qt::LeftButton);
    EXPECT_EQ(list.model().index(1).data().toString(), QStringLiteral("Copy of Open"));
    EXPECT_EQ(list.model().current(), 1);
}

} // namespace
