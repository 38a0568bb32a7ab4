#include <ipc/datagramchannel.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kv::ipc;

TEST(Datagram, WholeMessagesInOrderWithSender)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Runtime/KvSchedulerErrors"));
    DatagramReceiver receiver;
    ASSERT_TRUE(receiver.bind(path).ok());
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
