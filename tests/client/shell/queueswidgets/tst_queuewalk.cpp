// A user walk through the three queue pages with the real widgets of the
// client, over the demo help desk on both engines: the current queue's
// Display box, Hide Waiting, notes, popup and phone-line dialog, a timer
// refresh that keeps the selection and scroll position, a referral on
// another workstation that sounds once; the history's range and quick
// filter; the tasks page's pending and completed lists.

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <gridwidgets/gridview.h>
#include <mainform/mainform.h>
#include <queueswidgets/changelinedialog.h>
#include <queueswidgets/currentqueueform.h>
#include <queueswidgets/historyqueueform.h>
#include <queueswidgets/tasksform.h>

#include <db/connection.h>
#include <registry/iniregistry.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kv::client;
using namespace kv::queueswidgets;

namespace kvtest {
namespace {

class QueueWalkTest : public ::testing::TestWithParam<Engine> {};

int count(kv::db::Connection &c, const QString &sql, const kv::db::Params &params = {})
{
    auto v = c.scalar(sql, params);
    EXPECT_TRUE(v.ok()) << (v.ok() ? std::string() : v.error().toStdString());
    return v.ok() ? v->toInt() : -1;
}

void choose(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
}

TEST_P(QueueWalkTest, ThroughTheThreePages)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto other = server->connect(); // another workstation
    ASSERT_TRUE(other.ok());
    kv::db::Connection &db = **other;
    // The operator's sound for a changed queue.
    kv::registry::IniRegistry userRegistry;
    ASSERT_TRUE(userRegistry
                    .writeString(QStringLiteral("\\AppEvents\\Schemes\\Apps\\QNKV\\Inquiry Queue Change\\.Current"),
                                 QStringLiteral("(Default)"), QStringLiteral("/sounds/queue.wav"))
                    .ok());
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    TMainForm *form = client.program->mainForm();
    form->resize(1280, 800);

