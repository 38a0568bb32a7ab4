// Link servers live in the user's runtime folder. Without XDG_RUNTIME_DIR that
// is a name in the shared temporary folder another local user can take first:
// a server then refuses to listen in the other user's folder, and a caller
// refuses a server that another user runs at the link's socket.

#include <host/linkhostserver.h>
#include <host/linkserverconnector.h>

#include <localuser.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kv::cmlinks;

namespace {

const QUuid kClassId(QStringLiteral("{5d0c5c5e-8a51-4a49-9d43-1f0e6b8f4a17}"));

void app()
{
    static int argc = 1;
    static char name[] = "tst_linkhost_otheruser";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}


} // namespace

TEST(LinkHostOtherUser, NoServerInAnotherUsersFolderAndNoCallToAnotherUsersServer)
{
    KV_REQUIRE_SECOND_USER(other);
    app();
    kvtest::SharedTempFolder shared;
    const QString path = linkServerSocketPath(kClassId);
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray nativeRuntime = QFile::encodeName(QFileInfo(folder).absolutePath());
    const QByteArray nativeFolder = QFile::encodeName(folder), nativePath = QFile::encodeName(path);
    ASSERT_TRUE(QFileInfo(folder).absolutePath().startsWith(shared.path())) << path.toStdString();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = other->start([&] { return kvtest::serveSocketAndReport({nativeRuntime, nativeFolder}, nativePath, ready[1]); });
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 10000), 0);

    LinkHostServer server([]() -> kv::Result<LinkRef> { return kv::makeError(QStringLiteral("not used")); });
    auto listening = server.listen(path);
    ASSERT_FALSE(listening) << "a link server listened in the other user's folder";
    EXPECT_TRUE(listening.error().contains(QStringLiteral("belongs to another user"))) << listening.error().toStdString();

    LinkServerConnectOptions options;
    options.startTimeoutMs = 2000;
    auto connected = connectLinkServer(kClassId, QStringLiteral("/nonexistent/KvLinkServer"), options);
    ASSERT_FALSE(connected);
    EXPECT_TRUE(connected.failedWith(kv::ErrorKind::Refused)) << connected.error().toStdString();
    EXPECT_TRUE(connected.error().contains(QStringLiteral("another user"))) << connected.error().toStdString();
    EXPECT_EQ(kvtest::LocalUser::wait(child), 0) << "the other user's server received a call";
    ::close(ready[0]);
    ::close(ready[1]);
}
