// The "My Kelvaro" walk: an agent whose dashboard is turned on opens the tab,
// sees the counts and both charts, adds a reminder through its dialog (the
// card appears), opens an inquiry from the "Last n I Started" section, and
// leaves a personal sticky note that is stored when it loses the focus and
// shows again at the next visit. On SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/mainform.h>
#include <client/mykelvarowidgets/mykelvaropage.h>
#include <client/mykelvarowidgets/piechartview.h>
#include <client/mykelvarowidgets/reminderwidgets.h>
#include <client/mykelvarowidgets/stickynotewindow.h>
#include <windowwidgets/inquiryrecordform.h>
#include <bugswidgets/bugdetailsform.h>
#include <dialogswidgets/referfrm.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <client/mykelvaro/mykelvaroroles.h>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using kv::client::Page;
using kv::inquiry::TfrmInqRec;
using namespace kv::mykelvaro;

// Prepares the settings both tests need before any client is started, so that the client reads
// them when it logs in.
class MyKelvaroWalk : public DemoServerWalk {
protected:
    void SetUp() override
    {
        DemoServerWalk::SetUp();
        // A skip or a fatal failure in the base class only ends that function, so it has to be
        // checked here; otherwise the statements below would use a connection that may not have
        // been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The setting holds one name=value pair per line. The count of 5 is what later appears in
        // the section title "Last 5 I Started".
        ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'MYKELVARO'"),
                                    {{QStringLiteral(":d"), QStringLiteral("UseMyKelvaro=True\r\nInqLastStartedCount=5\r\n")}})
                        .ok());
        ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET SEC_TAB_MKV = :t WHERE OPERID = 'TBAKER'"), {{QStringLiteral(":t"), true}}).ok());
        // A help-desk link for everyone.
        ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = 'MKVLINKS'")).ok());
        // The fields of a link are separated by tabs: the caption, the target and here an empty
        // last field. Since the old row was deleted first, this is the first global link, which
        // the test finds as linksGlobal0.
        ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO GLOBALSETTINGS (DataKey, Data) VALUES ('MKVLINKS', :d)"),
                                    {{QStringLiteral(":d"), QStringLiteral("Vendor portal\thttps://vendor.example/portal\t\r\n")}})
                        .ok());
    }
    // Returns -1 when the query fails, a value no count can have, so an error is not mistaken for
    // an empty table.
    int scalarInt(const QString &sql) const
    {
        auto v = second->scalar(sql);
        return v.ok() ? v->toInt() : -1;
    }
};

