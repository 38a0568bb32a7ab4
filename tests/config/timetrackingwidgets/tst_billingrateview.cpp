// The billing rate on its tabs in the real window (offscreen): the tabs and
// the panel the rate type chooses, the sub-rate dialog with its key filter
// adding and editing code entries, and a refused Save showing its tab with
// the focus on the control it names; and the time record keeping page's
// "Edit Script". On both engines.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <settingspages/settingsnames.h>
#include <timetracking/billingrates.h>
#include <timetracking/timetracking.h>
#include <timetrackingwidgets/ratesubratedialog.h>
#include <timetrackingwidgets/timetrackingview.h>
#include <config/designerswidgets/scripteditdialog.h>
#include <config/widgets/mainform.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Answers the next modal dialog of type T once it is shown.
template <class T>
void answerModal(std::function<void(T &)> answer)
{
    // A modal dialog holds up the click that opens it until it is closed, so the test cannot
    // answer it in the next statement. The timer keeps ticking inside the dialog's own event loop
    // and answers from there. This must therefore be called before the click.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        // The cast gives null both when no modal widget is up and when it is of another type; in
        // either case the next tick tries again.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the answer runs, because the answer may process events and another tick
        // would then answer the same dialog twice.
        timer->stop();
        // The timer is still sending its timeout signal, and its connection holds this lambda with
        // the answer in it. A deferred delete keeps both alive until the call is over.
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start();
}

void answerSubRate(std::function<void(TRateSubRateDlg &)> answer)
{
    answerModal<TRateSubRateDlg>(std::move(answer));
}

// KvConfig's window with the time-tracking pages and views, signed in as
// ADMIN on the hub.
class TimeTrackingWindow : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // ASSERT and skip leave only the function they stand in, so each SetUp in this chain
        // repeats the test before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        registerTimeTrackingPages(f->registry());
        ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
        window = std::make_unique<TfrmMainForm>(f->host(), f->serverDir(), nullptr);
        // The views are registered before the first page is shown, so that the window can build
        // the controls the tests look up by name.
        registerTimeTrackingViews(*window);
        window->show();
        f->host().ShowPage(pages::hub(), false);
    }
    // The window works on the host held by f, so it is destroyed here, ahead of the fixture
    // itself.
    void TearDown() override { window.reset(); }
    // Searches only below the page view, by object name and type, and returns null when nothing
    // matches. A base type will do: QWidget finds a panel or a radio button whose exact class does
    // not matter to the test.
    template <typename T>
    T *find(const QString &name)
    {
        return window->pageView()->findChild<T *>(name);
    }
    std::unique_ptr<TfrmMainForm> window;
};

// Starts each test on the details of a new rate, reached as a user would: open the list, then
// press its add button. The page pointer is only borrowed from the host.
class BillingRateView : public TimeTrackingWindow {
protected:
    void SetUp() override
    {
        TimeTrackingWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        f->host().ShowPage(QStringLiteral("TBillingRatesList"), true);
        auto *list = qobject_cast<TBillingRatesList *>(f->host().currentPage());
        ASSERT_NE(list, nullptr);
        list->trigger(QStringLiteral("btnAddRate"));
        // The trigger has moved the host on to the details page, so the current page is asked for
        // again.
        page = qobject_cast<TBillingRateDetails *>(f->host().currentPage());
        ASSERT_NE(page, nullptr);
    }
    // Selecting everything first makes the typed text replace the old one. An empty text sends no
    // keys at all, so it only moves the focus and leaves the content selected. The ASSERT ends
    // this helper, not the test that called it.
    void type(const QString &edit, const QString &text)
    {
        auto *e = find<QLineEdit>(edit);
        ASSERT_NE(e, nullptr) << edit.toStdString();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    TBillingRateDetails *page = nullptr;
};

TEST_P(BillingRateView, TheRateIsShownOnFourTabsAndTheTypeChoosesThePanel)
{
    auto *tabs = find<QTabWidget>(QStringLiteral("pcRate"));
    ASSERT_NE(tabs, nullptr);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("General"), QStringLiteral("Rate"), QStringLiteral("Restrictions"),
                                     QStringLiteral("User Defaults")}));
    auto *panels = find<QStackedWidget>(QStringLiteral("pcRateType"));
    ASSERT_NE(panels, nullptr);
    // A new rate starts as a fixed rate.
    EXPECT_EQ(panels->currentWidget()->objectName(), QStringLiteral("tsFixedRate"));
    auto *type = find<QComboBox>(QStringLiteral("edRateType"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->count(), 4);
    // QComboBox sends activated for a choice made by the user, not for setCurrentIndex, so the
    // signal is raised by hand. Index 3 is the last of the four types and brings up the mapped
    // panel.
    Q_EMIT type->activated(3);
    EXPECT_EQ(panels->currentWidget()->objectName(), QStringLiteral("tsMappedRate"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("lblDefaultUnit"))->text(), QStringLiteral("/ Unit"));
    // Neither radio button: the code list and the default are both disabled.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("pnlCodes"))->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("edDefaultRate"))->isEnabled());
    QWidget *isCode = find<QWidget>(QStringLiteral("rbVariable#1"));
    // A radio button reacts only over its indicator and text, which the centre of a stretched
    // widget can miss, so the click is placed near the left edge.
    QTest::mouseClick(isCode, Qt::LeftButton, {}, QPoint(8, isCode->height() / 2)); // on its round button
    EXPECT_TRUE(find<QWidget>(QStringLiteral("pnlCodes"))->isEnabled());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("btnAddCode"))->isEnabled());
    // Adding needs only the code list to be enabled, but editing also needs a selected entry, and
    // the list is still empty.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("btnEditCode"))->isEnabled());
}

