// KvClient's composition root in this process, driven through its real
// windows: the ordered start and its failures, and the user walk over the demo
// server folder (log in, reach the queue screen, a second workstation sees the
// operator on line, another program asks for a new inquiry, exit marks the
// operator off), on SQLite and on PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/loginform.h>
#include <mainform/mainform.h>
#include <mainform/pageseams.h>
#include <queueswidgets/currentqueueform.h>
#include <newinquirywidgets/newinquiry.h>
#include <windowwidgets/inquiryrecordform.h>
#include <client/inquiry/workflow/scriptautomation.h>
#include <ipc/messageclient.h>
#include <ipc/windowmessages.h>
#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>
#include <maindata/globaldata.h>
#include <client/shell/start/remotecontrol.h>

#include <launcher/recordinglauncher.h>
#include <program/programcontext.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <db/connection.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <future>

using namespace kv::client;

namespace kvtest {
namespace {

// The program folder named in the options is a subfolder that the test doesn't create, so no
// connection file can be found. The test then checks the order of the steps, which one failed, and
// the two messages that follow.
TEST(ClientProgram, EveryStepRunsWhenTheConnectionFileIsMissingAndTheStartEndsWithTheInitialisationBox)
{
    widgetApplication();
    QTemporaryDir dir;
    // Set before the program object exists, and for the whole process rather than for this test
    // alone. It points the per-user runtime folder at the temporary one, so the run doesn't touch
    // the real session's.
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    kv::prompt::ScriptedPrompter prompter;
    kv::registry::IniRegistry registry;
    kv::launch::RecordingLauncher launcher;
    ClientProgramOptions options;
    options.programFolder = dir.filePath(QStringLiteral("Programs"));
    // The prompter, registry and launcher are declared before the context, and the context before
    // the program. Locals are destroyed in reverse order, so the program goes first and what it
    // was handed outlives it.
    kv::program::ProgramContext context(QStringLiteral("KvClient"), prompter, registry, launcher);
    options.context = &context;
    options.localDataFolder = dir.filePath(QStringLiteral("local"));
    ClientProgram program(options);
    EXPECT_FALSE(program.start());
    EXPECT_EQ(program.exitCode(), 1);
    // A failed step doesn't cut the sequence short: TMainData is second, yet the four steps after
    // it are still listed. The failure shows in the result of start() and in failedSteps().
    EXPECT_EQ(program.steps(), (QStringList{QStringLiteral("TdmCodeSiteManager"), QStringLiteral("TMainData"), QStringLiteral("TCMLinks"),
                                            QStringLiteral("TMainForm"), QStringLiteral("TdmFrameworkEvents"),
                                            QStringLiteral("TfrmMainMyKelvaroInternal")}));
    EXPECT_EQ(program.failedSteps(), QStringList{QStringLiteral("TMainData")});
    // One message comes from the missing file and one closes the start, in that order. The
    // prompter gives the text with its real line break, while the transcript read by the process
    // test has it escaped as \n.
    ASSERT_EQ(prompter.prompts().size(), 2);
    EXPECT_EQ(prompter.prompts().at(0).text,
              QStringLiteral("Quenlix Kelvaro has encountered a configuration issue and will now close.\r\n"
                             "Unable to locate the database connection file KvClient.udl in %1.")
                  .arg(options.programFolder));
    EXPECT_EQ(prompter.prompts().at(1).text, MainFormStartup::initialisationErrorText());
    // TMainForm is in the list of steps even so: a listed step was reached, which doesn't mean
    // that it left a window behind.
    EXPECT_EQ(program.mainForm(), nullptr);
}

// Here the connection file is found and read, but the database it names can't be opened, so the
// first message differs from the one for a missing file.
TEST(ClientProgram, ABrokenConnectionFileIsReportedAndTheProgramEnds)
{
    widgetApplication();
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    QFile udl(dir.filePath(QStringLiteral("kvclient.UDL"))); // found without regard to case
    ASSERT_TRUE(udl.open(QIODevice::WriteOnly));
    // SQLite can create a missing database file but not a missing folder, so a path inside a
    // folder that doesn't exist makes the connection fail instead of opening an empty database.
    udl.write("[oledb]\r\nProvider=SQLite;Data Source=/nonexistent/folder/none.db\r\n");
    // QFile buffers its writes; closing it puts the text on disk before the program reads the
    // file.
    udl.close();
    kv::prompt::ScriptedPrompter prompter;
    kv::registry::IniRegistry registry;
    kv::launch::RecordingLauncher launcher;
    ClientProgramOptions options;
    options.programFolder = dir.path();
    kv::program::ProgramContext context(QStringLiteral("KvClient"), prompter, registry, launcher);
    options.context = &context;
    options.localDataFolder = dir.filePath(QStringLiteral("local"));
    ClientProgram program(options);
    EXPECT_FALSE(program.start());
    EXPECT_EQ(program.exitCode(), 1);
    ASSERT_FALSE(prompter.prompts().isEmpty());
    // Only the opening sentence is compared, and the whole text is printed on failure. The
    // assertion above keeps first() from being called on an empty list.
    EXPECT_TRUE(prompter.prompts().first().text.startsWith(QLatin1String("Unable to connect to the Quenlix Kelvaro database.")))
        << prompter.prompts().first().text.toStdString();
    EXPECT_EQ(program.mainForm(), nullptr);
}

// The contact-manager step: a code the link client does not know starts the
// configuration utility's link wizard and ends the client before any login.
TEST(ClientProgram, AnUnknownContactManagerStartsTheLinkWizardAndEnds)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_TRUE(server);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    // The setting is changed through a separate connection before the program starts, so the start
    // reads the altered value from the database.
    ASSERT_TRUE((*c)->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = 'ContactManager=std' WHERE DataKey = 'CONTACTMGR'")).ok());
    kv::registry::IniRegistry registry;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    ClientProgramOptions options;
    options.programFolder = server->programFolder();
    options.arguments = QStringList{QStringLiteral("ADMIN")};
    kv::program::ProgramContext context(QStringLiteral("KvClient"), prompter, registry, launcher);
    options.context = &context;
    options.localDataFolder = server->dataFolder() + QStringLiteral("/QNKV4");
    bool loginShown = false;
    // This hook should not run. If it does, it records the fact and rejects the dialog, so the
    // test fails on the flag instead of hanging in a modal login.
    options.loginShown = [&loginShown](TLoginFrm &dialog) {
        loginShown = true;
        dialog.reject();
    };
    ClientProgram program(options);
    EXPECT_FALSE(program.start());
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_FALSE(loginShown);
    ASSERT_FALSE(prompter.texts().isEmpty());
    EXPECT_TRUE(prompter.texts().first().startsWith(QStringLiteral("The contact manager is not configured properly.")));
    // Exactly one launch is expected. Its target is matched by its ending because the folder in
    // front of it differs from run to run, while the argument list must be the single switch and
    // nothing else.
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_TRUE(launcher.records().first().target.endsWith(QStringLiteral("/Configuration/KvConfig")));
    EXPECT_EQ(launcher.records().first().arguments, QStringList{QStringLiteral("/CMLINKWIZARD")});
}

TEST(ClientProgram, TheSwitchHMShowsTheMemoryCountersInTheCaption)
{
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    // Both cases use the same demo server, one after the other: the client is local to the loop
    // body, so the first is destroyed before the second is made.
    for (const bool withSwitch : {true, false}) {
        SCOPED_TRACE(withSwitch ? "with /HM" : "without");
        LoggedInClient client(*server, QStringLiteral("ADMIN"), withSwitch ? QStringList{QStringLiteral("/HM")} : QStringList());
        ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
        // qWait keeps the event loop turning for 300 ms, which gives caption changes made from
        // timers or queued events time to happen before the title is read.
        QTest::qWait(300);
        const QString title = client.program->mainForm()->windowTitle();
        // Comparing the two booleans checks both directions: with the switch the title must begin
        // with the counters, and without it the title must not.
        EXPECT_EQ(title.startsWith(QLatin1String("Quenlix Kelvaro [Blocks Med/Lrg=")), withSwitch) << title.toStdString();
    }
}

TEST(ClientProgram, AnOperatorWithoutTheHistoryRightSeesNoHistoryTab)
{
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    // The demo's sales operator: current queue, contacts and mail, no history,
    // no known issues, no supervisor's items.
    LoggedInClient client(*server, QStringLiteral("SKOWAL"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    TMainForm *form = client.program->mainForm();
    // Visible and hidden tabs are checked together, so a change that hid or showed every tab would
    // fail here too.
    EXPECT_FALSE(form->isTabVisible(Page::History));
    EXPECT_TRUE(form->isTabVisible(Page::Current));
    EXPECT_TRUE(form->isTabVisible(Page::Contacts));
    EXPECT_FALSE(form->isTabVisible(Page::MyKelvaro));
    EXPECT_EQ(form->lbl_UserInfo->text(), QStringLiteral("User: SKOWAL (Sara Kowalski) --- Department: SALES (Sales)"));
    EXPECT_FALSE(form->actions().action(QStringLiteral("actAdminGuide"))->isVisible());
    EXPECT_TRUE(form->actions().menu(QStringLiteral("Inquiry"))->isEnabled());
}

// The fixture holds nothing itself; it only carries the engine. Every TEST_P on it runs once per
// engine listed at the end of the file, so two tests and two engines make four runs.
class UserWalk : public ::testing::TestWithParam<Engine> {};

// One session from login to exit, in order: later checks depend on the state left by earlier ones.
// A second connection reads the database as another workstation would, so what is checked there
// has really been stored.
TEST_P(UserWalk, LogInReachTheQueueTakeARemoteRequestAndExit)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    kv::registry::IniRegistry registry;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    ClientProgramOptions options;
    options.programFolder = server->programFolder();
    options.arguments = {QStringLiteral("tbaker")};
    kv::program::ProgramContext context(QStringLiteral("KvClient"), prompter, registry, launcher);
    options.context = &context;
    options.localDataFolder = server->dataFolder() + QStringLiteral("/QNKV4");
    bool dialogSeen = false;
    // start() shows the login as part of its own run, so the dialog has to be operated from this
    // hook, before start() returns.
    options.loginShown = [&](TLoginFrm &dialog) {
        dialogSeen = true;
        // The first argument arrives in upper case, and the password field has the focus.
        EXPECT_EQ(dialog.edt_UserName->text(), QStringLiteral("TBAKER"));
        EXPECT_EQ(dialog.focusWidget(), dialog.edt_Password); // the focus within the dialog, active or not
        QTest::keyClicks(dialog.edt_Password, QStringLiteral("wrong"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        // The refused password stays in the field, fully selected, so the next key typed replaces
        // it. Without the selection the second attempt would send "wrong" followed by the right
        // password.
        EXPECT_EQ(dialog.edt_Password->selectedText(), QStringLiteral("wrong"));
        QTest::keyClicks(dialog.edt_Password, server->password());
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    };
    // Held by pointer so that the test can destroy the program at a chosen moment, before its last
    // look at the database.
    auto program = std::make_unique<ClientProgram>(options);
    ASSERT_TRUE(program->start()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogSeen);
    // The list must hold just this one text: the wrong attempt adds it, and neither the right
    // attempt nor the rest of the start adds another.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("The specified password is invalid.")});

    TMainForm *form = program->mainForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quenlix Kelvaro"));
    EXPECT_EQ(form->pgMain->currentIndex(), form->tabIndex(Page::Current));
    EXPECT_TRUE(form->isTabVisible(Page::Tasks)); // the demo uses tasks
    EXPECT_EQ(form->lbl_UserInfo->text(), QStringLiteral("User: TBAKER (Tom Baker) --- Department: SUPPORT (Support)"));
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    auto second = server->connect(); // another workstation
    ASSERT_TRUE(second.ok());
    // The queue opens on the operator's own inquiries.
    const int open = (*second)->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0 AND NOPER = 'TBAKER'"))->toInt();
    EXPECT_GT(open, 0);
    EXPECT_EQ(queue->cboInqDisplay->currentText(), QStringLiteral("TBAKER"));
    EXPECT_EQ(queue->page().grid().RecordCount(), open);
    EXPECT_TRUE((*second)->scalar(QStringLiteral("SELECT OPON FROM USERS WHERE OPERID = 'TBAKER'"))->toBool());
    // The agent is no supervisor: the supervisor's items are hidden.
    EXPECT_FALSE(form->actions().action(QStringLiteral("Configuration Utility"))->isVisible());
    EXPECT_TRUE(form->actions().action(QStringLiteral("act_NewInquiry"))->isEnabled());

    // Another program asks for a new inquiry for one of its contacts: the
    // new-inquiry window opens on that contact (the operator closes it).
    QString chosenContact;
    // Registered before the request is sent, because the window it waits for is modal. Rejecting
    // the window ends its modal loop, so the request can finish. The contact is copied out while
    // the window still exists.
    auto newInquiryShown = whenModal<kv::inquiry::TfrmNewInquiry>([&chosenContact](kv::inquiry::TfrmNewInquiry &window) {
        chosenContact = window.model().contactId();
        window.reject();
    });
    QString errors;
    // The client lives in this process and needs this thread's event loop to take the request. A
    // plain blocking wait for the caller, as in the process test, would leave the client unable to
    // answer.
    EXPECT_EQ(runWhileServing(QStringLiteral(KVTEST_KVREMOTE), {QStringLiteral("NewInquiry"), QStringLiteral("DEMO00007")},
                              server->environment(), &errors),
              0)
        << errors.toStdString();
    EXPECT_TRUE(*newInquiryShown);
    EXPECT_EQ(chosenContact, QStringLiteral("DEMO00007"));
    // Counted after the first request is over, so it is the baseline for the refused request
    // below.
    const int inquiriesBefore = (*second)->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY"))->toInt();

    // While a modal window is open over the main window the client is not at
    // the queue screen: the same request only gets the warning.
    QDialog modal; // application-modal, and not owned by the window that is destroyed below
    // Both start at values that the checks below reject, so the test also fails if the timer's
    // code never runs.
    bool atQueueWhileModal = true;
    int modalCallExit = -1;
    // Queued before exec(), which blocks; the zero timer fires inside the modal loop, so the state
    // is read and the request made while the dialog is open. accept() then lets exec() return.
    QTimer::singleShot(0, &modal, [&] {
        atQueueWhileModal = program->startup()->state().atQueueScreen;
        modalCallExit = runWhileServing(QStringLiteral(KVTEST_KVREMOTE), {QStringLiteral("NewInquiry"), QStringLiteral("DEMO00008")},
                                        server->environment());
        modal.accept();
    });
    modal.exec();
    QApplication::processEvents();
    EXPECT_FALSE(atQueueWhileModal);
    // The caller still ends with 0 although nothing was opened. The refusal shows only in the
    // unchanged number of inquiries and in the warning, which must be the last text shown.
    EXPECT_EQ(modalCallExit, 0);
    EXPECT_EQ((*second)->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY"))->toInt(), inquiriesBefore);
    EXPECT_EQ(prompter.texts().last(), starttexts::notAtQueueScreen());
    // The state follows the windows: once the dialog is closed, the client counts as being at the
    // queue screen again.
    EXPECT_TRUE(program->startup()->state().atQueueScreen);

    // Exit: the window closes and the operator is marked off.
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
    // The form is looked at for the last time here, because the program is destroyed on the next
    // line. The second connection belongs to the test and outlives it.
    EXPECT_FALSE(form->isVisible());
    program.reset();
    EXPECT_FALSE((*second)->scalar(QStringLiteral("SELECT OPON FROM USERS WHERE OPERID = 'TBAKER'"))->toBool());
}

// While the client runs, other programs of the workstation reach it: the
// script automation object answers their calls, and a link the
// screen-capture tool stored reaches the inquiry window that is open.
TEST_P(UserWalk, TheScriptObjectAndTheOpenInquiryWindowTakeOtherProgramsCalls)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    // The calls run on worker threads while this thread, which has to serve them, handles events
    // in slices of up to 10 ms. The 20 s limit is longer than the 10 s each call is given; after
    // it, get() blocks until the worker ends.
    auto waitFor = [](auto &future) {
        QElapsedTimer timer;
        timer.start();
        while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return future.get();
    };

    // A script of another program asks for an operator's address.
    auto looked = std::async(std::launch::async, [path = client.program->scriptAutomationSocketPath()] {
        return kv::inquiry::callScriptAutomation(path, QStringLiteral("LookupKVUser"), {QStringLiteral("LCHEN")}, 10000);
    });
    const auto address = waitFor(looked);
    ASSERT_TRUE(address.ok()) << address.error().toStdString();
    EXPECT_EQ(address->toString(), QStringLiteral("lchen@helpdesk.example"));

    // No inquiry window open: the notice is taken and changes nothing.
    const QString windowSocket = client.program->inquiryWindowSocketPath();
    ASSERT_FALSE(windowSocket.isEmpty());
    auto second = server->connect();
    ASSERT_TRUE(second.ok());
    // MIN makes the choice repeatable. The inquiry must be open, belong to the logged-in operator
    // and carry no lock, so that opening it later doesn't meet another user's lock.
    const QString inqNo = (*second)->scalar(QStringLiteral("SELECT MIN(INQNO) FROM INQUIRY WHERE FINISHED = 0 AND NOPER = 'TBAKER' "
                                                           "AND USERLOCKED IS NULL"))
                              ->toString();
    ASSERT_FALSE(inqNo.isEmpty());
    const qint64 inquiryId = (*second)->scalar(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY WHERE INQNO = :n"),
                                               {{QStringLiteral(":n"), inqNo}})
                                 ->toLongLong();
    // Stores a link row as another program would, through the second connection, and gives its id.
    // A failed insert gives -1, which the check for an id above zero catches.
    auto addLink = [&](const QString &description) {
        return (*second)
            ->insert(QStringLiteral("LINKS"), QStringLiteral("LINKS_ID"),
                     {{QStringLiteral("INQUIRY_ID"), inquiryId},
                      {QStringLiteral("LINKS_DESCRIPTION"), description},
                      {QStringLiteral("LINKFILENAME"), QStringLiteral("capture.ksc")},
                      {QStringLiteral("LINKUSER"), QStringLiteral("TBAKER")},
                      {QStringLiteral("LINKLAUNCH_ID"), 1}})
            .valueOr(-1);
    };
    // The message carries the link's id as decimal text. Capturing the socket path by reference is
    // sound because waitFor takes the result before this function returns.
    auto notify = [&](qint64 linksId) {
        auto sent = std::async(std::launch::async, [&windowSocket, linksId] {
            return kv::ipc::sendMessage(windowSocket, {kv::ipc::kInquiryLinkSaved, 0, QString::number(linksId)}, 10000);
        });
        return waitFor(sent);
    };
    // The link really exists in the database, so a result of 0 comes from there being no window to
    // take it, not from an unknown id.
    const qint64 early = addLink(QStringLiteral("before the window"));
    ASSERT_GT(early, 0);
    auto idle = notify(early);
    ASSERT_TRUE(idle.ok() && idle->delivered()) << (idle.ok() ? "" : idle.error().toStdString());
    // Delivery and result are separate answers: the notice arrived, but nothing acted on it.
    EXPECT_EQ(idle->result, 0);

    // The operator opens the inquiry; meanwhile the capture tool stores a link for it.
    bool linked = false;
    // Must be set up before OpenInquiryByNumber, which doesn't return until the window has closed.
    // Everything inside runs while the inquiry is open.
    auto shown = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &window) {
        // Searches the links held by the window's own model, not the database, so it tells what
        // the open window knows.
        auto contains = [&window](qint64 id) {
            for (const auto &l : *window.model().Links())
                if (kv::data::As<kv::data::ILINKS>(l)->LINKS_ID().AsInteger() == id)
                    return true;
            return false;
        };
        // Stored after the window has loaded its links. The window doesn't know the link at first
        // and does after the notice, so the notice is what brought it in.
        const qint64 captured = addLink(QStringLiteral("a screen capture"));
        EXPECT_FALSE(contains(captured));
        auto sent = notify(captured);
        EXPECT_TRUE(sent.ok() && sent->delivered()) << (sent.ok() ? "" : sent.error().toStdString());
        // Kept in a variable outside the handler, because the window and its model are finished
        // with by the time the test checks it.
        linked = contains(captured);
        window.reject();
    });
    client.program->mainForm()->OpenInquiryByNumber(inqNo);
    EXPECT_TRUE(*shown) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(linked);
}

// EngineParamName builds the suffix of each run's name from its engine, so a failure report tells
// which database it came from.
INSTANTIATE_TEST_SUITE_P(Engines, UserWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
