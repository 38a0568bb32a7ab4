// The remote-control object as another program meets it: a real KvRemote
// process calls the service of this process over its socket; the refusal
// while the client loads, the empty contact id, the unassigned main window,
// and the TeleMagic call that behaves as the plain one.

#include <client/shell/start/remotecontrol.h>

#include <prompter/scriptedprompter.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <future>

using namespace kv::client;

namespace {

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "tst_remote";
    static char *argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

class RemoteControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("run")).toUtf8());
        RemoteControlTarget target;
        target.loading = [this] { return loading; };
        target.mainFormExists = [this] { return mainForm; };
        target.mainFormCreating = [this] { return creating; };
        target.newInquiryForContact = [this](const QByteArray &id) {
            requests << id;
            if (windowOpenMs > 0) {
                // The new-inquiry window: an event loop of its own until it is closed.
                QEventLoop window;
                QTimer::singleShot(windowOpenMs, &window, &QEventLoop::quit);
                if (whileWindowOpen)
                    QTimer::singleShot(0, &window, whileWindowOpen);
                window.exec();
                ++windowsClosed;
            }
        };
        target.raise = [this] { ++raised; };
        target.prompter = &prompter;
        service = std::make_unique<RemoteControlService>(std::move(target));
        auto listening = service->listen();
        ASSERT_TRUE(listening.ok()) << listening.error().toStdString();
    }

    // Runs KvRemote with `args` while this process serves; returns its exit code.
    int call(const QStringList &args, QString *errors = nullptr)
    {
        QProcess caller;
        caller.setProgram(QStringLiteral(KVTEST_KVREMOTE));
        caller.setArguments(args);
        QEventLoop loop;
        QObject::connect(&caller, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        caller.start();
        loop.exec();
        // Messages the object shows after its refusal.
        QCoreApplication::processEvents();
        if (errors)
            *errors = QString::fromUtf8(caller.readAllStandardError()).trimmed();
        EXPECT_EQ(caller.state(), QProcess::NotRunning);
        return caller.exitStatus() == QProcess::NormalExit ? caller.exitCode() : -1;
    }

    QTemporaryDir dir;
    kv::prompt::ScriptedPrompter prompter;
    std::unique_ptr<RemoteControlService> service;
    bool loading = false, mainForm = true, creating = false;
    QList<QByteArray> requests;
    int raised = 0;
    int windowOpenMs = 0; // > 0: a request keeps its window open this long
    std::function<void()> whileWindowOpen; // run in the window's event loop
    int windowsClosed = 0;
};

