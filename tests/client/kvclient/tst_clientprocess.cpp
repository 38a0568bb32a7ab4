// KvClient as real processes: one client per session (a second start asks the
// first to come forward and ends with its message), the remote control
// refused while the first client still shows its login, and a program folder
// without KvClient.udl ending with the fatal message and the
// initialisation-error box. The processes keep a transcript of what they
// would have shown (KV_PROMPTER_TRANSCRIPT).

#include <clientfixture.h>

#include <client/shell/start/remotecontrol.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool waitFor(const std::function<bool()> &condition, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(25);
    }
    return condition();
}

// A client process that is killed when the test ends, whatever happened.
struct ClientProcess {
    QProcess process;
    ~ClientProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

TEST(ClientProcess, OneClientPerSessionAndTheRemoteControlWaitsForTheLogin)
{
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    const QString program = server->installClient();
    const QString socket = server->runtimeFolder() + QStringLiteral("/kelvaro-remote-") + remote::coClassId();

    ClientProcess first;
    QProcessEnvironment env = server->environment();
    env.insert(QStringLiteral("KV_PROMPTER_TRANSCRIPT"), server->dataFolder() + QStringLiteral("/first.txt"));
    first.process.setProcessEnvironment(env);
    first.process.start(program, {QStringLiteral("ADMIN")});
    ASSERT_TRUE(first.process.waitForStarted(10000));
    // The first client publishes its remote control at load and then waits at the login.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socket); })) << readAll(server->dataFolder() + QStringLiteral("/first.txt")).toStdString();
    ASSERT_TRUE(waitFor([&] { return QDir(server->runtimeFolder()).entryList({QStringLiteral("*.lock")}).size() == 1; }));

    // Another program's request while it loads: refused, and the client says why.
    QProcess caller;
    caller.setProcessEnvironment(server->environment());
    caller.start(QStringLiteral(KVTEST_KVREMOTE), {QStringLiteral("NewInquiry"), QStringLiteral("DEMO00001")});
    ASSERT_TRUE(caller.waitForFinished(30000));
    EXPECT_EQ(caller.exitCode(), int(remote::NotInitialized));
    EXPECT_EQ(QString::fromUtf8(caller.readAllStandardError()).trimmed(), TQuenlixKelvaroRemoteControl::notInitializedText());
    EXPECT_TRUE(waitFor([&] {
        return readAll(server->dataFolder() + QStringLiteral("/first.txt")).contains(TQuenlixKelvaroRemoteControl::notInitializedText());
    }));

    // A second client in the same session: its message, then it ends; the first runs on.
    QProcess second;
    QProcessEnvironment env2 = server->environment();
    env2.insert(QStringLiteral("KV_PROMPTER_TRANSCRIPT"), server->dataFolder() + QStringLiteral("/second.txt"));
    second.setProcessEnvironment(env2);
    second.start(program, {QStringLiteral("ADMIN")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(readAll(server->dataFolder() + QStringLiteral("/second.txt")),
              QStringLiteral("error\tQuenlix Kelvaro\tQuenlix Kelvaro is already running\n"));
    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(socket));
}

TEST(ClientProcess, WithoutTheConnectionFileTheProgramEndsBeforeTheQueueScreen)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("KvClient"));
    ASSERT_TRUE(QFile::copy(DemoServer::builtProgram(QStringLiteral("client/kvclient/KvClient")), program));
    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("KV_PROMPTER_TRANSCRIPT"), dir.filePath(QStringLiteral("transcript.txt")));
    client.setProcessEnvironment(env);
    client.start(program, {});
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 1);
    const QStringList lines = readAll(dir.filePath(QStringLiteral("transcript.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("error\tQuenlix Kelvaro\tQuenlix Kelvaro has encountered a configuration issue and will now "
                                          "close.\\nUnable to locate the database connection file KvClient.udl in %1.")
                               .arg(dir.path()));
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1String("error\tQuenlix Kelvaro\tThere was a serious error during program initialization")));
}

} // namespace
} // namespace kvtest