TEST_P(BillingRateView, TheSubRateDialogAddsAndEditsEntriesAndItsRateTakesOnlyDigitsAndAFullStop)
{
    // The type and the variant are set on the page instead of by clicks; the view has to follow
    // for the Add button to react below.
    page->setValue(QStringLiteral("edRateType"), 2);
    page->setValue(QStringLiteral("rbVariable"), 1);
    auto *tabs = find<QTabWidget>(QStringLiteral("pcRate"));
    // Brings the Rate tab to the front, so the buttons clicked below are on show.
    tabs->setCurrentIndex(1);
    QString typed;
    // Set up before the click on Add, which does not return until this answer has closed the
    // dialog.
    answerSubRate([&typed](TRateSubRateDlg &d) {
        QTest::keyClicks(d.edCode(), QStringLiteral("GOLD"));
        // The x, the comma and the a are dropped as they are typed: 9, 5, full stop, 5, 0 remain,
        // giving 95.50.
        QTest::keyClicks(d.edRate(), QStringLiteral("9x5,.5a0"));
        // Read before OK, which shows that the filter works on the keys themselves and not on the
        // accepted entry.
        typed = d.edRate()->text();
        d.cbDefault()->setChecked(true);
        QTest::mouseClick(d.btnOk(), Qt::LeftButton);
    });
    QTest::mouseClick(find<QPushButton>(QStringLiteral("btnAddCode")), Qt::LeftButton);
    EXPECT_EQ(typed, QStringLiteral("95.50"));
    EXPECT_EQ(page->codes(), (QList<RateCode>{{QStringLiteral("GOLD"), QStringLiteral("95.50"), true}}));
    auto *codes = find<QTreeView>(QStringLiteral("lvVariableCodeRates"));
    ASSERT_NE(codes, nullptr);
    ASSERT_EQ(codes->model()->rowCount(), 1);
    EXPECT_FALSE(codes->model()->index(0, 0).data(Qt::DecorationRole).isNull()); // the default's picture
    // Selecting the entry enables Edit; the dialog opens on it.
    codes->setCurrentIndex(codes->model()->index(0, 0));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("btnEditCode"))->isEnabled());
    RateCode shown;
    answerSubRate([&shown](TRateSubRateDlg &d) {
        // Copied before the edits below, to prove that the dialog opened with the stored code,
        // rate and default mark.
        shown = d.Entry();
        d.cbDefault()->setChecked(false);
        // Without the selection, 99 would be added to the old 95.50 instead of replacing it.
        d.edRate()->selectAll();
        QTest::keyClicks(d.edRate(), QStringLiteral("99"));
        QTest::mouseClick(d.btnOk(), Qt::LeftButton);
    });
    QTest::mouseClick(find<QPushButton>(QStringLiteral("btnEditCode")), Qt::LeftButton);
    EXPECT_EQ(shown, (RateCode{QStringLiteral("GOLD"), QStringLiteral("95.50"), true}));
    // The entry is changed in place, so the list still has one row. The typed 99 comes back with
    // two decimals as 99.00, and clearing the default mark also takes the picture away.
    EXPECT_EQ(page->codes(), (QList<RateCode>{{QStringLiteral("GOLD"), QStringLiteral("99.00"), false}}));
    EXPECT_TRUE(codes->model()->index(0, 0).data(Qt::DecorationRole).isNull());
    // Cancel changes nothing.
    answerSubRate([](TRateSubRateDlg &d) {
        // A code is typed before the reject, so there is something that could wrongly be added.
        QTest::keyClicks(d.edCode(), QStringLiteral("TIN"));
        d.reject();
    });
    QTest::mouseClick(find<QPushButton>(QStringLiteral("btnAddCode")), Qt::LeftButton);
    EXPECT_EQ(page->codes().size(), 1);
}