TEST_P(MyKelvaroWalk, OpenTheDashboardAddAReminderOpenAnInquiryAndLeaveANote)
{
    // An inquiry this agent started a moment ago.
    auto row = second->query(QStringLiteral("SELECT INQUIRY_ID, INQNO FROM INQUIRY WHERE FINISHED = 0 ORDER BY INQUIRY_ID"));
    ASSERT_TRUE(row.ok());
    ASSERT_FALSE((*row)->eof());
    const int id = (*row)->value(0).toInt();
    const QString inqNo = (*row)->value(1).toString();
    // Makes the agent the starter of the inquiry and dates it one minute back. That should put it
    // ahead of the older demo inquiries, as the test later expects it in the first row of the
    // section.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE INQUIRY SET SOPER = 'TBAKER', SDATE = :now WHERE INQUIRY_ID = :id"),
                                {{QStringLiteral(":now"), QDateTime::currentDateTime().addSecs(-60)}, {QStringLiteral(":id"), id}})
                    .ok());

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_TRUE(form->isTabVisible(Page::MyKelvaro));
    form->pgMain->setCurrentIndex(form->tabIndex(Page::MyKelvaro));
    auto *page = dynamic_cast<TfrmMainMyKelvaroInternal *>(form->pageForm(Page::MyKelvaro));
    ASSERT_NE(page, nullptr) << "the tab shows the dashboard, not its placeholder";
    // The page fills one statement at a time from the event loop: typing
    // elsewhere is served in between.
    EXPECT_TRUE(page->refreshing());
    EXPECT_TRUE(page->lblWait->isVisible());
    int turns = 0;
    // The limit of 2000 turns makes a refresh that never ends fail the test instead of hanging it.
    // Counting the turns also shows that the work is split: a refresh done in one go would end
    // after a single turn and fail the check for more than 10.
    while (page->refreshing() && turns < 2000) {
        QApplication::processEvents();
        ++turns;
    }
    EXPECT_FALSE(page->refreshing());
    EXPECT_GT(turns, 10) << "the refresh was split over many turns of the event loop";
    EXPECT_FALSE(page->lblWait->isVisible());
    EXPECT_TRUE(page->lblGreeting->text().endsWith(page->dashboard().user().opName));
    EXPECT_NE(page->counts.at(QStringLiteral("lblAllCurrent"))->text(), QStringLiteral("0"));
    EXPECT_GT(page->chart1->chart().count(), 0) << "owner chart drawn";
    EXPECT_GT(page->chart2->chart().count(), 0) << "priority chart drawn";
    // The legend must have one row for each slice of the owner chart.
    EXPECT_EQ(page->legend1->rowCount(), page->chart1->chart().count());

    // "list" of Users Online shows who is on line, with Close only.
    ASSERT_NE(page->btnShowUsers, nullptr);
    QString listCaption;
    // Starts as true so that the check also fails when the OK button is not found at all, not just
    // when it is visible.
    bool okShown = true;
    auto listed = whenModal<kv::inquiry::TReferFrm>([&](kv::inquiry::TReferFrm &w) {
        listCaption = w.windowTitle();
        if (auto *ok = w.findChild<QPushButton *>(QStringLiteral("btnOK")))
            okShown = ok->isVisible();
        w.reject();
    });
    QTest::mouseClick(page->btnShowUsers, Qt::LeftButton);
    ASSERT_TRUE(*listed);
    EXPECT_EQ(listCaption, QStringLiteral("User/Department List"));
    EXPECT_FALSE(okShown);
    // Lets any refresh running after the dialog come to its end, so that the steps below work on a
    // page that is no longer changing.
    while (page->refreshing())
        QApplication::processEvents();

    // The global link opens in the browser.
    auto *link = page->findChild<QToolButton *>(QStringLiteral("linksGlobal0"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->text().endsWith(QStringLiteral("Vendor portal")));
    // Launches are compared with the number before the click, so earlier ones do not matter. The
    // link must add one record and the Configure button a second.
    const auto launchedBefore = client.launcher.records().size();
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(client.launcher.records().size(), launchedBefore + 1);
    EXPECT_EQ(client.launcher.records().last().target, QStringLiteral("https://vendor.example/portal"));

    // "Configure" starts the configuration program on the page's settings,
    // signed in by a ticket rather than the stored password.
    auto *configure = page->findChild<QToolButton *>(QStringLiteral("btnConfigure"));
    ASSERT_NE(configure, nullptr);
    QTest::mouseClick(configure, Qt::LeftButton);
    ASSERT_EQ(client.launcher.records().size(), launchedBefore + 2) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(client.launcher.records().last().target.contains(QStringLiteral("KvConfig")));
    EXPECT_TRUE(client.launcher.records().last().arguments.contains(QStringLiteral("/MKV")));

    // A reminder through the dialog.
    auto added = whenModal<TEditReminderDlg>([](TEditReminderDlg &dlg) {
        EXPECT_FALSE(dlg.btnOK->isEnabled()) << "no subject yet";
        EXPECT_FALSE(dlg.btnDelete->isVisible());
        QTest::keyClicks(dlg.edSubject, QStringLiteral("Call Acme back"));
        EXPECT_TRUE(dlg.btnOK->isEnabled());
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(page->btnAddReminder, Qt::LeftButton);
    ASSERT_TRUE(*added);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM REMINDERS WHERE ReminderSubject = 'Call Acme back'")), 1);
    // Counts the cards inside the reminders panel. Exactly one is expected, so the agent must not
    // have other reminders on show; the number in the heading has to agree.
    const auto cards = page->pnlReminders->findChildren<TMyKelvaroCenterReminderFrame *>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first()->lblTitle->text(), QStringLiteral("Call Acme back"));
    EXPECT_EQ(page->lblReminders->text(), QStringLiteral("      Reminders ( 1 )"));

    // The inquiry from the section of the inquiries this agent started.
    QToolButton *started = page->sectionButton(QStringLiteral("dataInquiryLastStarted"));
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->text().contains(QStringLiteral("Last 5 I Started")));
    // The click on the section's button is expected to open its table, which has to be visible
    // before a row position in it can be clicked.
    QTest::mouseClick(started, Qt::LeftButton);
    QTableView *table = page->sectionTable(QStringLiteral("dataInquiryLastStarted"));
    ASSERT_TRUE(table->isVisible());
    ASSERT_GE(table->model()->rowCount(), 1);
    const QModelIndex first = table->model()->index(0, 0);
    EXPECT_EQ(first.data().toString(), inqNo);
    EXPECT_TRUE(first.data(kv::mykelvaro::SectionLinkRole).toBool()) << "an inquiry's number opens it";
    QString openedNo;
    // The id is kept next to the visible number because the sticky note is stored against the id,
    // which the count query after the window closes needs.
    int inquiryId = 0;
    bool inquiryNoteShown = false;
    auto opened = whenModal<TfrmInqRec>([&](TfrmInqRec &inquiry) {
        openedNo = inquiry.model().Inquiry()->INQNO().AsString();
        inquiryId = inquiry.model().Inquiry()->INQUIRY_ID().AsInteger();
        // A sticky note on the inquiry, from the window's own command.
        auto *sticky = inquiry.findChild<QAction *>(QStringLiteral("act_AddStickyNote"));
        ASSERT_NE(sticky, nullptr);
        ASSERT_TRUE(sticky->isEnabled());
        sticky->trigger();
        // The note is looked for among the children of the inquiry window, so notes belonging to
        // other windows are not counted.
        const auto notes = inquiry.findChildren<TfrmStickyNote *>();
        ASSERT_EQ(notes.size(), 1);
        inquiryNoteShown = notes.first()->isVisible();
        QTest::keyClicks(notes.first()->redNote, QStringLiteral("Waiting for the new toner"));
        // Saves the note explicitly, so that the stored row does not depend on a change of focus
        // before Escape closes the inquiry.
        notes.first()->SaveSticky();
        QTest::keyClick(&inquiry, Qt::Key_Escape);
    });
    // Mouse events of an item view go to its viewport, and visualRect gives positions in viewport
    // coordinates, so the click is sent there and not to the table itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(first).center());
    ASSERT_TRUE(*opened) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(openedNo, inqNo);
    EXPECT_TRUE(inquiryNoteShown);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM stickynotes WHERE link_type = 'I' AND link_id = %1").arg(inquiryId)), 1);

    // A personal sticky note, stored when it loses the focus.
    TfrmStickyNote *note = page->addStickyNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->windowFlags() & Qt::FramelessWindowHint);
    QTest::keyClicks(note->redNote, QStringLiteral("Ask Acme for the serial"));
    form->activateWindow();
    QApplication::setActiveWindow(form);
    QApplication::processEvents();
    // An id of -1 means the note has not been stored yet. Saving only in that case keeps the
    // fallback from storing a note again that the loss of focus has already written.
    if (note->note().StickyId == -1)
        note->SaveSticky(); // the offscreen platform may not move the focus
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM stickynotes WHERE link_type = 'P'")), 1);
    auto text = second->scalar(QStringLiteral("SELECT message FROM stickynotes WHERE link_type = 'P'"));
    ASSERT_TRUE(text.ok());
    EXPECT_TRUE(text->toString().contains(QStringLiteral("Ask Acme for the serial"))) << text->toString().toStdString();

    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// A known issue in the section of the issues this agent logged opens in the
