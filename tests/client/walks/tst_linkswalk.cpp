// The links walk: TBAKER opens one of his inquiries in the real client, makes
// a link to a file of the Links folder on the inquiry's Links tab through
// "Link Properties", opens it (the launcher is asked for the document) and
// saves the inquiry; the main window's Links command lists the link; on the
// next opening a screen capture that the capture tool saves for the open
// inquiry appears on the tab at once, and the operator deletes his link,
// which is gone from the database once the inquiry is saved. On SQLite and
// PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <maindata/globaldata.h>
#include <queueswidgets/currentqueueform.h>
#include <windowwidgets/inquiryrecordform.h>

#include <linkswidgets/linkpropform.h>
#include <linkswidgets/linksforms.h>

#include <screencapture/capturetool.h>

#include <prompter/scriptedprompter.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>

namespace kvtest {
namespace {

// Lets the client's event loop run for a moment, so that work queued by a selection or a closed
// dialog is done before the next step looks at the result.
void idle(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Brings the Links tab to the front and returns its page, or null if the window has no such page.
// Events are processed before the lookup, so a page created only when its tab is shown is found
// too. Callers must handle null by closing the window.
kv::links::TInqTab_Links *showLinksTab(kv::inquiry::TfrmInqRec &w)
{
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i).startsWith(QLatin1String("Links")))
            tabs->setCurrentIndex(i);
    QApplication::processEvents();
    return w.findChild<kv::links::TInqTab_Links *>();
}

class LinksWalk : public ::testing::TestWithParam<Engine> {};

TEST_P(LinksWalk, LinkAFileOpenItSeeACaptureArriveAndDeleteTheLink)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto second = server->connect();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    // The rights to add, edit and delete links are granted before the client logs in, so that the
    // session starts with them. The walk needs the first for the new link and the last for the
    // Delete key near the end.
    ASSERT_TRUE((*second)->execute(QStringLiteral("UPDATE USERS SET SEC_ADD_LINK = :t, SEC_EDIT_LINK = :t, SEC_DEL_LINK = :t "
                                                  "WHERE OPERID = 'TBAKER'"),
                                   {{QStringLiteral(":t"), true}})
                    .ok());
    const QString linksFolder = server->serverFolder() + QStringLiteral("/Links/");
    QDir().mkpath(linksFolder);
    {
        // The inner block closes the file, and so writes out its content, before the client starts
        // and looks for it.
        QFile guide(linksFolder + QStringLiteral("Setup guide.txt"));
        ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
        guide.write("Turn it off and on again.\n");
    }

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // Takes the lowest-numbered open inquiry of the operator that no user has locked. If there is
    // none, MIN gives NULL, the conversion yields 0 and the next check stops the test.
    const int id = (*second)->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0 "
                                                    "AND USERLOCKED IS NULL"))->toInt();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    idle();
    // Counts the inquiry's links in the database through the test's own connection. The condition
    // is appended as SQL text, so "1 = 1" counts all of them.
    auto linkCount = [&](const QString &where) {
        return (*second)
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :i AND ") + where, {{QStringLiteral(":i"), id}})
            ->toInt();
    };
    // The inquiry may already have links, so the later checks compare with this number instead of
    // expecting fixed totals.
    const int before = linkCount(QStringLiteral("1 = 1"));

    // First opening: a new link to the guide, opened, then the inquiry saved.
    bool tabFound = false;
    int rowsAfterNew = -1;
    auto edited = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *tab = showLinksTab(w);
        tabFound = tab != nullptr;
        if (!tab) {
            QTest::keyClick(&w, Qt::Key_Escape);
            return;
        }
        whenModal<kv::links::TLinkPropFrm>([&](kv::links::TLinkPropFrm &dialog) {
            EXPECT_TRUE(dialog.fileShownMissing() || dialog.fileEdit()->text().isEmpty());
            QTest::keyClicks(dialog.descriptionEdit(), QStringLiteral("The setup guide"));
            QTest::keyClicks(dialog.fileEdit(), QStringLiteral("Setup guide.txt"));
            // A bare file name is enough: the dialog is expected to find it in the Links folder,
            // where the guide was written above.
            EXPECT_FALSE(dialog.fileShownMissing());
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(tab->newButton(), Qt::LeftButton);
        idle();
        rowsAfterNew = tab->list()->model()->rowCount();
        // The new link is found by its description, since its place in the list is not known, and
        // is made the current row for the launch button to act on.
        for (int r = 0; r < tab->list()->model()->rowCount(); ++r)
            if (tab->list()->model()->index(r, 0).data().toString() == QLatin1String("The setup guide"))
                tab->list()->setCurrentIndex(tab->list()->model()->index(r, 0));
        QTest::mouseClick(tab->launchButton(), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*edited);
    ASSERT_TRUE(tabFound) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(rowsAfterNew, before + 1);
    // The launcher of the fixture keeps a record of each request, so the test can check what was
    // to be opened. Only the file name is compared, because the folder depends on where the
    // server's folder lies in this run.
    ASSERT_FALSE(client.launcher.records().isEmpty()) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(client.launcher.records().back().kind, kv::launch::LaunchRecord::Kind::Document);
    EXPECT_EQ(QFileInfo(client.launcher.records().back().target).fileName(), QStringLiteral("Setup guide.txt"));
    ASSERT_EQ(linkCount(QStringLiteral("LINKFILENAME = 'Setup guide.txt' AND LINKUSER = 'TBAKER'")), 1)
        << client.prompter.texts().join(u'|').toStdString();

    // The main window's Links command lists it.
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    idle();
    // Starts at -1, so a handler that never ran cannot be mistaken for an empty list.
    int listed = -1;
    auto linksShown = whenModal<kv::links::TfrmLinks>([&](kv::links::TfrmLinks &dialog) {
        listed = dialog.list()->model()->rowCount();
        dialog.accept();
    });
    form->actions().action(QStringLiteral("act_Links"))->trigger();
    ASSERT_TRUE(*linksShown);
    EXPECT_EQ(listed, before + 1);

    // Second opening: a screen capture arrives, then the guide's link is deleted.
    ASSERT_TRUE(queue->page().grid().SelectId(id));
    idle();
    // With no links at the start, the three values are 1, 2 and 1: the guide alone, the guide and
    // the capture, then the capture alone.
    int rowsBeforeCapture = -1, rowsAfterCapture = -1, rowsAfterDelete = -1;
    QString captureError;
    auto again = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *tab = showLinksTab(w);
        if (!tab) {
            QTest::keyClick(&w, Qt::Key_Escape);
            return;
        }
        rowsBeforeCapture = tab->list()->model()->rowCount();
        // The capture tool, as KvScreenCapture runs it, on a thread of its own.
        auto captureDb = server->connect();
        if (!captureDb) {
            captureError = captureDb.error();
        } else {
            // The state file and the socket path are taken from the running client, so the tool
            // works with the inquiry window that is open in this very handler.
            kv::screencapture::CaptureToolSetup setup;
            setup.connection = *captureDb;
            setup.linksFolder = linksFolder;
            setup.stateFile = client.program->mainData()->LocalDataFolder() + QStringLiteral("QNKV4.INI");
            setup.inquirySocket = client.program->inquiryWindowSocketPath();
            setup.clock = [] { return QDateTime::currentDateTime(); };
            // The lambda takes its own copy of the setup and uses a prompter of its own, so the
            // thread shares no prompter with the client. It returns an empty string on success and
            // the error text otherwise, which the check after the handler prints.
            auto saved = std::async(std::launch::async, [setup]() -> QString {
                kv::prompt::ScriptedPrompter prompter;
                kv::screencapture::CaptureTool tool(setup, prompter);
                // The capture can only begin while the tool finds an open inquiry, so this has to
                // run before the inquiry window is closed.
                if (!tool.beginCapture(kv::screencapture::CaptureSource::HotKey))
                    return QStringLiteral("no inquiry open: ") + prompter.texts().join(u'|');
                QImage picture(64, 48, QImage::Format_RGB32);
                picture.fill(Qt::darkCyan);
                auto linked = tool.save(picture, QStringLiteral("The error box"));
                tool.endSession();
                return linked.ok() ? QString() : linked.error();
            });
            QElapsedTimer timer;
            timer.start();
            // The client has to go on processing events while the tool works, or it could not
            // react to the new capture. The future is therefore polled without waiting, between
            // slices of up to 10 ms, for at most 20 seconds; get() then waits for whatever is
            // left.
            while (saved.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            captureError = saved.get();
        }
        idle();
        rowsAfterCapture = tab->list()->model()->rowCount();
        for (int r = 0; r < tab->list()->model()->rowCount(); ++r)
            if (tab->list()->model()->index(r, 0).data().toString() == QLatin1String("The setup guide"))
                tab->list()->setCurrentIndex(tab->list()->model()->index(r, 0));
        // The confirmation is queued before the key press, since the question would be asked while
        // the key event is still being handled.
        client.prompter.answer(kv::prompt::Answer::Yes);
        QTest::keyClick(tab->list(), Qt::Key_Delete);
        // The row leaves the list at once, while the database is checked only after the inquiry
        // has been saved with OK.
        rowsAfterDelete = tab->list()->model()->rowCount();
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*again);
    EXPECT_TRUE(captureError.isEmpty()) << captureError.toStdString();
    EXPECT_EQ(rowsAfterCapture, rowsBeforeCapture + 1) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(rowsAfterDelete, rowsAfterCapture - 1) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(linkCount(QStringLiteral("LINKFILENAME = 'Setup guide.txt'")), 0) << client.prompter.texts().join(u'|').toStdString();
    // The capture's link must survive the deletion, which shows that only the selected row was
    // removed.
    EXPECT_EQ(linkCount(QStringLiteral("LINKFILENAME LIKE '%.ksc'")), 1);
    // Deleting a link removes the database row only; the document itself stays in the Links
    // folder.
    EXPECT_TRUE(QFile::exists(linksFolder + QStringLiteral("Setup guide.txt")));
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Engines, LinksWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
