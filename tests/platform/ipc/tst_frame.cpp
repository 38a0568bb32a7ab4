/*
 * Packs messages and answers into length-prefixed frames and rebuilds them from a byte stream that
 * may be cut anywhere.
 */
#include <ipc/frame.h>

#include <gtest/gtest.h>

using namespace kv::ipc;

TEST(Frame, MessageRoundTripInPiecesAndTogether)
{
    // wParam carries two 16-bit halves here: (2 << 16) | 5 is 131077.
    const Message m{1029, (2u << 16) | 5u, QString::fromUtf8("Résumé sent")};
    const QByteArray wire = encodeFrame(encodeMessage(m)) + encodeFrame(encodeMessage(Message{1030, 0, {}}));
    FrameReader reader;
    std::vector<Message> got;
    for (const char c : wire) { // one byte at a time, as a slow socket may deliver
        reader.append(QByteArray(1, c));
        while (auto payload = reader.next())
            got.push_back(*decodeMessage(*payload));
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, 1029u);
    EXPECT_EQ(got[0].wParam, m.wParam);
    EXPECT_EQ(got[0].text, m.text);
    EXPECT_EQ(got[1].code, 1030u);
    EXPECT_TRUE(got[1].text.isEmpty());
}

TEST(Frame, OversizeAndShortPayloadsAreRefused)
{
    FrameReader reader;
    // These four bytes announce a payload of gigabytes; the reader fails on the length alone
    // instead of waiting for the rest.
    reader.append(QByteArray("\x7f\xff\xff\xff", 4));
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(decodeMessage("short").has_value());
    EXPECT_FALSE(decodeAck("1234").has_value());
    EXPECT_EQ(decodeAck(encodeAck(-42)), -42);
}
