// The script automation object's outside face: a caller of the same user
// reaches the operations with an object of its own (no inquiry, no contact);
// mail leaves only when the operator agrees; a caller of another user is
// refused unheard.

#include "workflowfixture.h"

#include <client/inquiry/workflow/scriptautomation.h>

#include <ipc/frame.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>


#include <gtest/gtest.h>
#include <unistd.h>

using kv::prompt::Answer;

namespace kvtest {
namespace {

// The event loop the service needs (gtest_main makes no application).
QCoreApplication *app()
{
    static int argc = 1;
    static char name[] = "tst_client_inquiry_workflow";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return instance;
}

class Automation : public WorkflowTest {
protected:
    void SetUp() override
    {
        app();
        WorkflowTest::SetUp();
    }
    // Calls the service from another thread while this one serves.
    kv::Result<QVariant> call(const QString &method, const QVariantList &args = {})
    {
        const QString path = socketPath;
        kv::Result<QVariant> result = kv::makeError(QStringLiteral("not called"));
        std::unique_ptr<QThread> caller(QThread::create([&result, path, method, args] {
            result = kv::inquiry::callScriptAutomation(path, method, args, 10000);
        }));
        caller->start();
        while (!caller->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        caller->wait();
        return result;
    }
    QString socketPath;
};

TEST_P(Automation, SameUserReachesTheOperations)
{
    socketPath = serverFolder.filePath(QStringLiteral("run/") + kv::inquiry::scriptAutomationSocketName());
    kv::inquiry::ScriptAutomationServer server(services());
    ASSERT_TRUE(server.listen(socketPath).ok());
    EXPECT_EQ(call(QStringLiteral("InqFieldAsString"), {QStringLiteral("INQNO")}).value(), QVariant(QString()));
    EXPECT_EQ(call(QStringLiteral("CMFieldAsString"), {QStringLiteral("CITY")}).value(), QVariant(QString()))
        << "an outside object has no contact";
    EXPECT_EQ(call(QStringLiteral("LookupKVUser"), {QStringLiteral("LUKE")}).value().toString(), QStringLiteral("luke@desk.test"));
    EXPECT_EQ(call(QStringLiteral("LookupSalesPerson"), {QStringLiteral("S01")}).value().toString(), QStringLiteral("sally@sales.test"));
    EXPECT_EQ(call(QStringLiteral("CMFieldAsInteger"), {QString()}).value().toInt(), 0);
    prompter.answer(Answer::No);
    EXPECT_FALSE(call(QStringLiteral("ConfirmEmail"), {QStringLiteral("Send?")}).value().toBool());
    EXPECT_FALSE(call(QStringLiteral("NoSuchMethod")).ok());

    // Mail: only with the operator's consent, and the subject stays unexpanded.
    prompter.clear();
    prompter.answer(Answer::No);
    auto refused = call(QStringLiteral("EmailTemplateId"), {7, QStringLiteral("Re %INQNO%"), QStringLiteral("x@y.test")});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), QStringLiteral("The operator did not allow the e-mail to be sent."));
    EXPECT_TRUE(sender.sent.isEmpty());
    prompter.answer(Answer::Yes);
    ASSERT_TRUE(call(QStringLiteral("EmailTemplateId"), {7, QStringLiteral("Re %INQNO%"), QStringLiteral("x@y.test")}).ok());
    EXPECT_EQ(sender.sent, QStringList({"7|x@y.test|Re INQNO"}));
    EXPECT_EQ(prompter.texts().size(), 2);
    EXPECT_TRUE(call(QStringLiteral("EmailTemplateId"), {7, QStringLiteral("s"), QString()}).ok());
    EXPECT_EQ(prompter.texts().size(), 2) << "no address: no question, nothing sent";
}

// The operator's box for a caller's mail is open (its own event loop) when
// the caller hangs up: the answer goes to nobody, the service stays up and
// the next caller is served.
TEST_P(Automation, ACallerThatHangsUpWhileTheOperatorIsAskedLeavesTheServiceServing)
{
    socketPath = serverFolder.filePath(QStringLiteral("run/") + kv::inquiry::scriptAutomationSocketName());
    kv::inquiry::ScriptAutomationServer server(services());
    ASSERT_TRUE(server.listen(socketPath).ok());
    QLocalSocket quitter;
    bool boxClosed = false;
    prompter.onPrompt([&](const kv::prompt::Prompt &) {
        QEventLoop box;
        QTimer::singleShot(50, &box, [&quitter] { quitter.abort(); });
        QTimer::singleShot(500, &box, &QEventLoop::quit);
        box.exec();
        boxClosed = true;
    });
    prompter.answer(Answer::No);
    quitter.connectToServer(socketPath);
    ASSERT_TRUE(quitter.waitForConnected(2000));
    quitter.write(kv::ipc::encodeFrame(
        QByteArrayLiteral("{\"method\":\"EmailTemplateId\",\"args\":[7,\"s\",\"x@y.test\"]}")));
    ASSERT_TRUE(quitter.waitForBytesWritten(2000));
    QElapsedTimer timer;
    timer.start();
    while (!boxClosed && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(boxClosed);
    QCoreApplication::processEvents();
    prompter.onPrompt(nullptr);

    EXPECT_EQ(call(QStringLiteral("LookupKVUser"), {QStringLiteral("LUKE")}).value().toString(), QStringLiteral("luke@desk.test"));
    EXPECT_TRUE(sender.sent.isEmpty());
}

TEST_P(Automation, AnotherUserIsRefused)
{
    socketPath = serverFolder.filePath(QStringLiteral("run/") + kv::inquiry::scriptAutomationSocketName());
    kv::inquiry::ScriptAutomationServer server(services());
    // The service belongs to another user id than this test's.
    server.setOwnerUid(::geteuid() + 1);
    QList<uid_t> rejected;
    QObject::connect(&server, &kv::inquiry::ScriptAutomationServer::peerRejected, [&rejected](uid_t uid) { rejected << uid; });
    ASSERT_TRUE(server.listen(socketPath).ok());
    prompter.answer(Answer::Yes);
    auto result = call(QStringLiteral("EmailTemplateId"), {7, QStringLiteral("s"), QStringLiteral("x@y.test")});
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(rejected.value(0), ::geteuid());
    EXPECT_TRUE(sender.sent.isEmpty());
    EXPECT_TRUE(prompter.texts().isEmpty());
}

KV_DB_INSTANTIATE(Automation);

} // namespace
} // namespace kvtest
