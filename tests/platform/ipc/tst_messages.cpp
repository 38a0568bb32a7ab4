/*
 * Exercises the message exchange between programs over local sockets: sendMessage blocks until it
 * has an answer, an error or a time-out, and MessageServer answers from the Qt event loop with the
 * number its handler returns. The server lives in the test thread, so a test that needs an answer
 * sends from a second thread while runUntilReady keeps the loop turning; a blocking send in the
 * test thread would leave the server unable to answer. A missing listener is an ordinary outcome
 * with delivered() false, while a broken exchange is an error.
 */
#include <ipc/messageclient.h>
#include <ipc/messageserver.h>
#include <ipc/runtimefolder.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::ipc;

namespace {

QCoreApplication *app()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as the
    // instance; static storage provides that. The one instance is shared by the tests and not
    // deleted.
    static int argc = 1;
    static char name[] = "tst_platform_ipc";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *instance = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                     : new QCoreApplication(argc, argv);
    return instance;
}

// Runs the event loop until the future is ready (the client blocks in its own thread).
template <typename T>
T runUntilReady(std::future<T> &future, int limitMs = 10000)
{
    // The limit ends the event processing, not the wait: get still blocks until the client thread
    // returns, so after the limit it is the client's own time-out that ends the call.
    QElapsedTimer timer;
    timer.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

} // namespace

TEST(RuntimeFolder, SocketPathsStayShortEnough)
{
    using kv::ServerFolder;
    EXPECT_EQ(socketPath(ServerFolder::fromStored(QStringLiteral("/srv/kelvaro/")), QStringLiteral("KvScheduler")),
              QStringLiteral("/srv/kelvaro/Runtime/KvScheduler"));
    // At 125 characters this folder alone exceeds the 108 bytes of sun_path on Linux, so
    // socketPath has to pick a shorter path.
    const QString deep = QStringLiteral("/srv/") + QString(120, QLatin1Char('d'));
    const QString path = socketPath(ServerFolder::fromStored(deep), QStringLiteral("KvScheduler"));
    EXPECT_LT(QFile::encodeName(path).size(), 108);
    // The substitute must come out the same for sender and receiver, however the folder is
    // written, and differ between folders: a closing slash changes nothing, one more letter does.
    EXPECT_EQ(path, socketPath(ServerFolder::fromStored(deep + QStringLiteral("/")), QStringLiteral("KvScheduler")));
    EXPECT_NE(path, socketPath(ServerFolder::fromStored(deep + QStringLiteral("x")), QStringLiteral("KvScheduler")));
}

TEST(Messages, DeliveredWithAnswerAndSenderCredentials)
{
    app();
    QTemporaryDir dir;
    const QString path = socketPath(kv::ServerFolder::fromStored(dir.path()), QStringLiteral("KvScheduler"));
    // The handler runs in this thread from processEvents, so seen needs no lock; it is declared
    // before the server because the handler refers to it.
    std::vector<std::pair<Message, PeerCredentials>> seen;
    MessageServer server([&](const Message &m, const PeerCredentials &peer) {
        seen.emplace_back(m, peer);
        return qint64(m.code) * 2;
    });
    ASSERT_TRUE(server.listen(path).ok());
    auto future = std::async(std::launch::async, [&] {
        std::vector<kv::Result<SendOutcome>> results;
        results.push_back(sendMessage(path, Message{1029, 7, QStringLiteral("first")}));
        results.push_back(sendMessage(path, Message{1030, 0, QStringLiteral("260101120000000")}));
        return results;
    });
    const auto results = runUntilReady(future);
    ASSERT_EQ(results.size(), 2u);
    for (const auto &r : results)
        ASSERT_TRUE(r.ok() && r->delivered()) << (r.ok() ? "" : r.error().toStdString());
    // The handler doubles the code: 1029 * 2 = 2058.
    EXPECT_EQ(results[0]->result, 2058);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first.text, QStringLiteral("first"));
    EXPECT_EQ(seen[0].first.wParam, 7u);
    EXPECT_EQ(seen[1].first.text, QStringLiteral("260101120000000"));
    EXPECT_EQ(seen[0].second.uid, ::geteuid());
    // The client is a thread of this process, so the peer's pid is our own.
    EXPECT_EQ(seen[0].second.pid, ::getpid());
}