    // ---- Current: the operator's own inquiries first, then all of them.
    auto *queue = qobject_cast<TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->cboInqDisplay->currentText(), QStringLiteral("MGRACE"));
    EXPECT_EQ(queue->page().grid().RecordCount(), count(db, QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0 AND NOPER = 'MGRACE'")));
    EXPECT_TRUE(queue->btnViewManage->isVisibleTo(queue)) << "a supervisor manages the views";
    choose(queue->cboInqDisplay, QStringLiteral("--users--"));
    EXPECT_EQ(queue->cboInqDisplay->currentText(), QStringLiteral("All Inquiries"));
    const int open = count(db, QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0"));
    EXPECT_EQ(queue->page().grid().RecordCount(), open);

    // Hide Waiting: the demo's waiting inquiries were due yesterday, so they stay.
    QTest::mouseClick(queue->chkHideSuspend, Qt::LeftButton);
    EXPECT_TRUE(queue->chkHideSuspend->isChecked());
    EXPECT_EQ(queue->page().grid().RecordCount(), open);
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE INQUIRY SET WHENSCHED = :t WHERE STATE = 'W'"),
                           {{QStringLiteral(":t"), QDateTime::currentDateTime().addDays(2)}})
                    .ok());
    queue->actRefresh->trigger(); // F5
    const int waiting = count(db, QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0 AND STATE = 'W'"));
    EXPECT_GT(waiting, 0);
    EXPECT_EQ(queue->page().grid().RecordCount(), open - waiting);
    QTest::mouseClick(queue->chkHideSuspend, Qt::LeftButton);
    EXPECT_EQ(queue->page().grid().RecordCount(), open);

    // A click on a row shows its notes.
    kv::gridwidgets::TGridView *grid = queue->vstCurrent;
    const QModelIndex third = grid->model()->index(2, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());
    const int focused = queue->SelectedInquiryId();
    ASSERT_GT(focused, 0);
    auto notes = db.query(QStringLiteral("SELECT ORIGPROB FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), focused}});
    ASSERT_TRUE(notes.ok());
    EXPECT_EQ(queue->memOrigProb->toPlainText(), (*notes)->value(0).toString());
    queue->pop_CurrentInquiriesPopup();
    EXPECT_TRUE(queue->menuItem(QStringLiteral("muiOpen"))->isEnabled());
    EXPECT_TRUE(queue->menuItem(QStringLiteral("mnu_Delete"))->isEnabled());

    // Phone line: the dialog takes a new line; only that column is written.
    queue->execDialog = [](QDialog &dialog) {
        auto *changeLine = qobject_cast<Tfrm_ChangeLine *>(&dialog);
        EXPECT_NE(changeLine, nullptr);
        EXPECT_TRUE(changeLine->ORVledLine->isEnabled());
        changeLine->ORVledLine->setText(QStringLiteral("L5"));
        QTest::mouseClick(changeLine->btnOk, Qt::LeftButton);
        return dialog.result();
    };
    queue->actPhoneLineExecute();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE INQUIRY_ID = :id AND LINE = 'L5'"), {{QStringLiteral(":id"), focused}}), 1);
    EXPECT_TRUE(client.prompter.texts().isEmpty()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    // Held by another workstation: the edit is disabled and nothing changes.
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE INQUIRY SET USERLOCKED = (SELECT USERS_ID FROM USERS WHERE OPERID = 'LCHEN') "
                                          "WHERE INQUIRY_ID = :id"),
                           {{QStringLiteral(":id"), focused}})
                    .ok());
    queue->btn_RefreshClick();
    ASSERT_TRUE(queue->page().grid().SelectId(focused));
    queue->pop_CurrentInquiriesPopup();
    EXPECT_FALSE(queue->menuItem(QStringLiteral("muiOpen"))->isEnabled()) << "a held inquiry cannot be opened here";
    queue->execDialog = [](QDialog &dialog) {
        auto *changeLine = qobject_cast<Tfrm_ChangeLine *>(&dialog);
        EXPECT_FALSE(changeLine->ORVledLine->isEnabled());
        QTest::mouseClick(changeLine->btnOk, Qt::LeftButton);
        return dialog.result();
    };
    queue->actPhoneLineExecute();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE INQUIRY_ID = :id AND LINE = 'L5'"), {{QStringLiteral(":id"), focused}}), 1);

    // A timer refresh that finds nothing changed keeps the selection and the scroll position.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    const int scroll = grid->verticalScrollBar()->value();
    const int selected = queue->SelectedInquiryId();
    queue->tmr_RefreshTimer();
    EXPECT_EQ(queue->SelectedInquiryId(), selected);
    EXPECT_EQ(grid->verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(queue->tmr_Refresh->isActive());

    // Another workstation refers a row: one sound at the next refresh, not at the one after.
    EXPECT_EQ(queue->page().soundsPlayed(), 0);
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE INQUIRY SET SYSFLAG = 32768 WHERE INQUIRY_ID = (SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE FINISHED = 0)")).ok());
    queue->tmr_RefreshTimer();
    queue->tmr_RefreshTimer();
    EXPECT_EQ(queue->page().soundsPlayed(), 1);

    // ---- History: the Display choice of the current queue, the range, the quick filter.
    form->pgMain->setCurrentIndex(form->tabIndex(Page::History));
    auto *history = qobject_cast<TfrmMainQueueHistory *>(form->pageForm(Page::History));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->rzcbxHistUser->currentText(), QStringLiteral("All Inquiries"));
    history->dteFromDate->setDate(QDate::currentDate().addDays(-60));
    QTest::mouseClick(history->rzbtnRefresh, Qt::LeftButton);
    const int finished = count(db, QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED <> 0 AND LDATE >= :f"),
                               {{QStringLiteral(":f"), QDate::currentDate().addDays(-60).startOfDay()}});
    EXPECT_GT(finished, 0);
    EXPECT_EQ(history->page().grid().FilteredCount(), finished);
    QTest::keyClicks(history->rzedtFilter, QStringLiteral("no such company"));
    EXPECT_EQ(history->page().grid().FilteredCount(), 0);
    history->rzedtFilter->clear();
    EXPECT_EQ(history->page().grid().FilteredCount(), finished);
    history->pop_HistoryInquiriesPopup();
    EXPECT_TRUE(history->menuItem(QStringLiteral("ReLinkContact1"))->isEnabled()) << "a supervisor relinks contacts";

    // ---- Tasks: pending of everybody, then completed ones.
    form->pgMain->setCurrentIndex(form->tabIndex(Page::Tasks));
    auto *tasks = qobject_cast<TFrmMainTasks *>(form->pageForm(Page::Tasks));
    ASSERT_NE(tasks, nullptr);
    choose(tasks->cboInqDisplay, QStringLiteral("All Tasks"));
    const int pending = count(db, QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE COMPLETE = 0"));
    EXPECT_EQ(tasks->page().grid().RecordCount(), pending);
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE TASKS SET COMPLETE = 1, LASTDATE = :t WHERE TASKS_ID = (SELECT MIN(TASKS_ID) FROM TASKS)"),
                           {{QStringLiteral(":t"), QDateTime::currentDateTime()}})
                    .ok());
    QTest::mouseClick(tasks->rbCompletedTasks, Qt::LeftButton);
    EXPECT_TRUE(tasks->pnlCompletedFilter->isVisibleTo(tasks));
    EXPECT_EQ(tasks->page().grid().RecordCount(), 1);
    QTest::mouseClick(tasks->cbPendingTasks, Qt::LeftButton);
    EXPECT_EQ(tasks->page().grid().RecordCount(), pending);
    EXPECT_TRUE(client.prompter.texts().isEmpty()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, QueueWalkTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
