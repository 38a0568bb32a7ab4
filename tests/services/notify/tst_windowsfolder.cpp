// The scheduler and the job notifiers each find the server folder on their
// own, from the registry. With a Windows-style ServerDir ("C:\Kelvaro\") they
// must still meet on one socket: a real notifier process reaches the real
// scheduler core listening in the folder it made from the same registry.

#include <schedulerfixture.h>

#include <ipc/runtimefolder.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QCoreApplication *testApp()
{
    static int argc = 1;
    static char name[] = "tst_services_notify";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

// Runs a program with the test's registry while the event loop (and so the
// scheduler's receiver) keeps running.
int runProgram(const QString &program, const QStringList &arguments, const QString &configHome)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("KV_CONSOLE_COLOUR"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    QElapsedTimer timer;
    timer.start();
    while (p.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(5);
    }
    EXPECT_EQ(p.state(), QProcess::NotRunning);
    return p.exitCode();
}

} // namespace

TEST(WindowsStyleServerDir, NotifierProcessesReachTheScheduler)
{
    testApp();
    kvtest::scheduler::SchedulerFolders f;
    ASSERT_TRUE(f.valid()) << f.error().toStdString();

    // The registry names the folder as a Windows installation stores it; the
    // registry's path rule says where that lies on this machine.
    QTemporaryDir config;
    kv::registry::IniRegistry registry(config.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
    for (const QString &serverDir : {QStringLiteral("C:\\Kelvaro\\"), QStringLiteral("c:\\KELVARO"),
                                     QStringLiteral("C:/Kelvaro//")}) {
        SCOPED_TRACE(serverDir.toStdString());
        ASSERT_TRUE(registry.writeString(kv::registry::productKey(), kv::registry::serverDirValue(), serverDir).ok());
        ASSERT_TRUE(kv::writePathRule(registry, QStringLiteral("Kelvaro"),
                                      {QStringLiteral("C:\\Kelvaro"), f.serverDir()})
                        .ok());

        // The scheduler's start: the folder from the registry, once.
        auto folder = kv::ServerFolder::fromRegistry(kv::registry::IniRegistry(registry.filePath()));
        ASSERT_TRUE(folder.ok()) << folder.error().toStdString();
        EXPECT_EQ(folder->path(), f.serverDir());
        auto options = f.options();
        options.serverFolder = folder.value();
        auto data = kv::scheduler::TMainData::create(options);
        ASSERT_TRUE(data.ok()) << data.error().toStdString();
        kv::scheduler::SchedulerCore::Options coreOptions;
        coreOptions.listenForNotices = true;
        auto core = std::make_unique<kv::scheduler::SchedulerCore>(*data.value(), coreOptions);
        core->FormCreate(false);
        ASSERT_FALSE(core->log().plainText().contains(QStringLiteral("Unable to receive job notices")))
            << core->log().plainText().toStdString();

        const QString message = QStringLiteral("Login to the mail server failed");
        EXPECT_EQ(runProgram(QStringLiteral(KV_JOBERROR_PATH),
                             QStringList{QStringLiteral("EOUT")} + message.split(QLatin1Char(' ')), config.path()),
                  0);
        EXPECT_TRUE(core->log().plainText().contains(message)) << core->log().plainText().toStdString();

        const QString jobId = QStringLiteral("260304102000001");
        data.value()->AddRunningJob(jobId);
        ASSERT_EQ(data.value()->RunningJobCount(), 1);
        EXPECT_EQ(runProgram(QStringLiteral(KV_JOBDONE_PATH), {jobId}, config.path()), 0);
        EXPECT_EQ(data.value()->RunningJobCount(), 0);
        core.reset();
    }
}