TEST(Messages, NoListenerIsSilent)
{
    QTemporaryDir dir;
    // No socket file at all.
    auto none = sendMessage(dir.filePath(QStringLiteral("Runtime/KvScheduler")), Message{1029, 0, {}});
    ASSERT_TRUE(none.ok()) << none.error().toStdString();
    EXPECT_FALSE(none->delivered());

    // A socket file left behind by a program that died.
    const QString stale = dir.filePath(QStringLiteral("stale"));
    // Binding and closing a socket without unlinking it leaves the file in place, with nobody
    // behind it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short, so the last zero byte from address{} stays as terminator.
    std::strncpy(address.sun_path, QFile::encodeName(stale).constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(stale));
    auto staleResult = sendMessage(stale, Message{1029, 0, {}});
    ASSERT_TRUE(staleResult.ok()) << staleResult.error().toStdString();
    EXPECT_FALSE(staleResult->delivered());

    // A new listener takes the stale file's place.
    app();
    MessageServer server([](const Message &, const PeerCredentials &) { return 1; });
    // listen has to tell this dead file from a live listener: the first it replaces, the second
    // makes it fail, as SecondListenerIsRefused shows.
    EXPECT_TRUE(server.listen(stale).ok());
}

// What a sender makes of receivers that are no receivers or break the
// exchange: a plain file or a name too long for a socket is no listener; a
// receiver that hangs up or answers with an unreadable frame is an error.
TEST(Messages, SenderFacesBrokenReceivers)
{
    app();
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const QString &path : {plain, dir.filePath(QString(200, QLatin1Char('x'))), QString()}) {
        auto r = sendMessage(path, Message{1029, 0, {}}, 500);
        ASSERT_TRUE(r.ok()) << path.toStdString() << ": " << r.error().toStdString();
        EXPECT_FALSE(r->delivered()) << path.toStdString();
    }

    struct Case {
        const char *name;
        QByteArray reply; // written after the sender's frame came; then the receiver hangs up
        const char *error;
    };
    // An unreadable answer differs from none: the second reply is a whole frame whose payload is
    // no valid answer, while the third stops after six bytes, so its payload is never complete and
    // counts as hanging up.
    const Case cases[] = {
        {"hangs up", QByteArray(), "closed the connection without answering"},
        {"garbage", encodeFrame("not an answer"), "Invalid answer"},
        {"half a frame", encodeFrame("abcdef").left(6), "closed the connection without answering"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        QLocalServer server;
        ASSERT_TRUE(server.listen(path)) << c.name;
        // The handlers capture c by reference, which holds because the server is destroyed at the
        // end of the same loop pass.
        QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
            QLocalSocket *peer = server.nextPendingConnection();
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, &c] {
                peer->readAll();
                if (!c.reply.isEmpty())
                    peer->write(c.reply);
                peer->flush();
                peer->disconnectFromServer();
            });
        });
        auto future = std::async(std::launch::async, [&] { return sendMessage(path, Message{1029, 7, QStringLiteral("x")}, 3000); });
        const auto r = runUntilReady(future);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_TRUE(r.error().contains(QLatin1String(c.error))) << c.name << ": " << r.error().toStdString();
    }
}

TEST(Messages, SecondListenerIsRefused)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one"));
    MessageServer first([](const Message &, const PeerCredentials &) { return 0; });
    ASSERT_TRUE(first.listen(path).ok());
    MessageServer second([](const Message &, const PeerCredentials &) { return 0; });
    auto r = second.listen(path);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("already listens")));
}

TEST(Messages, ReceiverThatNeverAnswersTimesOut)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mute"));
    // This server listens but never reads or answers, so the connection succeeds and the 300 ms
    // time-out is what ends the call.
    QLocalServer mute;
    ASSERT_TRUE(mute.listen(path));
    auto future = std::async(std::launch::async, [&] { return sendMessage(path, Message{1029, 0, {}}, 300); });
    const auto r = runUntilReady(future);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("No answer"))) << r.error().toStdString();
}

// A handler that opens a window (an event loop of its own) while its sender
// hangs up: nothing is written to the gone connection, the server lives on
// and the next sender is answered.
TEST(Messages, SenderThatHangsUpDuringAHandlersWindowLeavesTheServerServing)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("windowed"));
    int windowsClosed = 0;
    bool hungUpWhileOpen = false;
    QList<quint32> handled;
    QLocalSocket quitter;
    MessageServer server([&](const Message &m, const PeerCredentials &) -> qint64 {
        handled << m.code;
        // Code 1 opens the window: the sender hangs up after 100 ms and the window stays open
        // until 800 ms, so the server spends about 700 ms inside the handler with a dead
        // connection.
        if (m.code == 1) {
            QEventLoop window;
            // The sender goes away while the window's own event loop runs.
            QTimer::singleShot(100, &window, [&] {
                quitter.abort();
                hungUpWhileOpen = true;
            });
            QTimer::singleShot(800, &window, &QEventLoop::quit);
            window.exec();
            ++windowsClosed;
        }
        return qint64(m.code) + 100;
    });
    ASSERT_TRUE(server.listen(path).ok());

    // The connect succeeds before the server has handled it, since the system queues connections
    // for a listening socket; so sender and server can share this thread.
    quitter.connectToServer(path);
    ASSERT_TRUE(quitter.waitForConnected(2000));
    quitter.write(encodeFrame(encodeMessage(Message{1, 0, QStringLiteral("open a window")})));
    ASSERT_TRUE(quitter.waitForBytesWritten(2000));
    QElapsedTimer timer;
    timer.start();
    while (windowsClosed == 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(windowsClosed, 1);
    EXPECT_TRUE(hungUpWhileOpen);

    auto future = std::async(std::launch::async, [&] { return sendMessage(path, Message{2, 0, {}}, 3000); });
    const auto r = runUntilReady(future);
    ASSERT_TRUE(r.ok() && r->delivered()) << (r.ok() ? "" : r.error().toStdString());
    // 2 + 100 = 102 comes from the same server object after the broken exchange.
    EXPECT_EQ(r->result, 102);
    EXPECT_EQ(handled, (QList<quint32>{1, 2}));
}

