// The user's runtime folder, where this user's sockets and locks live. Without
// XDG_RUNTIME_DIR it is a name in the shared temporary folder that another
// user can take first: such a folder (or a link planted there) is refused with
// a clear message and never used, and a caller never talks to a server or
// mailslot that another user put in its way.

#include <ipc/datagramchannel.h>
#include <ipc/messageclient.h>
#include <ipc/messageserver.h>
#include <ipc/runtimefolder.h>

#include <localuser.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kv::ipc;

namespace {

void app()
{
    static int argc = 1;
    static char name[] = "tst_runtimefolder";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// What the other user's child does: listens on a socket of its own at `path`
// (in a folder of its own, open to all), says "ready" on `ready` and tells by
// its exit code how many bytes a caller sent it (0: none), 99 when nobody called.
int listenAsOther(const QByteArray &folder, const QByteArray &path, int ready, int type)
{
    ::mkdir(folder.constData(), 0777);
    ::chmod(folder.constData(), 0777);
    const int s = ::socket(AF_UNIX, type, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
        return 98;
    ::chmod(path.constData(), 0777);
    if (type == SOCK_STREAM && ::listen(s, 4) != 0)
        return 97;
    (void)!::write(ready, "r", 1);
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 4000) <= 0)
        return 99;
    char buffer[256];
    if (type == SOCK_DGRAM)
        return int(::recv(s, buffer, sizeof(buffer), MSG_DONTWAIT) > 0 ? 1 : 0);
    const int c = ::accept(s, nullptr, nullptr);
    pollfd q{c, POLLIN, 0};
    if (::poll(&q, 1, 2000) <= 0)
        return 0;
    return ::read(c, buffer, sizeof(buffer)) > 0 ? 1 : 0;
}

bool waitReady(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return ::poll(&p, 1, 10000) > 0 && ::read(fd, &c, 1) == 1;
}

} // namespace

// Each row: what the other user leaves at the runtime folder's name first.
TEST(UserRuntimeFolder, AnotherUsersFolderOrLinkIsRefusedAndNeverUsed)
{
    KV_REQUIRE_SECOND_USER(other);
    app();
    QTemporaryDir ours; // a private folder of this user that a link could lead to
    const struct {
        const char *name;
        bool link;
        const char *reason;
    } cases[] = {
        {"a folder of the other user", false, "belongs to another user"},
        {"a link to a folder of this user", true, "symbolic link"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::SharedTempFolder shared;
        const QString folder = userRuntimeFolderPath();
        ASSERT_TRUE(folder.startsWith(shared.path() + QLatin1Char('/'))) << folder.toStdString();
        const QByteArray native = QFile::encodeName(folder);
        const QByteArray target = QFile::encodeName(ours.path());
        const bool link = c.link;
        ASSERT_EQ(other->run([&] { return link ? ::symlink(target.constData(), native.constData()) : ::mkdir(native.constData(), 0777); }), 0);

        auto refused = userRuntimeFolder();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.errorKind(), kv::ErrorKind::Refused);
        EXPECT_TRUE(refused.error().contains(folder)) << refused.error().toStdString();
        EXPECT_TRUE(refused.error().contains(QString::fromLatin1(c.reason))) << refused.error().toStdString();
        if (!c.link)
            EXPECT_TRUE(refused.error().contains(other->name())) << refused.error().toStdString();

        MessageServer server([](const Message &, const PeerCredentials &) { return qint64(1); });
        EXPECT_FALSE(server.listen(folder + QStringLiteral("/kelvaro-remote-test")));
        DatagramReceiver mailslot;
        EXPECT_FALSE(mailslot.bind(folder + QStringLiteral("/kv-mailslot")));
        EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
        EXPECT_TRUE(QDir(ours.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

// Made by this user, the folder is private; one that others can write in is refused.
TEST(UserRuntimeFolder, MadePrivateAndRefusedWhenOpenToOthers)
{
    kvtest::SharedTempFolder shared;
    auto made = userRuntimeFolder();
    ASSERT_TRUE(made) << made.error().toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(*made).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    ASSERT_EQ(::chmod(QFile::encodeName(*made).constData(), 0777), 0);
    auto open = userRuntimeFolder();
    ASSERT_FALSE(open);
    EXPECT_TRUE(open.error().contains(QStringLiteral("Other users can write"))) << open.error().toStdString();
}

// A server that another user put at a name the caller uses is told nothing:
// the caller checks who runs it before it sends.
TEST(UserRuntimeFolder, ACallerNeverSendsToAnotherUsersServer)
{
    KV_REQUIRE_SECOND_USER(other);
    app();
    kvtest::SharedTempFolder shared;
    const QString folder = shared.path() + QStringLiteral("/kelvaro-other");
    const QString path = folder + QStringLiteral("/kelvaro-remote-test");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const QByteArray nativeFolder = QFile::encodeName(folder), nativePath = QFile::encodeName(path);
    const pid_t child = other->start([&] { return listenAsOther(nativeFolder, nativePath, pipeFds[1], SOCK_STREAM); });
    ASSERT_TRUE(waitReady(pipeFds[0]));
    auto sent = sendMessage(path, Message{1029, 0, QStringLiteral("NEWINQUIRY for a contact")}, 3000);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.errorKind(), kv::ErrorKind::Refused);
    EXPECT_TRUE(sent.error().contains(QStringLiteral("another user"))) << sent.error().toStdString();
    EXPECT_TRUE(sent.error().contains(other->name())) << sent.error().toStdString();
    EXPECT_EQ(kvtest::LocalUser::wait(child), 0) << "the other user's server received bytes";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// The same for a mailslot: one made by another user is refused by its writer.
TEST(UserRuntimeFolder, AWriterNeverWritesToAnotherUsersMailslot)
{
    KV_REQUIRE_SECOND_USER(other);
    kvtest::SharedTempFolder shared;
    const QString folder = shared.path() + QStringLiteral("/Runtime");
    const QString path = folder + QStringLiteral("/KvSchedulerSlot");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const QByteArray nativeFolder = QFile::encodeName(folder), nativePath = QFile::encodeName(path);
    const pid_t child = other->start([&] { return listenAsOther(nativeFolder, nativePath, pipeFds[1], SOCK_DGRAM); });
    ASSERT_TRUE(waitReady(pipeFds[0]));
    auto sent = sendDatagram(path, QByteArray("job done"));
    ASSERT_FALSE(sent);
    EXPECT_TRUE(sent.error().contains(QStringLiteral("another user"))) << sent.error().toStdString();
    EXPECT_EQ(kvtest::LocalUser::wait(child), 99) << "the other user's mailslot received a datagram";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}
