// The intake-form walk: the supervisor MGRACE finds intake forms on, adds two
// questions to the bank (Options > Intake Forms Administration > Questions),
// makes a form in the manager (Forms > New Form) and lays the two questions
// out in the designer (double-clicks in the bank, one of them a key
// question, Save); then opens one of the inquiries, fills the form in from
// the inquiry's intake tab in the real HTML engine, saves, reopens it from
// the tab and sees the answers. On SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <queueswidgets/currentqueueform.h>
#include <windowwidgets/inquiryrecordform.h>

#include <intakewidgets/intakedesignerform.h>
#include <intakewidgets/intakeformeditor.h>
#include <intakewidgets/intakemanagerform.h>
#include <intakewidgets/intakequestionform.h>
#include <intakewidgets/intaketabpage.h>
#include <intakewidgets/intakeweb.h>

#include <prompter/scriptedprompter.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Runs a nested event loop for the given time, so timers, queued signals and repaints are
// delivered while the test waits. A plain sleep would block the very widgets that are being waited
// for.
void idle(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls a condition in slices of 20 ms until it holds or the time is up. The condition is tested
// once more after the loop, so one that comes true during the last slice still counts. It is
// called many times, so it should be cheap and free of side effects.
bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        idle(20);
    return done();
}

// Turns the callback style of runScript() into a plain call: the event loop keeps turning until
// the callback has stored its value, for at most 10 seconds. If no answer comes, the result is an
// invalid QVariant, which toString() turns into an empty string, so the comparisons at the end of
// the walk fail.
QVariant pageScript(kv::intake::IntakePageView &page, const QString &js)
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

class IntakeWalk : public ::testing::TestWithParam<Engine> {};