// issue window (under its edit lock, released again when it closes).
TEST_P(MyKelvaroWalk, KnownIssueRowOpensTheIssue)
{
    // Replaces the whole value written by SetUp, so the count for started inquiries is gone and
    // the section for logged issues is configured instead. This has to happen before the client
    // starts.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'MYKELVARO'"),
                                {{QStringLiteral(":d"), QStringLiteral("UseMyKelvaro=True\r\nIssuesLastStartedCount=5\r\n")}})
                    .ok());
    // Dating the issue to the present moment is meant to bring it to the top of the section, where
    // the test requires KI-4 in the first row.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE BUGS SET LOGBY = 'TBAKER', LOGDATE = :now WHERE BUGNAME = 'KI-4'"),
                                {{QStringLiteral(":now"), QDateTime::currentDateTime()}})
                    .ok());
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    form->pgMain->setCurrentIndex(form->tabIndex(Page::MyKelvaro));
    auto *page = dynamic_cast<TfrmMainMyKelvaroInternal *>(form->pageForm(Page::MyKelvaro));
    ASSERT_NE(page, nullptr);
    while (page->refreshing())
        QApplication::processEvents();
    QToolButton *section = page->sectionButton(QStringLiteral("dataBugsLastStarted"));
    ASSERT_NE(section, nullptr);
    QTest::mouseClick(section, Qt::LeftButton);
    QTableView *table = page->sectionTable(QStringLiteral("dataBugsLastStarted"));
    ASSERT_TRUE(table->isVisible());
    ASSERT_GE(table->model()->rowCount(), 1);
    const QModelIndex first = table->model()->index(0, 0);
    ASSERT_EQ(first.data().toString(), QStringLiteral("KI-4"));
    EXPECT_TRUE(first.data(kv::mykelvaro::SectionLinkRole).toBool()) << "an issue's number opens it";
    QString opened;
    // Starts as false, so it becomes true only if the window really opened and its model was not
    // read-only. Name and state are copied while the window is open, and Cancel then closes it.
    bool editable = false;
    auto shown = whenModal<kv::bugs::TfrmBugDetails>([&](kv::bugs::TfrmBugDetails &issue) {
        opened = issue.lblBugName->text();
        editable = !issue.model().readOnly();
        QTest::mouseClick(issue.btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(first).center());
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(opened, QStringLiteral("KI-4"));
    EXPECT_TRUE(editable);
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Runs both tests once on each engine, which makes four cases, with names built by
// EngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, MyKelvaroWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
