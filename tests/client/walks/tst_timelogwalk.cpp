// The time-log walk: with time tracking on, the full billing dialog and edits
// audited, TBAKER opens one of his inquiries in the real client and logs his
// time on OK and finds the entry in the Time Log browser. He opens it again, corrects the entry on the inquiry's
// "Time Logs" tab through the billing dialog and gives a reason, then
// deletes the entry with a reason of its own (the window's time worked
// following each change at once) and closes the window with OK
// and "No Time Entry". The entry is gone from TIMELOG and both audit rows
// ("E" with the change, "D") are stored with their reasons. On SQLite and
// PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <dialogswidgets/billinginfo.h>
#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <queueswidgets/currentqueueform.h>
#include <windowwidgets/inquiryrecordform.h>

#include <timelogwidgets/timelogbrowserform.h>
#include <timelogwidgets/timelogtabpage.h>

#include <picklist/widgets/orvlistedit.h>
#include <prompter/scriptedprompter.h>

#include <db/connection.h>
#include <foundation/relativetime.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Waits in a real event loop, so timers that come due within the given time run as well; a single
// processEvents() would handle only what is already pending. Used after a selection or a change,
// before the result is acted on or read.
void settle(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class TimeLogWalk : public DemoServerWalk {};

// The steps depend on each other: the entry logged first is the one browsed, edited and deleted,
// and the minutes expected at each stage follow from 20 being logged and then changed to 35. Every
// dialog handler is armed before the click or action that opens its dialog.
TEST_P(TimeLogWalk, LogTimeOnOkEditItWithAReasonDeleteItAndFindTheAudit)
{
    // Written before the client starts, so the settings are in place whenever it reads them. This
    // is an UPDATE, so the TIMEFILE row has to exist in the demo data already.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'TIMEFILE'"),
                                {{QStringLiteral(":d"), QStringLiteral("TimelineEvents=False\r\nTimeTracking=-1\r\nTimeAction=0\r\n"
                                                                       "TimelogAudit=-1\r\n")}})
                    .ok());
    // The operator's own time rights, also set before login; the walk needs them for opening and
    // editing entries.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET SEC_OPTION_TIME = 1, SEC_EDIT_TIME = 1 WHERE OPERID = 'TBAKER'")).ok());
    // MIN gives null when TBAKER has no open inquiry, which toInt() turns into 0, so the check
    // below stops the test with a clear cause.
    const int id = second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0"))->toInt();
    ASSERT_GT(id, 0);
    // Also serves as the mark by which the entry is found again in the table, the browser and the
    // tab.
    const QString action = QStringLiteral("Replaced the toner");

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    settle();

    // 1. Log the time on OK.
    auto logged = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        whenModal<kv::inquiry::Tfrm_BillingInfo>([&](kv::inquiry::Tfrm_BillingInfo &d) {
            d.ORVledAction()->clear();
            QTest::keyClicks(d.ORVledAction(), action);
            d.edtLogMins()->setFocus();
            // With everything selected the typed digits replace the suggested minutes instead of
            // being added to them.
            d.edtLogMins()->selectAll();
            QTest::keyClicks(d.edtLogMins(), QStringLiteral("20"));
            QTest::mouseClick(d.btnOk(), Qt::LeftButton);
            // If OK was refused the dialog would stay open and block the window behind it; the
            // entry count afterwards then shows the failure.
            if (d.isVisible())
                d.reject();
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*logged) << client.prompter.texts().join(u'|').toStdString();
    // Counts by inquiry and action text, so other entries of the same inquiry do not matter. It
    // must give 1 after logging and 0 after the deletion.
    auto entryCount = [&] {
        return second->scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGACTION = :a"),
                              {{QStringLiteral(":id"), id}, {QStringLiteral(":a"), action}})
            ->toInt();
    };
    ASSERT_EQ(entryCount(), 1) << client.prompter.texts().join(u'|').toStdString();

    // The Inquiry menu's "Time Log" shows the entry in the browser.
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    settle();
    QStringList browsed;
    QString browsedContact;
    // Texts are copied out while the browser is open, because the form cannot be relied on once
    // the action has returned.
    auto browser = whenModal<kv::timelog::TTimeLogFrm>([&](kv::timelog::TTimeLogFrm &b) {
        browsedContact = b.contactEdit()->text();
        for (int r = 0; r < b.grid()->model()->rowCount(); ++r)
            browsed << b.grid()->model()->index(r, kv::timelog::TimeLogBrowserModel::Action).data().toString();
        QTest::mouseClick(b.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_TimeLog"))->trigger();
    ASSERT_TRUE(*browser) << client.prompter.texts().join(u'|').toStdString();
    // Only containment is checked, since the browser may list other entries too.
    EXPECT_TRUE(browsed.contains(action)) << browsed.join(u'|').toStdString();
    EXPECT_FALSE(browsedContact.isEmpty());

    // 2. Edit it on the time-log tab with a reason, delete it with another;
    // the window's time worked follows each change at once.
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    settle();
    // The sum already includes the 20 minutes just logged. It is read before the edit and is the
    // base for the three expected times: with 50 stored, they are 50, then 65 after the edit and
    // 30 after the deletion.
    const int storedMinutes =
        second->scalar(QStringLiteral("SELECT SUM(LOGMINS) FROM TIMELOG WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}})->toInt();
    bool tabFound = false, editAsked = false, deleteAsked = false;
    QString editCaption, deleteCaption;
    QString workedBefore, workedAfterEdit, workedAfterDelete;
    int rowsBefore = -1, rowsAfter = -1;
    auto corrected = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        // The caption is matched by its beginning, so text after it is allowed. A missing tab
        // strip ends the loop at once.
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i).startsWith(QLatin1String("Time Logs")))
                tabs->setCurrentIndex(i);
        QApplication::processEvents();
        auto *page = w.findChild<kv::timelog::TInqTab_Timelogs *>();
        tabFound = page != nullptr;
        // Closing the window before leaving lets the open action return; the failure is then
        // reported through tabFound outside.
        if (!page) {
            w.reject();
            return;
        }
        // This field belongs to the window and not to the tab. It is read three times to show that
        // it follows changes made on the tab without a save.
        auto *worked = w.findChild<QLineEdit *>(QStringLiteral("TimeWrkEdit"));
        workedBefore = worked ? worked->text() : QString();
        rowsBefore = page->grid()->model()->rowCount();
        int row = -1;
        for (int r = 0; r < page->grid()->model()->rowCount(); ++r)
            if (page->grid()->model()->index(r, kv::timelog::TimeLogTabModel::Action).data().toString() == action)
                row = r;
        if (row < 0) {
            w.reject();
            return;
        }
        page->grid()->selectRow(row);
        // The reason is asked when the billing dialog is confirmed, so its handler is nested
        // inside and armed before OK. Return confirms the reason here, while the deletion uses the
        // button, so both ways are exercised.
        whenModal<kv::inquiry::Tfrm_BillingInfo>([&](kv::inquiry::Tfrm_BillingInfo &d) {
            whenModal<kv::timelog::TfrmTimeLogAuditReason>([&](kv::timelog::TfrmTimeLogAuditReason &r) {
                editAsked = true;
                editCaption = r.windowTitle();
                QTest::keyClicks(r.reasonEdit(), QStringLiteral("Customer call ran longer"));
                QTest::keyClick(r.reasonEdit(), Qt::Key_Return);
                if (r.isVisible())
                    r.reject();
            });
            d.edtLogMins()->setFocus();
            d.edtLogMins()->selectAll();
            // 35 in place of 20 adds 15 minutes to the inquiry's total.
            QTest::keyClicks(d.edtLogMins(), QStringLiteral("35"));
            QTest::mouseClick(d.btnOk(), Qt::LeftButton);
            if (d.isVisible())
                d.reject();
        });
        QTest::mouseClick(page->propertiesButton(), Qt::LeftButton);
        settle();
        workedAfterEdit = worked ? worked->text() : QString();

        // The same row number is used again, which relies on the edit leaving the entry at its
        // place in the list.
        page->grid()->selectRow(row);
        // Queued before the delete button is pressed, because the question comes up inside that
        // click, ahead of the reason dialog.
        client.prompter.answer(kv::prompt::Answer::Yes); // "Are you sure ...?"
        whenModal<kv::timelog::TfrmTimeLogAuditReason>([&](kv::timelog::TfrmTimeLogAuditReason &r) {
            deleteAsked = true;
            deleteCaption = r.windowTitle();
            QTest::keyClicks(r.reasonEdit(), QStringLiteral("Logged on the wrong inquiry"));
            QTest::mouseClick(r.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
            if (r.isVisible())
                r.reject();
        });
        QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
        settle();
        rowsAfter = page->grid()->model()->rowCount();
        workedAfterDelete = worked ? worked->text() : QString();

        // OK saves the inquiry; this visit is not logged.
        whenModal<kv::inquiry::Tfrm_BillingInfo>([&](kv::inquiry::Tfrm_BillingInfo &d) {
            QTest::mouseClick(d.btnNoTimeEntry(), Qt::LeftButton);
            if (d.isVisible())
                d.reject();
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*corrected);
    ASSERT_TRUE(tabFound) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(editAsked);
    EXPECT_TRUE(deleteAsked);
    EXPECT_EQ(editCaption, QStringLiteral("Edit time log entry"));
    EXPECT_EQ(deleteCaption, QStringLiteral("Time Log Audit Reason"));
    EXPECT_EQ(rowsAfter, rowsBefore - 1);
    // FormatElapsedTime takes days, so minutes are divided by 1440; the decimal point keeps this
    // from being an integer division, which would give 0 for anything under a day.
    EXPECT_EQ(workedBefore, kv::FormatElapsedTime(storedMinutes / 1440.0));
    // The edit replaced 20 by 35, hence 15 more than the stored sum.
    EXPECT_EQ(workedAfterEdit, kv::FormatElapsedTime((storedMinutes + 15) / 1440.0));
    // The deletion takes away the whole entry, 35 from the edited total, which is 20 less than the
    // sum before the edit.
    EXPECT_EQ(workedAfterDelete, kv::FormatElapsedTime((storedMinutes - 20) / 1440.0));
    EXPECT_TRUE(client.prompter.texts().contains(QStringLiteral("Are you sure you want to delete this time log entry?")))
        << client.prompter.texts().join(u'|').toStdString();

    // 3. The entry is gone and the audit holds both changes.
    EXPECT_EQ(entryCount(), 0) << client.prompter.texts().join(u'|').toStdString();
    // The typed reason picks out the row of this edit, so finding it also proves that the reason
    // was stored.
    auto edit = second->query(QStringLiteral("SELECT AUDITOLDLOG, AUDITNEWLOG, AUDITREASON, AUDITOPER FROM TIMELOGAUDIT "
                                             "WHERE AUDITCODE = 'E' AND AUDITREASON = 'Customer call ran longer'"));
    ASSERT_TRUE(edit.ok());
    ASSERT_FALSE((*edit)->eof()) << "no edit audit row";
    // Old and new minutes of the edit, 20 and 35.
    EXPECT_EQ((*edit)->value(0).toInt(), 20);
    EXPECT_EQ((*edit)->value(1).toInt(), 35);
    EXPECT_EQ((*edit)->value(3).toString(), QStringLiteral("TBAKER"));
    auto removal = second->query(QStringLiteral("SELECT AUDITOLDLOG FROM TIMELOGAUDIT WHERE AUDITCODE = 'D' "
                                                "AND AUDITREASON = 'Logged on the wrong inquiry'"));
    ASSERT_TRUE(removal.ok());
    ASSERT_FALSE((*removal)->eof()) << "no delete audit row";
    // The deletion records the minutes as they stood then, 35 after the edit and not the 20 first
    // logged.
    EXPECT_EQ((*removal)->value(0).toInt(), 35);
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Runs the walk once per engine, so its SQL has to be valid on both.
INSTANTIATE_TEST_SUITE_P(Engines, TimeLogWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