TEST_P(IntakeWalk, DesignAFormFillItInFromTheIntakeTabAndReopenIt)
{
    // Qt WebEngine accepts custom URL schemes only before the application object exists, so this
    // call has to stay ahead of widgetApplication().
    kv::intake::registerIntakeScheme();
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    // A connection of the test's own beside the client's. It prepares data before the client
    // starts, and later reads back what really reached the tables, whatever the client's widgets
    // show.
    auto second = server->connect();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    // The administrator has switched intake forms on (KvConfig's optional features page).
    ASSERT_TRUE((*second)->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'INTAKEFORMS'"),
                                   {{QStringLiteral(":d"), QStringLiteral("UseIntake=1\r\n")}}).ok());

    // The client starts only after the option row has been changed, and the menu checks below
    // expect the administration entry to be enabled from the start.
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    QAction *admin = form->actions().action(QStringLiteral("&Intake Forms Administration"));
    ASSERT_NE(admin, nullptr);
    ASSERT_NE(admin->menu(), nullptr);
    ASSERT_TRUE(admin->isEnabled());
    QAction *questions = admin->menu()->findChild<QAction *>(QStringLiteral("actIntakeQuestions"));
    QAction *forms = admin->menu()->findChild<QAction *>(QStringLiteral("actIntakeForms"));
    ASSERT_NE(questions, nullptr);
    ASSERT_NE(forms, nullptr);

    // The bank: two questions.
    const QStringList codes{QStringLiteral("MODEL"), QStringLiteral("FAULT")};
    const QStringList texts{QStringLiteral("Printer model"), QStringLiteral("What does the display say?")};
    // The handler is set up before the action that opens the dialog, because trigger() on a modal
    // dialog does not come back until the dialog is closed. Each handler therefore has to close
    // its own dialog, and the returned flag is read only after the trigger. Dialogs opened from
    // inside a dialog follow the same pattern, one level deeper.
    auto bankShown = whenModal<kv::intake::TfrmMain>([&](kv::intake::TfrmMain &bank) {
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value, so each editor handler keeps the number of its own
            // round, while everything else is shared by reference.
            whenModal<kv::intake::TfrmIntakeQuestionEdit>([&, i](kv::intake::TfrmIntakeQuestionEdit &editor) {
                // Selecting the content first makes the typed code replace whatever the editor
                // proposes instead of being added to it.
                editor.codeEdit()->selectAll();
                QTest::keyClicks(editor.codeEdit(), codes[i]);
                QTest::keyClicks(editor.textEdit(), texts[i]);
                // Only the second question leaves the default type. On the fill-in page its answer
                // is later read from a textarea, while the first question's answer is read from an
                // input element, so the walk covers two kinds of field.
                if (i == 1)
                    editor.typeBox()->setCurrentIndex(3);
                editor.accept();
            });
            bank.bankAction(QStringLiteral("actAddQuestion"))->trigger();
        }
        EXPECT_EQ(bank.bankTree()->model()->rowCount(), 2);
        bank.reject();
    });
    questions->trigger();
    ASSERT_TRUE(*bankShown);
    // The bank was closed with reject(), so this count shows that adding a question stores it at
    // once. It runs over the whole table and so also relies on the bank having been empty before.
    ASSERT_EQ((*second)->scalar(QStringLiteral("SELECT COUNT(*) FROM INTAKEQUESTIONS"))->toInt(), 2)
        << client.prompter.texts().join(u'|').toStdString();

    // The manager: a new form, then its layout in the designer.
    auto managerShown = whenModal<kv::intake::TfrmIntakeFormManager>([&](kv::intake::TfrmIntakeFormManager &manager) {
        whenModal<kv::intake::TfrmIntakeFormEdit>([&](kv::intake::TfrmIntakeFormEdit &props) {
            props.nameEdit()->selectAll();
            QTest::keyClicks(props.nameEdit(), QStringLiteral("Printer intake"));
            props.accept();
        });
        manager.command(QStringLiteral("actNewForm"))->trigger();
        // The design command below is triggered without choosing a row, so the new form has to be
        // the current one by now. A failed ASSERT inside a handler leaves only that handler, not
        // the whole test.
        ASSERT_GE(manager.currentRow(), 0);
        whenModal<kv::intake::TfrmMain>([&](kv::intake::TfrmMain &designer) {
            auto &frame = designer.designer();
            EXPECT_EQ(frame.model().rowCount(), 2); // the new form's header and line
            // Double-clicks in the bank put the questions after the focused row.
            frame.focus(frame.model().nodes().back());
            for (const QString &code : codes) {
                const QAbstractItemModel *bankRows = designer.bankTree()->model();
                // The search starts at the first top-level row, descends into child rows and
                // returns every hit (-1 sets no limit). Asking for exactly one hit makes sure that
                // the double-click below lands on the intended question.
                const auto found = bankRows->match(bankRows->index(0, 0), Qt::DisplayRole, code, -1, Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_EQ(found.size(), 1);
                // The row is scrolled into view before its rectangle is taken, since an item
                // outside the visible area offers no place to click. visualRect() answers in
                // viewport coordinates, which is why the mouse events go to the viewport and not
                // to the tree itself.
                designer.bankTree()->scrollTo(found.front());
                designer.bankTree()->setCurrentIndex(found.front());
                const QRect r = designer.bankTree()->visualRect(found.front());
                QTest::mouseClick(designer.bankTree()->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(designer.bankTree()->viewport(), Qt::LeftButton, {}, r.center());
            }
            // Two rows of the new form plus the two questions make four. The order of the codes
            // matters too: MODEL goes in first and FAULT after it, and the fill-in step below
            // looks them up by that order.
            ASSERT_EQ(frame.model().rowCount(), 4) << client.prompter.texts().join(u'|').toStdString();
            frame.action(QStringLiteral("actKeyQuestion"))->trigger(); // the focused one: the second question
            // The save action doubles as the sign of unsaved changes: enabled after the edits,
            // disabled once they are stored. By then reject() closes the designer with nothing
            // left to lose.
            EXPECT_TRUE(designer.saveAction()->isEnabled());
            designer.saveAction()->trigger();
            EXPECT_FALSE(designer.saveAction()->isEnabled());
            designer.reject();
        });
        manager.command(QStringLiteral("actDesignForm"))->trigger();
        manager.reject();
    });
    forms->trigger();
    ASSERT_TRUE(*managerShown);
    // Without a matching row the conversion to int gives 0, which the next check reports as a form
    // that was never stored.
    const int formId = (*second)->scalar(QStringLiteral("SELECT INTAKEFORM_ID FROM INTAKEFORMS WHERE FORMNAME = 'Printer intake'"))->toInt();
    ASSERT_GT(formId, 0) << client.prompter.texts().join(u'|').toStdString();
    // Rows of the layout that carry no question are left out of the count, so the result is 2
    // although the designer showed four rows.
    ASSERT_EQ((*second)->scalar(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND INTAKEQUESTION_ID > 0")
                                    .arg(formId))
                  ->toInt(),
              2);

    // An inquiry: its intake tab, New, the chooser, the fill-in page.
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    const int id = (*second)->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'MGRACE' AND FINISHED = 0"))->toInt();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    idle();
    // The answers contain angle brackets, double quotes and an ampersand, characters that HTML
    // treats specially. They come back unchanged only if the page and the saving code escape and
    // unescape them consistently.
    const QString model = QStringLiteral("LaserJet <4> \"Pro\"");
    const QString fault = QStringLiteral("Paper jam & smoke");
    bool tabFound = false, reopened = false;
    QString shownModel, shownFault;
    auto editing = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i).startsWith(QLatin1String("Intake Forms")))
                tabs->setCurrentIndex(i);
        // The tab page is looked up only after the tab has been selected and pending events have
        // run, so a page that is built on first showing is found as well.
        QApplication::processEvents();
        auto *tab = w.findChild<kv::intake::TInqTab_Intake *>();
        tabFound = tab != nullptr;
        if (!tab) {
            // Even on failure the inquiry window has to be closed, otherwise the action that
            // opened it would not return. The missing tab is then reported by the check on
            // tabFound after the handler.
            QTest::keyClick(&w, Qt::Key_Escape);
            return;
        }
        // Fills in the page through its field names, which end in the id of the form's question
        // row. If the rows with QUESTIONORDER 2 and 3 have the ids 7 and 8, the script sets
        // intakequestion7 to the model and intakequestion8 to the fault. The two answers are
        // written out again as script literals and must stay equal to the strings declared above,
        // which the final checks compare with.
        auto fill = [&](kv::intake::TfrmIntakeFormEditor &editor) {
            ASSERT_TRUE(waitFor([&] { return editor.page().loaded(); }));
            const int r1 = editor.model().intakeFormId() > 0
                               ? (*second)->scalar(QStringLiteral("SELECT INTAKEFORMQUESTIONS_ID FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = "
                                                                  "%1 AND QUESTIONORDER = 2").arg(formId))->toInt()
                               : 0;
            const int r2 = r1 > 0 ? (*second)->scalar(QStringLiteral("SELECT INTAKEFORMQUESTIONS_ID FROM INTAKEFORMQUESTIONS WHERE "
                                                                     "INTAKEFORM_ID = %1 AND QUESTIONORDER = 3").arg(formId))->toInt()
                                  : 0;
            pageScript(editor.page(), QStringLiteral("document.getElementsByName('intakequestion%1')[0].value = %2;"
                                                     "document.getElementsByName('intakequestion%3')[0].value = %4; true")
                                          .arg(r1)
                                          .arg(QStringLiteral("'LaserJet <4> \"Pro\"'"))
                                          .arg(r2)
                                          .arg(QStringLiteral("'Paper jam & smoke'")));
            QTest::mouseClick(editor.okButton(), Qt::LeftButton);
            // The handler stays until the editor has hidden itself, so saving and closing may take
            // a few turns of the event loop after the click.
            waitFor([&] { return !editor.isVisible(); });
        };
        whenModal<kv::intake::TfrmNewIntakeForm>([&](kv::intake::TfrmNewIntakeForm &chooser) {
            for (int r = 0; r < chooser.grid()->model()->rowCount(); ++r)
                if (chooser.grid()->model()->index(r, 0).data().toString() == QLatin1String("Printer intake"))
                    chooser.grid()->selectRow(r);
            // Accepting the chooser leads on to the editor, so the editor's handler has to be in
            // place before accept() is called.
            whenModal<kv::intake::TfrmIntakeFormEditor>(fill);
            chooser.accept();
        });
        QTest::mouseClick(tab->newButton(), Qt::LeftButton);
        EXPECT_EQ(tab->view()->model()->rowCount(), 1) << client.prompter.texts().join(u'|').toStdString();
        // Reopened from the tab: the answers are there, shown as typed.
        tab->view()->selectRow(0);
        whenModal<kv::intake::TfrmIntakeFormEditor>([&](kv::intake::TfrmIntakeFormEditor &editor) {
            reopened = waitFor([&] { return editor.page().loaded(); });
            // The fields are found here by their position among the elements of a tag, so another
            // input placed ahead of the model field would shift the index 4.
            shownModel = pageScript(editor.page(), QStringLiteral("document.getElementsByTagName('input')[4].value")).toString();
            shownFault = pageScript(editor.page(), QStringLiteral("document.getElementsByTagName('textarea')[0].value")).toString();
            // The answer is queued before the click, so that it is ready should cancelling raise a
            // question.
            client.prompter.answer(kv::prompt::Answer::No);
            QTest::mouseClick(editor.cancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(tab->propertiesButton(), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*editing);
    ASSERT_TRUE(tabFound) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(reopened);
    EXPECT_EQ(shownModel, model);
    EXPECT_EQ(shownFault, fault);
    // The answer is looked up in its raw form, without HTML escapes, and is passed as a bound
    // value because it contains quotes. Exactly one row also shows that reopening and cancelling
    // the form stored no second copy.
    EXPECT_EQ((*second)
                  ->scalar(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS A JOIN INQUIRYINTAKEFORMS F ON "
                                          "F.INQUIRYINTAKEFORMS_ID = A.INQUIRYINTAKEFORMS_ID WHERE F.INQUIRY_ID = %1 AND A.ANSWERVALUE = :v")
                               .arg(id),
                           {{QStringLiteral(":v"), model}})
                  ->toInt(),
              1)
        << client.prompter.texts().join(u'|').toStdString();
    // (The tab marks the inquiry's SYSFLAG; the owner's own save clears it again.)
}

// Runs the same walk once for each engine, with the engine as the test parameter.
INSTANTIATE_TEST_SUITE_P(Engines, IntakeWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
