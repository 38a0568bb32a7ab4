// Without XDG_RUNTIME_DIR the client's single-instance lock and its remote
// control live in a folder whose name another local user can take first. A
// folder of another user is refused with a clear message (the client does
// not start rather than share it), and a remote call never reaches a server
// that another user runs at the remote control's name.

#include <client/shell/start/instanceguard.h>
#include <client/shell/start/remotecontrol.h>

#include <ipc/runtimefolder.h>
#include <localuser.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kv::client;

namespace {

void app()
{
    static int argc = 1;
    static char name[] = "tst_otheruser";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}


} // namespace

TEST(OtherUser, TheSingleInstanceLockIsNotTakenInAnotherUsersFolder)
{
    KV_REQUIRE_SECOND_USER(other);
    kvtest::SharedTempFolder shared;
    const QByteArray folder = QFile::encodeName(kv::ipc::userRuntimeFolderPath());
    ASSERT_EQ(other->run([&] { return ::mkdir(folder.constData(), 0777) == 0 && ::chmod(folder.constData(), 0777) == 0 ? 0 : 1; }), 0);

    SingleInstanceLock lock;
    EXPECT_TRUE(lock.path().startsWith(QFile::decodeName(folder) + QLatin1Char('/'))) << lock.path().toStdString();
    auto claim = lock.claim();
    ASSERT_FALSE(claim) << "the lock was taken in the other user's folder";
    EXPECT_TRUE(claim.error().contains(QStringLiteral("belongs to another user"))) << claim.error().toStdString();
    EXPECT_TRUE(claim.error().contains(other->name())) << claim.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(lock.path()));
}

TEST(OtherUser, ARemoteCallNeverReachesAnotherUsersServer)
{
    KV_REQUIRE_SECOND_USER(other);
    app();
    kvtest::SharedTempFolder shared;
    const QString path = remote::socketPath();
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = other->start([&] { return kvtest::serveSocketAndReport({folder}, native, ready[1]); });
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 10000), 0);

    // This user's client cannot publish its remote control there...
    RemoteControlService service(RemoteControlTarget{});
    EXPECT_FALSE(service.listen());
    // ...and a caller of this user sends nothing to the other user's server.
    auto called = callRemoteControl(remote::NewInquiry, QStringLiteral("CONTACT-1"), 0, QString(), 3000);
    ASSERT_FALSE(called);
    EXPECT_TRUE(called.error().contains(QStringLiteral("another user"))) << called.error().toStdString();
    EXPECT_EQ(kvtest::LocalUser::wait(child), 0) << "the other user's server received the call";
    ::close(ready[0]);
    ::close(ready[1]);
}
