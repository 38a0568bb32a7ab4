/*
 * Tests the messages that job programs and the scheduler exchange: codes and tags, packing into a
 * notice, delivery over the scheduler's socket, and the mailslot text. The first tests check pure
 * conversions. The delivery test has a real receiver on a temporary server folder and sends from a
 * second thread, since a sender waits for its acknowledgement. The mailslot test sends and
 * receives on one thread, because a datagram simply waits in the socket until it is read.
 */
#include "noticelistener.h"

#include <services/common/schedulernotices.h>

#include <ipc/datagramchannel.h>
#include <ipc/runtimefolder.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::services;

TEST(Notices, CodesAndTags)
{
    EXPECT_EQ(WM_SCHEDULER_LOG, 1029u);
    EXPECT_EQ(WM_SCHEDULER_JOBDONE, 1030u);
    EXPECT_EQ(WM_SCHEDULER_RETRY, 1031u);
    // The index is the job type code. The last tag carries a trailing blank, while the word read
    // by jobTypeFromWord below is written without it.
    const char *tags[] = {"APP", "EIN", "EOUT", "ESCL", "PUBL", "TEST", "ISP "};
    for (quint32 code = 0; code < 7; ++code)
        EXPECT_EQ(jobTypeTag(code), QString::fromLatin1(tags[code]));
    // Codes after the last tag, 6, have no tag at all.
    EXPECT_EQ(jobTypeTag(7), std::nullopt);
    EXPECT_EQ(jobTypeTag(9), std::nullopt);
    struct Row { const char *word; quint16 code; };
    // Words match in any letter case, and an empty or unknown word falls back to 6, the code of
    // ISP.
    for (const Row &r : {Row{"app", 0}, Row{"EIN", 1}, Row{"eout", 2}, Row{"Escl", 3}, Row{"PUBL", 4},
                         Row{"test", 5}, Row{"ISP", 6}, Row{"", 6}, Row{"whatever", 6}})
        EXPECT_EQ(jobTypeFromWord(QString::fromLatin1(r.word)), r.code) << r.word;
}

TEST(Notices, AtomLengthRule)
{
    // Up to 254 units pass whole, 255 are cut to 254, and from 256 on the whole text is dropped.
    EXPECT_EQ(noticeText(QString(254, QLatin1Char('a'))).size(), 254);
    EXPECT_EQ(noticeText(QString(255, QLatin1Char('a'))).size(), 254);
    EXPECT_TRUE(noticeText(QString(256, QLatin1Char('a'))).isEmpty());
    // The cut to 254 keeps whole characters: an emoji on units 254 and 255 goes whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 253 letters and the two units of the emoji make 255. A plain cut at 254 would leave half a
    // surrogate pair, so 253 remain.
    EXPECT_EQ(noticeText(QString(253, QLatin1Char('a')) + emoji), QString(253, QLatin1Char('a')));
    const auto m = logNotice(2, 7, QStringLiteral("Login failed"));
    EXPECT_EQ(m.code, WM_SCHEDULER_LOG);
    // The job type sits in the high 16 bits and the level in the low 16: 2 and 7 give 131072 + 7 =
    // 131079.
    EXPECT_EQ(m.wParam, (2u << 16) | 7u);
    const LogNotice n = decodeLogNotice(m);
    EXPECT_EQ(n.jobType, 2);
    EXPECT_EQ(n.level, 7);
    // Only the low 16 bits of the level travel.
    EXPECT_EQ(decodeLogNotice(logNotice(1, 0x10005, {})).level, 5);
}

// A real listener on the scheduler's socket receives each notice with its
// job-type code, level and text; the sender waits for the acknowledgement.
TEST(Notices, DeliveredToTheSchedulerSocket)
{
    testApp();
    QTemporaryDir server;
    RecordingScheduler scheduler;
    ASSERT_TRUE(scheduler.receiver.listenForServerFolder(kv::ServerFolder::fromStored(server.path())).ok());
    auto future = std::async(std::launch::async, [&] {
        SchedulerNotifier notifier = SchedulerNotifier::forServerFolder(kv::ServerFolder::fromStored(server.path()));
        // The job type is set once on the notifier and goes along with the log lines that follow.
        notifier.setJobType(JobTypeEmailOut);
        std::vector<bool> delivered;
        // The entries of a braced list are evaluated from left to right, so the four notices go
        // out in this order.
        for (const auto &r : {notifier.sendLog(QStringLiteral("Sent 3 messages"), 3),
                              notifier.sendLog(QString(300, QLatin1Char('x')), 5),
                              notifier.sendJobDone(QStringLiteral("260102100000005")),
                              notifier.sendRetry(QStringLiteral("260102100000006"))})
            delivered.push_back(r.ok() && r->delivered());
        return delivered;
    });
    const auto delivered = serveUntilReady(future);
    // The text of 300 characters counts as delivered too: the notice arrives and only its text is
    // lost.
    EXPECT_EQ(delivered, (std::vector<bool>{true, true, true, true}));
    ASSERT_EQ(scheduler.logs.size(), 2u);
    EXPECT_EQ(scheduler.logs[0].jobType, JobTypeEmailOut);
    EXPECT_EQ(scheduler.logs[0].level, 3);
    EXPECT_EQ(scheduler.logs[0].text, QStringLiteral("Sent 3 messages"));
    EXPECT_TRUE(scheduler.logs[1].text.isEmpty()); // longer than an atom: an empty line
    EXPECT_EQ(scheduler.done, std::vector<QString>{QStringLiteral("260102100000005")});
    EXPECT_EQ(scheduler.retries, std::vector<QString>{QStringLiteral("260102100000006")});
}

// A folder with no listener and a notifier built from a null string both give a successful result
// with delivered() false, so a job can run without a scheduler.
TEST(Notices, NoSchedulerIsSilent)
{
    QTemporaryDir server;
    const SchedulerNotifier notifier = SchedulerNotifier::forServerFolder(kv::ServerFolder::fromStored(server.path()), 500);
    auto r = notifier.sendLog(QStringLiteral("nobody listens"), 1);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->delivered());
    auto none = SchedulerNotifier(QString()).sendJobDone(QStringLiteral("1"));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->delivered());
}

// The scheduler's error lines go to the mailslot as UTF-16 with a terminating zero.
TEST(Notices, MailslotLines)
{
    const QString text = QString::fromUtf8("Error, email address Zoë <z@example.com> not configured");
    const QByteArray wire = encodeMailslotText(text);
    // Two bytes for each UTF-16 unit and two for the terminating zero. The ë is a single unit, so
    // it doesn't change the sum.
    EXPECT_EQ(wire.size(), (text.size() + 1) * 2);
    EXPECT_EQ(wire.right(2), QByteArray(2, '\0'));
    EXPECT_EQ(decodeMailslotText(wire), text);

    QTemporaryDir server;
    const QString slot = kv::ipc::socketPath(kv::ServerFolder::fromStored(server.path()), schedulerMailslotName());
    // Nothing is bound to the slot yet. That is no error: the call succeeds and its value, false,
    // says that nobody took the datagram.
    auto dropped = kv::ipc::sendDatagram(slot, wire);
    ASSERT_TRUE(dropped.ok());
    EXPECT_FALSE(*dropped);
    kv::ipc::DatagramReceiver reader;
    ASSERT_TRUE(reader.bind(slot).ok());
    ASSERT_TRUE(*kv::ipc::sendDatagram(slot, wire));
    const auto got = reader.receive(1000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(decodeMailslotText(got->data), text);
}
