// The inquiry window's tab pages walked through the real client: TBAKER
// opens a demo inquiry from his queue, visits every tab of the strip (the
// field view, customer status, a custom page, history, tasks and the
// others), adds a task through the refer dialog and the task dialog with a
// note appended to the inquiry's notes, adds a resolution note, saves with
// OK and opens the inquiry again, where the task and both notes are shown.
// On SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/referfrm.h>
#include <hottipswidgets/frmhottipsfind.h>
#include <mainform/mainform.h>
#include <queueswidgets/currentqueueform.h>
#include <queueswidgets/tasksform.h>
#include <tabswidgets/taskdetailsfrm.h>
#include <timelogwidgets/timelogbrowserform.h>
#include <windowwidgets/inquiryrecordform.h>

#include <db/connection.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEventLoop>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <QTreeView>

#include <gtest/gtest.h>

using kv::inquiry::TfrmInqRec;

namespace kvtest {
namespace {

// The fixture adds two helpers to the demo server's walk. The tests write set-up through second, a
// database connection beside the client's own, then start the client and drive its windows. What
// happens inside a modal window is noted in local variables by a handler and checked once the
// window has closed, against the screen as well as the tables.
class InquiryTabsWalk : public DemoServerWalk {
protected:
    // Replaces the whole text of a settings group, so keys that are not in the new text are gone
    // afterwards. The update is tried first and its number of changed rows decides: 1 means the
    // group was there, 0 means it has to be inserted. Call it before the client starts, so that
    // the client finds the new text however early it reads it.
    void setGroup(const QString &group, const QString &text)
    {
        auto updated = second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = :k"),
                                       {{QStringLiteral(":d"), text}, {QStringLiteral(":k"), group}});
        ASSERT_TRUE(updated.ok());
        // An update that matches no row still succeeds, so ok() alone would not show that the
        // group is missing.
        if (*updated == 0)
            ASSERT_TRUE(second->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                                       {{QStringLiteral("DataKey"), group}, {QStringLiteral("Data"), text}})
                                .ok());
    }
    // Lets pending events and timers run for 50 ms. The main window sets its actions for the
    // focused row when the application goes idle, so a test that selects a row and triggers an
    // action at once could meet an action that is still disabled.
    static void idle()
    {
        QEventLoop loop;
        // The timer is set before exec(), because exec() returns only when something quits the
        // loop.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// The set-up goes into the tables before the login, the first window makes the changes, the tables
// are compared, and a second window on the same inquiry has to show what was stored. The second
// half therefore depends on the OK click of the first.
TEST_P(InquiryTabsWalk, EveryTabVisitedATaskAndANoteAddedSavedAndShownAgain)
{
    // The administrator's set-up: a field view, customer status and a custom page.
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM FIELDMAP")).ok()); // the demo's own field view makes way
    // VIEWID 1 is what the tab 'system:view:1' below refers to. The row gives that view one
    // editable field, Serial, which the window shows as the line edit Edit1 and which is typed
    // into later.
    ASSERT_TRUE(second->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                               {{QStringLiteral("VIEWID"), 1}, {QStringLiteral("MAP_POSITION"), 1}, {QStringLiteral("CAPTION"), QStringLiteral("Serial")},
                                {QStringLiteral("TableName"), QStringLiteral("Inquiry")}, {QStringLiteral("FieldName"), QStringLiteral("USERFLD_TEXT01")},
                                {QStringLiteral("FIELDVALIDATOR"), QStringLiteral("STRING")}, {QStringLiteral("CANMODIFY"), 1}})
                        .ok());
    setGroup(QStringLiteral("Options"), QStringLiteral("QueueRefreshRate=360\r\nDefCurrentView=Default\r\nUserInqFields=True\r\n"));
    // The status tab in the configuration below has no caption of its own. The name Customer
    // Status, expected on the strip later, comes from this group.
    setGroup(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserTab=Customer Status\r\nInquiryUserString1=Vendor ticket\r\n"));
    // The configuration names five tabs, but the test walks whatever the strip really holds. Site
    // and Visit are captions given here and are looked for by name afterwards; the history and
    // tasks tabs bring their own.
    setGroup(QStringLiteral("INQUIRYTABS"),
             QStringLiteral("<qnkv-inquiry-tab-config><tabs>"
                            "<tab name='view1' type='system:view:1' caption='Site'/>"
                            "<tab name='statuspub' type='system:statuspub'/>"
                            "<tab name='custom_261217100000' type='custom' caption='Visit'>"
                            "<label caption='Engineer' top='10' left='10' height='21' width='80'/>"
                            "<edit fieldname='inquiry.USERFLD_TEXT03' canedit='-1' top='10' left='100' height='21' width='150'/></tab>"
                            "<tab name='history' type='system:history'/>"
                            "<tab name='tasks' type='system:tasks'/>"
                            "</tabs></qnkv-inquiry-tab-config>"));

    // MIN makes the choice the same on both engines, whatever order they return rows in. Without a
    // matching row it yields NULL, which toInt() turns into 0, so the check for an id above 0 also
    // catches an empty result.
    const int id = value(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0")).toInt();
    ASSERT_GT(id, 0);
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    // The demo inquiry may have tasks already, so the later check is for one more than this count
    // and not for a fixed number.
    const int tasksBefore = value(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE INQUIRY_ID = :i"), inq).toInt();

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    // On failure the texts the prompter was given are printed, joined by '|'. They tell which
    // message or question the client came up with, which the bare assertion could not.
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // The Open action works on the focused row, so the row is selected first and the idle run
    // after it lets the action catch up.
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    idle();

    QStringList captions, embedded;
    bool taskAdded = false, taskDialogShown = false;
    // The handler has to be in place before the action is triggered: the window is modal, so
    // trigger() comes back only after it has closed. The handler writes to the locals above by
    // reference, and the returned flag tells whether it ran.
    auto shown = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        auto *strip = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        ASSERT_NE(strip, nullptr);
        for (int i = 0; i < strip->count(); ++i) {
            // The page is looked at after its tab has been made current, so a page that is built
            // on its first showing counts too. A tab whose holder has no layout, or an empty one,
            // is missing from embedded and fails the comparison of the two lists later.
            strip->setCurrentIndex(i);
            captions << strip->tabText(i);
            QWidget *holder = strip->widget(i);
            if (holder && holder->layout() && holder->layout()->count() > 0)
                embedded << strip->tabText(i);
        }
        // The field view and the custom page: type into them.
        if (auto *serial = w.findChild<QLineEdit *>(QStringLiteral("Edit1")))
            QTest::keyClicks(serial, QStringLiteral("SN-90210"));
        // Tasks: Add Task -> refer to Lin Chen -> describe it with a note.
        for (int i = 0; i < strip->count(); ++i)
            if (strip->tabText(i).startsWith(QLatin1String("Tasks")))
                strip->setCurrentIndex(i);
        auto *add = w.findChild<QPushButton *>(QStringLiteral("btnAddTask"));
        ASSERT_NE(add, nullptr);
        // Three dialogs follow from one click: refer, task, note. Each handler is set inside the
        // handler of the dialog before it and ahead of the call that opens the next, because that
        // call does not return until the inner dialog is done.
        whenModal<kv::inquiry::TReferFrm>([&](kv::inquiry::TReferFrm &refer) {
            // If the name is not in the list the selection stays as it was. The wrong owner then
            // shows up in the NOPERID check on the stored task.
            if (const QModelIndex target = userNamed(refer.vstUsers()->model(), QStringLiteral("Lin Chen")); target.isValid())
                refer.vstUsers()->setCurrentIndex(target);
            // The answer is queued before accept(), since the question is asked while accept()
            // runs.
            client.prompter.answer(kv::prompt::Answer::Yes); // not on line: refer anyway
            whenModal<kv::inquiry::TTaskDetailsFrm>([&](kv::inquiry::TTaskDetailsFrm &task) {
                taskDialogShown = true;
                QTest::keyClicks(task.findChild<QLineEdit *>(QStringLiteral("edSubject")), QStringLiteral("Swap the toner unit"));
                whenModal<kv::inquiry::TAddNoteFrm>([](kv::inquiry::TAddNoteFrm &note) {
                    // Typing starts at the cursor, so it is moved behind whatever text the memo
                    // opens with.
                    note.memo()->moveCursor(QTextCursor::End);
                    QTest::keyClicks(note.memo(), QStringLiteral("Toner ordered"));
                    // This box is what carries the task's note over to the inquiry. The stored
                    // notes are later expected to hold it under the mark [TASK NOTES].
                    if (auto *append = note.findChild<QCheckBox *>(QStringLiteral("ckAppendToLinked")))
                        append->setChecked(true);
                    note.accept();
                });
                QTest::mouseClick(task.findChild<QPushButton *>(QStringLiteral("btnAddNote")), Qt::LeftButton);
                QTest::mouseClick(task.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
                // If OK was refused the dialog is still open, and its modal loop would keep the
                // test waiting. Rejecting it lets the walk go on to the checks, which then report
                // what is missing.
                if (task.isVisible())
                    task.reject();
            });
            refer.accept();
            if (refer.isVisible())
                refer.reject();
        });
        // The click returns after the refer and task dialogs have closed, so the grid can be read
        // straight away.
        QTest::mouseClick(add, Qt::LeftButton);
        // Column 2 of the task grid is the one that shows the subject. The row is searched for and
        // not expected at a fixed place, as the inquiry may have had tasks before.
        auto *grid = w.findChild<QTableView *>(QStringLiteral("grdTasks"));
        ASSERT_NE(grid, nullptr);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            taskAdded = taskAdded || grid->model()->index(r, 2).data().toString() == QLatin1String("Swap the toner unit");
        // A resolution note of its own.
        whenModal<kv::inquiry::TAddNoteFrm>([](kv::inquiry::TAddNoteFrm &note) {
            // This second note goes straight to the inquiry through its own button. Its text
            // differs from the task's note, so the stored notes can be checked for both.
            note.memo()->moveCursor(QTextCursor::End);
            QTest::keyClicks(note.memo(), QStringLiteral("Customer informed"));
            note.accept();
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnAddResNote")), Qt::LeftButton);
        // OK stores the notes and the typed serial together. The check after it closes a window
        // that refused to save.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    // False here means the inquiry window did not come up at all, and the checks below would say
    // nothing useful.
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Site"))) << captions.join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Customer Status"))) << captions.join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Visit"))) << captions.join(u'|').toStdString();
    // Compares the two lists by caption, so a tab that came up without content is named in the
    // failure message.
    for (const QString &caption : captions)
        EXPECT_TRUE(embedded.contains(caption)) << caption.toStdString() << " shows no page";
    EXPECT_TRUE(taskDialogShown);
    EXPECT_TRUE(taskAdded);

    // Stored: the task, its note in front of the inquiry's notes, the resolution note, the view's field.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE INQUIRY_ID = :i"), inq).toInt(), tasksBefore + 1)
        << client.prompter.texts().join(u'|').toStdString();
    // The dialog lists people by name while the table keeps the operator id: Lin Chen was chosen,
    // LCHEN is stored.
    EXPECT_EQ(value(QStringLiteral("SELECT NOPERID FROM TASKS WHERE INQUIRY_ID = :i AND DESCRIPT = 'Swap the toner unit'"), inq).toString(),
              QStringLiteral("LCHEN"));
    const QString notes = value(QStringLiteral("SELECT NOTES FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).toString();
    EXPECT_TRUE(notes.contains(QLatin1String("Customer informed"))) << notes.toStdString();
    EXPECT_TRUE(notes.contains(QLatin1String("[TASK NOTES]"))) << notes.toStdString();
    EXPECT_TRUE(notes.contains(QLatin1String("Toner ordered"))) << notes.toStdString();
    // The field map names the table Inquiry, but the value is kept in INQDATA under the same
    // inquiry id.
    EXPECT_EQ(value(QStringLiteral("SELECT USERFLD_TEXT01 FROM INQDATA WHERE INQUIRY_ID = :i"), inq).toString(), QStringLiteral("SN-90210"));
    // USERLOCKED holds the lock while the window is open, so null shows that closing the window
    // released it.
    EXPECT_TRUE(value(QStringLiteral("SELECT USERLOCKED FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).isNull());

    // Opened again: the task is listed and both notes show.
    idle();
    // The row is selected anew because the queue is refreshed after an inquiry window closes, and
    // Open needs a focused row.
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    idle();
    bool listed = false;
    QString shownNotes, shownSerial, copied;
    bool hotTipsShown = false;
    auto again = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        shownNotes = w.findChild<QPlainTextEdit *>(QStringLiteral("ResolutionNotes"))->toPlainText();
        auto *strip = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        // Walks through the tabs again so that the tasks page has been shown before its grid is
        // read.
        for (int i = 0; i < strip->count(); ++i)
            strip->setCurrentIndex(i);
        if (auto *grid = w.findChild<QTableView *>(QStringLiteral("grdTasks")))
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                listed = listed || grid->model()->index(r, 2).data().toString() == QLatin1String("Swap the toner unit");
        if (auto *serial = w.findChild<QLineEdit *>(QStringLiteral("Edit1")))
            shownSerial = serial->text();
        // Hot Tips opens the finder searched for the description; the
        // category and product list opens the tree (TBAKER may not edit lists).
        auto finder = whenModal<kv::hottips::TFrmHotTipsFind>([](kv::hottips::TFrmHotTipsFind &f) { f.reject(); });
        // The finder is modal and its handler rejects it, so the flag can be read right after
        // trigger() returns.
        w.findChild<QAction *>(QStringLiteral("actInquiryHotTips"))->trigger();
        hotTipsShown = *finder;
        // The window's own commands: copy (without the inquiry), a red flag, OK.
        client.prompter.answer(kv::prompt::Answer::No);
        // The copy asks whether to take the inquiry along; No leaves it out. The clipboard is read
        // at once, before anything else can replace its text.
        w.findChild<QAction *>(QStringLiteral("actInquiryCopy"))->trigger();
        copied = QApplication::clipboard()->text();
        auto *red = w.findChild<QAction *>(QStringLiteral("actFlag1"));
        ASSERT_NE(red, nullptr);
        red->trigger();
        // The flag is set in the window and stored by this OK. The action actFlag1 has to arrive
        // in the table as USERFLAG 7, which is checked after the window has closed.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*again);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(shownNotes.contains(QLatin1String("Customer informed")));
    EXPECT_TRUE(shownNotes.contains(QLatin1String("[TASK NOTES]")));
    EXPECT_EQ(shownSerial, QStringLiteral("SN-90210"));
    EXPECT_TRUE(copied.contains(QLatin1String("E-mail: "))) << copied.toStdString();
    EXPECT_TRUE(hotTipsShown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT USERFLAG FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).toInt(), 7)
        << client.prompter.texts().join(u'|').toStdString();
    // Exit is triggered and the events it leaves are handled while the client object still exists,
    // as it is destroyed at the end of the test.
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The history tab's Properties in the real client: the time-log browser over
// the focused finished inquiry of the contact, its stepping and "Open
// Inquiry" hidden.
TEST_P(InquiryTabsWalk, HistoryPropertiesShowsTheFinishedInquirysTimeLogs)
{
    setGroup(QStringLiteral("INQUIRYTABS"),
             QStringLiteral("<qnkv-inquiry-tab-config><tabs><tab name='history' type='system:history'/></tabs></qnkv-inquiry-tab-config>"));
    const int id = value(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0")).toInt();
    ASSERT_GT(id, 0);
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    // Another inquiry of the same contact, finished, with one time log.
    const int finished = value(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE INQUIRY_ID <> :i AND PRIORITY_ID IS NOT NULL"), inq).toInt();
    ASSERT_GT(finished, 0);
    // The contact is copied from the open inquiry, which puts the other one into that contact's
    // history. FINISHED and STATE are set together, the pair a finished inquiry has in the table.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE INQUIRY SET ConID = (SELECT ConID FROM INQUIRY WHERE INQUIRY_ID = :i), FINISHED = 1, "
                                               "STATE = 'F' WHERE INQUIRY_ID = :f"),
                                {{QStringLiteral(":i"), id}, {QStringLiteral(":f"), finished}})
                        .ok());
    // Logs the demo may have for this inquiry are removed, so that the browser has to show exactly
    // the one row added next.
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM TIMELOG WHERE INQUIRY_ID = :f"), {{QStringLiteral(":f"), finished}}).ok());
    // The end is worked out from the start and has to agree with LOGMINS: 09:30 plus 25 * 60 =
    // 1500 seconds gives 09:55.
    const QDateTime start(QDate(2026, 12, 1), QTime(9, 30));
    ASSERT_TRUE(second->insert(QStringLiteral("TIMELOG"), QStringLiteral("TIMELOG_ID"),
                               {{QStringLiteral("INQUIRY_ID"), finished}, {QStringLiteral("OPERID"), QStringLiteral("TBAKER")},
                                {QStringLiteral("LOGACTION"), QStringLiteral("Replaced the fuser")}, {QStringLiteral("LOGMINS"), 25},
                                {QStringLiteral("BILLMINS"), 30}, {QStringLiteral("BILLABLE"), true}, {QStringLiteral("SDATE"), start},
                                {QStringLiteral("EDATE"), start.addSecs(25 * 60)}})
                        .ok());
    // The history shows inquiry numbers and not ids, so the number is what the grid is searched
    // for and what the browser's caption holds.
    const QString finishedNo = value(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :f"), {{QStringLiteral(":f"), finished}}).toString();

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    kv::client::TMainForm *form = startAtInquiry(client, id);
    ASSERT_NE(form, nullptr);
    idle();

    // The flags start at the opposite of what is expected. A handler that stops early or does not
    // run therefore fails the checks.
    bool enabledBefore = true, browserShown = false, openHidden = false, stepsHidden = false;
    QString caption;
    QStringList actions;
    auto shown = whenModal<TfrmInqRec>([&](TfrmInqRec &w) {
        auto *strip = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        ASSERT_NE(strip, nullptr);
        for (int i = 0; i < strip->count(); ++i)
            if (strip->tabText(i).startsWith(QLatin1String("History")))
                strip->setCurrentIndex(i);
        auto *grid = w.findChild<QTableView *>(QStringLiteral("lvHistory"));
        auto *properties = w.findChild<QPushButton *>(QStringLiteral("btnProperties"));
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(properties, nullptr);
        // Taken before a row is focused; the button has to be disabled here and enabled after the
        // selection.
        enabledBefore = properties->isEnabled();
        // The number is looked for in the cells of every column, so the test does not depend on
        // where the history puts it. If it is nowhere, the current index stays invalid and the
        // assertion after the loop says so.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->model()->index(r, c).data().toString() == finishedNo)
                    grid->setCurrentIndex(grid->model()->index(r, 0));
        ASSERT_TRUE(grid->currentIndex().isValid()) << "the finished inquiry is in the history";
        ASSERT_TRUE(properties->isEnabled());
        whenModal<kv::timelog::TTimeLogFrm>([&](kv::timelog::TTimeLogFrm &browser) {
            browserShown = true;
            caption = browser.windowTitle();
            // isHidden() is true for a widget that was hidden itself, not for one that is out of
            // sight because its parent is, so it tests the browser's own decision.
            openHidden = browser.openButton()->isHidden();
            stepsHidden = browser.previousButton()->isHidden() && browser.nextButton()->isHidden();
            for (int r = 0; r < browser.grid()->model()->rowCount(); ++r)
                actions << browser.grid()->model()->index(r, kv::timelog::TimeLogBrowserModel::Action).data().toString();
            browser.reject();
        });
        QTest::mouseClick(properties, Qt::LeftButton);
        w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_FALSE(enabledBefore) << "no row focused yet";
    ASSERT_TRUE(browserShown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(caption, QStringLiteral("Time Log : Inquiry %1").arg(finishedNo));
    EXPECT_TRUE(openHidden);
    EXPECT_TRUE(stepsHidden);
    // Comparing the whole list also proves that no log of another inquiry slipped in.
    EXPECT_EQ(actions, QStringList{QStringLiteral("Replaced the fuser")});
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The tasks page of the main window: New Task asks for the owner, then shows
// the task dialog; the task, without inquiry, is saved and listed. Opening it
// shows it again in the task dialog.
TEST_P(InquiryTabsWalk, NewTaskFromTheTasksPage)
{
    // Counts the tasks TBAKER has started without an inquiry, so the new one shows as one more.
    const int before = value(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE SOPERID = 'TBAKER' AND INQUIRY_ID IS NULL")).toInt();
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Tasks));
    auto *tasks = qobject_cast<kv::queueswidgets::TFrmMainTasks *>(form->pageForm(kv::client::Page::Tasks));
    ASSERT_NE(tasks, nullptr);
    idle();
    ASSERT_TRUE(tasks->btnNewTask->isEnabled());
    // Here the chain has two dialogs. Tom Baker chooses himself as the owner, so both the starter
    // and the owner of the stored task are TBAKER.
    auto referred = whenModal<kv::inquiry::TReferFrm>([&](kv::inquiry::TReferFrm &refer) {
        if (const QModelIndex target = userNamed(refer.vstUsers()->model(), QStringLiteral("Tom Baker")); target.isValid())
            refer.vstUsers()->setCurrentIndex(target);
        client.prompter.answer(kv::prompt::Answer::Yes);
        whenModal<kv::inquiry::TTaskDetailsFrm>([](kv::inquiry::TTaskDetailsFrm &task) {
            EXPECT_EQ(task.windowTitle(), QStringLiteral("New Task"));
            QTest::keyClicks(task.findChild<QLineEdit *>(QStringLiteral("edSubject")), QStringLiteral("Renew the support contract"));
            QTest::mouseClick(task.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
            if (task.isVisible())
                task.reject();
        });
        refer.accept();
        if (refer.isVisible())
            refer.reject();
    });
    QTest::mouseClick(tasks->btnNewTask, Qt::LeftButton);
    ASSERT_TRUE(*referred);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE SOPERID = 'TBAKER' AND INQUIRY_ID IS NULL")).toInt(), before + 1)
        << client.prompter.texts().join(u'|').toStdString();
    // MAX takes the newest task with this subject, and NULL for none becomes 0 and fails the next
    // line.
    const int id = value(QStringLiteral("SELECT MAX(TASKS_ID) FROM TASKS WHERE DESCRIPT = 'Renew the support contract'")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT NOPERID FROM TASKS WHERE TASKS_ID = :t"), {{QStringLiteral(":t"), id}}).toString(),
              QStringLiteral("TBAKER"));
    // Open: a task without inquiry opens in the task dialog.
    tasks->RefreshPage();
    idle();
    ASSERT_TRUE(tasks->page().grid().SelectId(id));
    QString caption;
    // The handler only notes the title and rejects, so this second visit stores nothing. The title
    // Edit Task tells it from the New Task dialog seen before.
    auto opened = whenModal<kv::inquiry::TTaskDetailsFrm>([&](kv::inquiry::TTaskDetailsFrm &task) {
        caption = task.windowTitle();
        task.reject();
    });
    tasks->page().openTask();
    ASSERT_TRUE(*opened);
    EXPECT_EQ(caption, QStringLiteral("Edit Task"));
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Runs the tests above once on SQLite and once on PostgreSQL, so their SQL has to be valid for
// both.
INSTANTIATE_TEST_SUITE_P(Engines, InquiryTabsWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