// A handler whose window stays open longer than the sender's time-out: the
// server reports it is at work, so the sender waits on and gets the answer.
TEST(Messages, SenderWaitsOnWhileTheReceiverReportsItIsAtWork)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("patient"));
    MessageServer server([&](const Message &m, const PeerCredentials &) -> qint64 {
        QEventLoop window;
        // 2500 ms is more than four times the sender's time-out of 600 ms. The nested loop keeps
        // events running meanwhile, so the server can report from within the handler.
        QTimer::singleShot(2500, &window, &QEventLoop::quit);
        window.exec();
        return qint64(m.code) * 3;
    });
    ASSERT_TRUE(server.listen(path).ok());
    auto future = std::async(std::launch::async, [&] { return sendMessage(path, Message{5, 0, {}}, 600); });
    const auto r = runUntilReady(future);
    ASSERT_TRUE(r.ok() && r->delivered()) << (r.ok() ? "" : r.error().toStdString());
    EXPECT_EQ(r->result, 15);
}

// A frame too short to be a message ends the connection at once, so the
// sender learns of it instead of waiting for its time-out.
TEST(Messages, UnreadableFrameDropsTheSender)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strict"));
    int handled = 0;
    MessageServer server([&](const Message &, const PeerCredentials &) { return ++handled; });
    ASSERT_TRUE(server.listen(path).ok());
    auto future = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(2000))
            return QStringLiteral("not connected");
        // The frame itself is complete; it is the three-byte payload that cannot be a message.
        socket.write(encodeFrame("abc"));
        socket.waitForBytesWritten(2000);
        QElapsedTimer timer;
        timer.start();
        // This thread runs no event loop, so the socket notices the hang-up inside
        // waitForReadyRead; steps of 100 ms keep checking the state for up to 5 seconds.
        while (socket.state() == QLocalSocket::ConnectedState && timer.elapsed() < 5000)
            socket.waitForReadyRead(100);
        return socket.state() == QLocalSocket::ConnectedState ? QStringLiteral("still connected")
                                                              : QStringLiteral("dropped");
    });
    EXPECT_EQ(runUntilReady(future), QStringLiteral("dropped"));
    EXPECT_EQ(handled, 0);
}

// A sender running as another user is dropped unanswered (needs root to switch users).
TEST(Messages, SenderOfAnotherUserIsRejected)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching users needs root";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    app();
    QTemporaryDir dir;
    // QTemporaryDir makes a folder only its owner can enter; 0755 lets the user "nobody" reach the
    // socket, so the refusal comes from the user check and not from the folder's rights.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.filePath(QStringLiteral("guarded"));
    int handled = 0;
    std::vector<uid_t> rejected;
    MessageServer server([&](const Message &, const PeerCredentials &) { return ++handled; });
    // The list holds a user id one above the sender's, so it is not empty yet does not admit the
    // sender.
    server.setAllowedUids({nobody->pw_uid + 1}); // others may connect, but not "nobody"
    QObject::connect(&server, &MessageServer::peerRejected, [&](uid_t uid) { rejected.push_back(uid); });
    ASSERT_TRUE(server.listen(path).ok());
    auto future = std::async(std::launch::async, [&] {
        // The child changes its user id before it connects, so the server sees the credentials of
        // "nobody". It ends with 0 when the send fails as expected, 1 when it succeeds and 3 when
        // setuid fails.
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setuid(nobody->pw_uid) != 0)
                _exit(3);
            const auto r = sendMessage(path, Message{1029, 0, QStringLiteral("x")}, 2000);
            _exit(r.ok() ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    });
    const int status = runUntilReady(future);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The sender does not wait for an answer from a server of another user,
    // so the server may see the connection only after the sender has ended.
    QElapsedTimer waited;
    waited.start();
    while (rejected.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(handled, 0);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0], nobody->pw_uid);
}