// Runs the event loop until `condition` holds or `ms` pass.
bool spinUntil(const std::function<bool()> &condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST_F(RemoteControlTest, ANewInquiryForAContactReachesTheMainWindow)
{
    EXPECT_EQ(call({QStringLiteral("NewInquiry"), QStringLiteral("GM-000123")}), remote::Success);
    EXPECT_EQ(call({QStringLiteral("NewInquiryTeleMagic"), QStringLiteral("TM-9"), QStringLiteral("3")}), remote::Success);
    EXPECT_EQ(requests, (QList<QByteArray>{"GM-000123", "TM-9"}));
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

TEST_F(RemoteControlTest, RefusedWhileTheClientIsLoadingWithTheInitialisationMessage)
{
    loading = true;
    QString errors;
    EXPECT_EQ(call({QStringLiteral("NewInquiry"), QStringLiteral("GM-1")}, &errors), remote::NotInitialized);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(errors, TQuenlixKelvaroRemoteControl::notInitializedText());
    EXPECT_EQ(prompter.texts(), QStringList{TQuenlixKelvaroRemoteControl::notInitializedText()});
}

TEST_F(RemoteControlTest, FailuresGoBackToTheCallerAndChangeNothing)
{
    struct Case {
        const char *name;
        QStringList args;
        bool mainForm;
        bool creating;
        int status;
        const char *message;
    };
    const QList<Case> cases = {
        {"empty contact id", {QStringLiteral("NewInquiry"), QString()}, true, false, remote::EmptyContactId, "ContactID is an empty string"},
        {"empty contact id, TeleMagic", {QStringLiteral("NewInquiryTeleMagic"), QString(), QStringLiteral("1")}, true, false,
         remote::EmptyContactId, "ContactID is an empty string"},
        {"no main window", {QStringLiteral("NewInquiry"), QStringLiteral("GM-2")}, false, false, remote::MainFormUnassigned,
         "MainForm is unassigned"},
        {"main window still starting", {QStringLiteral("NewInquiry"), QStringLiteral("GM-3")}, true, true, remote::Success, ""},
        {"bad command line", {QStringLiteral("Delete"), QStringLiteral("x")}, true, false, 2, "Usage:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mainForm = c.mainForm;
        creating = c.creating;
        QString errors;
        EXPECT_EQ(call(c.args, &errors), c.status);
        if (*c.message)
            EXPECT_TRUE(errors.startsWith(QLatin1String(c.message))) << errors.toStdString();
        else
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    }
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

TEST_F(RemoteControlTest, NoRunningClientIsReportedAsSuch)
{
    service.reset();
    QString errors;
    EXPECT_EQ(call({QStringLiteral("NewInquiry"), QStringLiteral("GM-1")}, &errors), 10);
    EXPECT_EQ(errors, QStringLiteral("Quenlix Kelvaro is not running."));
}

// The caller gives up (here: KvRemote is ended) while the window it asked for is
// still open. The client answers nobody when the window closes, stays up, and
// the next call is carried out and answered.
TEST_F(RemoteControlTest, ACallerThatHangsUpWhileTheWindowIsOpenLeavesTheClientServing)
{
    windowOpenMs = 3000;
    QProcess caller;
    bool callerEnded = false;
    whileWindowOpen = [&] {
        // The window is open and the client waits in its event loop: the caller gives up.
        caller.kill();
        callerEnded = caller.waitForFinished(2000);
    };
    caller.start(QStringLiteral(KVTEST_KVREMOTE), {QStringLiteral("NewInquiry"), QStringLiteral("GM-77")});
    ASSERT_TRUE(caller.waitForStarted());
    ASSERT_TRUE(spinUntil([&] { return windowsClosed == 1; }));
    EXPECT_TRUE(callerEnded);
    whileWindowOpen = nullptr;
    spinUntil([] { return false; }, 200); // whatever the closed window left to do

    windowOpenMs = 0;
    EXPECT_EQ(call({QStringLiteral("NewInquiry"), QStringLiteral("GM-78")}), remote::Success);
    EXPECT_EQ(requests, (QList<QByteArray>{"GM-77", "GM-78"}));
}

// A window left open longer than the caller's time-out: the caller keeps
// waiting while the client reports it is at work, and gets the call's status
// once the window closes, instead of "no answer" for a request that was
// carried out.
TEST_F(RemoteControlTest, AWindowOpenLongerThanTheCallersTimeOutStillAnswersTheCall)
{
    windowOpenMs = 2500;
    auto future = std::async(std::launch::async, [this] {
        return callRemoteControl(remote::NewInquiry, QStringLiteral("GM-79"), 0, QString(), 800);
    });
    ASSERT_TRUE(spinUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    const auto answered = future.get();
    ASSERT_TRUE(answered.ok()) << answered.error().toStdString();
    EXPECT_TRUE(answered->reached);
    EXPECT_EQ(answered->status, remote::Success);
    EXPECT_EQ(windowsClosed, 1);
}

TEST_F(RemoteControlTest, ARaiseRequestBringsTheClientForward)
{
    EXPECT_EQ(service->handle({remote::Raise, 0, QString()}), remote::Success);
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(service->handle({77, 0, QStringLiteral("x")}), remote::UnknownCall);
}

} // namespace
