// The real KvClient program on a real X display (a private Xvfb), driven with
// synthetic key presses as a user would: the login window takes a wrong and
// then the right password, the main window comes up with the user on line,
// and File > Exit ends the program and takes the user off line again. The
// splash screen carries the program's name too, so windows are told apart by type.

#include <clientfixture.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

bool waitFor(const std::function<bool()> &condition, int ms = 90000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// A private X server for one test, stopped when the test ends.
class PrivateDisplay {
public:
    // Xvfb chooses a free display number itself and writes it to its output,
    // so tests that start at once never share a display.
    bool start()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            return false;
        QByteArray number;
        if (!waitFor([&] {
                m_server.waitForReadyRead(100);
                number += m_server.readAllStandardOutput();
                return number.contains('\n') || m_server.state() == QProcess::NotRunning;
            }, 15000)
            || !number.contains('\n'))
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return true;
    }
    ~PrivateDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    QString display() const { return m_display; }

    // Runs an X tool (xdotool, xprop) on this display; its standard output, trimmed.
    QString run(const QString &tool, const QStringList &arguments, int ms = 30000) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(tool, arguments);
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished();
            return QString();
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString xdotool(const QStringList &arguments, int ms = 30000) const { return run(QStringLiteral("xdotool"), arguments, ms); }

    // The ids of the visible windows named `name`, splash screens left out:
    // the program's splash carries its name too and may stay up beside the login.
    QStringList windows(const QString &name) const
    {
        QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^%1$").arg(name)})
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ids.removeIf([this](const QString &id) {
            return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")})
                .contains(QLatin1String("_NET_WM_WINDOW_TYPE_SPLASH"));
        });
        return ids;
    }

    // Every visible window with its name and type, one a line, for a failure's message.
    QString describe() const
    {
        QString text = m_server.state() == QProcess::Running ? QString() : QStringLiteral("the X server has stopped\n");
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                         QStringLiteral(".*")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : ids)
            text += id + QLatin1Char('\t') + xdotool({QStringLiteral("getwindowname"), id}) + QLatin1Char('\t')
                + run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")}) + QLatin1Char('\n');
        return text.isEmpty() ? QStringLiteral("no visible window\n") : text;
    }

private:
    QProcess m_server;
    QString m_display;
};

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ClientOnADisplay : public ::testing::TestWithParam<Engine> {};

TEST_P(ClientOnADisplay, AUserLogsInToTheRealProgramReachesTheQueueAndExits)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are not installed";
    if (GetParam() == Engine::PostgreSQL && qEnvironmentVariableIsEmpty("KV_TEST_PG"))
        GTEST_SKIP() << "KV_TEST_PG is not set";
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto second = server->connect(); // another workstation watching
    ASSERT_TRUE(second.ok());
    const auto online = [&] {
        auto v = (*second)->scalar(QStringLiteral("SELECT OPON FROM USERS WHERE OPERID = 'TBAKER'"));
        return v.ok() && v->toBool();
    };
    ASSERT_FALSE(online());

    PrivateDisplay display;
    ASSERT_TRUE(display.start());
    const QString transcript = server->dataFolder() + QStringLiteral("/transcript.txt");
    QProcessEnvironment env = server->environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.display());
    env.insert(QStringLiteral("KV_PROMPTER_TRANSCRIPT"), transcript);
    // The program's output goes to a file: nothing here reads a pipe while it
    // waits, and a full pipe would stall the program.
    const QString output = server->dataFolder() + QStringLiteral("/client-output.txt");
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.setStandardOutputFile(output);
    client.start(server->installClient(), {QStringLiteral("tbaker")});
    ASSERT_TRUE(client.waitForStarted(10000));
    // Nothing here runs an event loop, so the program's end is polled for.
    const auto running = [&] { return client.state() == QProcess::Running && !client.waitForFinished(0); };
    const auto state = [&] {
        return (running() ? std::string() : std::string("the program has ended\n")) + display.describe().toStdString()
            + readAll(output).toStdString();
    };

    // The login window: a wrong password first, then the right one.
    QStringList shown;
    ASSERT_TRUE(waitFor([&] { return (shown = display.windows(QStringLiteral("Quenlix Kelvaro"))).size() == 1 || !running(); })
                && shown.size() == 1)
        << state();
    const QString login = shown.first();
    display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), login});
    display.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("wrong")});
    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return readAll(transcript).contains(QStringLiteral("The specified password is invalid.")); }))
        << state();
    EXPECT_FALSE(online());
    display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), login});
    display.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), server->password()});
    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    // The main window replaces the login, and the user is on line for everyone.
    ASSERT_TRUE(waitFor(online)) << readAll(transcript).toStdString() << state();
    ASSERT_TRUE(waitFor([&] {
        shown = display.windows(QStringLiteral("Quenlix Kelvaro"));
        return shown.size() == 1 && shown.first() != login;
    })) << state();
    const QString mainWindow = shown.first();
    const QString geometry = display.xdotool({QStringLiteral("getwindowgeometry"), mainWindow});
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry"))) << geometry.toStdString();

    // File > Exit from the keyboard ends the program and the session.
    display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
    display.xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    display.xdotool({QStringLiteral("key"), QStringLiteral("x")});
    ASSERT_TRUE(client.waitForFinished(30000)) << readAll(transcript).toStdString() << state();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_FALSE(online());
    EXPECT_EQ(readAll(transcript), QStringLiteral("error\tQuenlix Kelvaro\tThe specified password is invalid.\n"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ClientOnADisplay, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
