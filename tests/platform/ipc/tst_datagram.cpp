/*
 * Sends datagrams over a Unix socket path and checks what the receiver makes of them. A send has
 * three outcomes: delivered, nobody reading, which is no error, and a real error such as a message
 * that is too long. The receiver holds the socket file from bind until it is destroyed.
 */
#include <ipc/datagramchannel.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace kv::ipc;

TEST(Datagram, WholeMessagesInOrderWithSender)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Runtime/KvSchedulerErrors"));
    DatagramReceiver receiver;
    // The Runtime folder does not exist yet, so bind has to create it.
    ASSERT_TRUE(receiver.bind(path).ok());
    // The empty text must arrive as a message of its own, not be mistaken for no message.
    for (const char *text : {"first line", "", "third line"}) {
        auto sent = sendDatagram(path, QByteArray(text));
        ASSERT_TRUE(sent.ok() && *sent) << (sent.ok() ? "" : sent.error().toStdString());
    }
    for (const char *text : {"first line", "", "third line"}) {
        const auto got = receiver.receive(1000);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->data, QByteArray(text));
        EXPECT_EQ(got->sender.uid, ::geteuid());
    }
    EXPECT_FALSE(receiver.receive(50).has_value());
}

TEST(Datagram, NobodyReadingIsDroppedSilently)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slot"));
    auto none = sendDatagram(path, "x");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);
    {
        // The inner scope ends the receiver's life, which removes the socket file; the send after
        // it therefore finds nobody.
        DatagramReceiver receiver;
        ASSERT_TRUE(receiver.bind(path).ok());
        DatagramReceiver second;
        EXPECT_FALSE(second.bind(path).ok());
    }
    EXPECT_FALSE(QFile::exists(path));
    auto afterClose = sendDatagram(path, "x");
    ASSERT_TRUE(afterClose.ok());
    EXPECT_FALSE(*afterClose);
    EXPECT_FALSE(sendDatagram(path, QByteArray(kMaxDatagramSize + 1, 'x')).ok());
}

// A datagram longer than the largest one a sender of ours writes would arrive
// cut off; it is dropped rather than delivered in part.
TEST(Datagram, OversizeDatagramIsDroppedNotCut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slot"));
    DatagramReceiver receiver;
    ASSERT_TRUE(receiver.bind(path).ok());

    // sendDatagram refuses a message above kMaxDatagramSize, so the oversize datagram is sent
    // through a plain socket.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // Strictly less keeps room for the closing zero byte that address{} has already set.
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const QByteArray big(kMaxDatagramSize + 100, 'x');
    const ssize_t n = ::sendto(fd, big.constData(), size_t(big.size()), 0, reinterpret_cast<sockaddr *>(&address),
                               sizeof(address));
    ::close(fd);
    ASSERT_EQ(n, big.size());
    ASSERT_TRUE(sendDatagram(path, "after").ok());

    // One call skips the oversize datagram and returns the next one within its time limit.
    const auto got = receiver.receive(1000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->data, QByteArray("after"));
    EXPECT_FALSE(receiver.receive(50).has_value());
}