TEST_P(BillingRateView, ARefusedSaveShowsItsTabWithTheFocusOnTheControl)
{
    auto *tabs = find<QTabWidget>(QStringLiteral("pcRate"));
    ASSERT_NE(tabs, nullptr);
    // The rate gets a name so that the refusal is about its value.
    type(QStringLiteral("edRateName"), QStringLiteral("Hour"));
    // Moves away to User Defaults, so that ending up on the Rate tab can only be the work of the
    // refused Save.
    tabs->setCurrentIndex(3);
    type(QStringLiteral("edRate"), QString());
    QTest::mouseClick(window->nextButton(), Qt::LeftButton);
    EXPECT_EQ(f->host().currentClassName(), pages::billingRateDetails());
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Rate"));
    // Asks the window for its focus widget, which works even when the window is not the active
    // one, as can happen offscreen.
    EXPECT_EQ(window->focusWidget(), find<QLineEdit>(QStringLiteral("edRate")));
    // Takes the latest prompt. With no prompts the index is -1, for which value returns an empty
    // string, so the test fails with a comparison instead of reading out of range.
    EXPECT_EQ(f->prompter().texts().value(f->prompter().texts().size() - 1),
              QStringLiteral("Unable to save rate.  The rate value entered is not valid."));
}

// The time record keeping page in the real window: "Edit Script" opens the
// script editor on the billnewinquiry function; OK puts the edited text in
// the page's memo and Save keeps it, Cancel changes nothing.
class TimeTrackingView : public TimeTrackingWindow {
protected:
    void SetUp() override
    {
        TimeTrackingWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Opened over the hub, which is where the Save at the end of the test must lead.
        f->host().ShowPage(pages::timeTracking(), true);
        page = qobject_cast<TTimeTracking *>(f->host().currentPage());
        ASSERT_NE(page, nullptr);
    }
    TTimeTracking *page = nullptr;
};

TEST_P(TimeTrackingView, EditScriptOpensTheEditorOnTheBillNewInquiryFunction)
{
    auto *useFunction = find<QCheckBox>(QStringLiteral("cbUseFunction"));
    auto *edit = find<QPushButton>(QStringLiteral("btnEditScript"));
    auto *memo = find<QPlainTextEdit>(QStringLiteral("memScript"));
    ASSERT_NE(useFunction, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(memo, nullptr);
    EXPECT_FALSE(edit->isEnabled()) << "the function is not used yet";
    // Clicked at the left edge, on the box itself, since the widget may be wider than the part
    // that reacts.
    QTest::mouseClick(useFunction, Qt::LeftButton, Qt::NoModifier, QPoint(4, useFunction->height() / 2));
    // The click has to reach the page first; the page's state is what then enables the button.
    ASSERT_TRUE(page->useFunction());
    ASSERT_TRUE(edit->isEnabled());
    // Whatever script the page loaded, the editor must be handed the same text.
    const QString before = page->scriptCode();

    const QString code = QStringLiteral("function billnewinquiry: Boolean;\nbegin\n  Result := InqFieldAsString('CATEGORY') <> 'Warranty';\nend;");
    QString function, handed;
    // Shows that the dialog really opened. Without it, a click that did nothing would only show up
    // as empty strings in the comparisons below.
    bool answered = false;
    // The locals are captured by reference, which works because the answer runs inside the click
    // below, while they still exist.
    answerModal<TScriptEditDialog>([&](TScriptEditDialog &editor) {
        function = editor.ScriptFunctionName();
        handed = editor.editor()->toPlainText();
        editor.editor()->setPlainText(code);
        answered = true;
        editor.accept();
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(function, QStringLiteral("billnewinquiry"));
    EXPECT_EQ(handed, before);
    // The accepted text must arrive both in the page's value and in the memo that displays it.
    EXPECT_EQ(page->scriptCode(), code);
    EXPECT_EQ(memo->toPlainText(), code);

    // Cancel leaves the function as it is.
    answered = false;
    answerModal<TScriptEditDialog>([&](TScriptEditDialog &editor) {
        // The second opening starts from the accepted text, although nothing has been saved yet.
        EXPECT_EQ(editor.editor()->toPlainText(), code);
        editor.editor()->setPlainText(QStringLiteral("function billnewinquiry: Boolean; begin Result := False; end;"));
        answered = true;
        editor.reject();
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(page->scriptCode(), code);
    EXPECT_EQ(memo->toPlainText(), code);

    f->host().btnNextClick(); // Save
    EXPECT_EQ(f->host().currentClassName(), pages::hub()) << f->prompter().texts().join(u'|').toStdString();
    const QString stored =
        f->scalar(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), QStringLiteral("KVScripts")}}).toString();
    // Only two fragments are looked for, so it does not matter how the group lays out the script's
    // lines. "Warranty" comes from the accepted text and not from the cancelled one.
    EXPECT_TRUE(stored.contains(QLatin1String("billnewinquiry"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QLatin1String("Warranty"))) << stored.toStdString();
}

// Each suite needs its own instantiation; the shared window fixture has no tests of its own and so
// gets none.
INSTANTIATE_TEST_SUITE_P(Engines, TimeTrackingView, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

INSTANTIATE_TEST_SUITE_P(Engines, BillingRateView, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
