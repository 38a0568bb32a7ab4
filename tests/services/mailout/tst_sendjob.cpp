// A whole send job as the job script runs it: KvSendLimit, KvSmtp and
// KvCheckSent as real programs, a real SMTP server (aiosmtpd on 127.0.0.1)
// recording envelopes and data, and a real database made from the schema.

#include "mailoutfixture.h"

#include <dbfixture.h>
#include <newdb/newdatabase.h>
#include <peers/smtppeer.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

using namespace kv::services;
using namespace kvtest::mailout;
using kvtest::peers::SmtpPeer;

namespace {

const QString RefusedRecipient = QStringLiteral("refused@example.test");
const QString RefusedMarker = QStringLiteral("REFUSE-THIS-MESSAGE");

// Base names are 16 upper-case hex digits counted up from a fixed start: message 42 is
// 4A0000000000002A. The upper case matters because the tests compare these names as exact strings
// with the ids the server received and the names in EMAILSENTBOX.
QString baseName(int i) { return QStringLiteral("%1").arg(0x4A00000000000000LL + i, 16, 16, QLatin1Char('0')).toUpper(); }

// Message i of a job: two To, one Cc and one blind copy, all its own.
MessageSpec messageSpec(int i)
{
    // Each address, subject and body carries i, so a message delivered with another one's envelope
    // or text shows up as a mismatch. The first To has a display name and the second is bare,
    // which covers both forms. The lone dot in the body is the line that ends the data in SMTP, so
    // a sender that doesn't double it would cut the message short there.
    MessageSpec m;
    m.baseName = baseName(i);
    m.to = {QStringLiteral("Customer %1 <to%1@example.test>").arg(i), QStringLiteral("to%1b@example.test").arg(i)};
    m.cc = {QStringLiteral("cc%1@example.test").arg(i)};
    m.bcc = {QStringLiteral("bcc%1@example.test").arg(i)};
    m.subject = QStringLiteral("Inquiry %1 answered").arg(i);
    m.body = QStringLiteral("Dear customer,\r\n.\r\nline %1\r\n").arg(i);
    return m;
}

QString kvMsgId(const QByteArray &data)
{
    // The id is what stands between the 11 characters of the header name with its blank and the
    // end of that line. Without the header the result is empty, which matches no base name.
    const int at = data.indexOf("X-KVMSGID: ");
    if (at < 0)
        return {};
    return QString::fromLatin1(data.mid(at + 11, data.indexOf("\r\n", at) - at - 11));
}

struct Row {
    QString fileName, subject, to;
};

class SendJobTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // An ASSERT or a skip in the base SetUp leaves only that function, so without this return
        // the code below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("first-Password-1");
        auto created = kv::newdb::createSchema(*db, o);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(server.path() + QStringLiteral("Configuration")));
        // The programs run as processes of their own and can't share the test's connection; this
        // file in the server folder gives them the same database. QFile::copy doesn't overwrite,
        // which is fine here as each test has a fresh folder.
        ASSERT_TRUE(QFile::copy(testDb->writeUdl(QStringLiteral("KvConfig.udl")),
                                server.path() + QStringLiteral("Configuration/KvConfig.udl")));
    }

    // Writes messages 1 to `count` and one job listing them. The names come back in the same
    // order, so message i is names[i - 1]. Message 17 gets a third To address that the peer can
    // refuse, and message 42 a body line that lets the peer refuse it whole; a job of fewer than
    // 17 messages has neither.
    QStringList writeJob(int count, const QString &smtpServer, QString *jobName)
    {
        QStringList names;
        for (int i = 1; i <= count; ++i) {
            MessageSpec m = messageSpec(i);
            if (i == 17)
                m.to << RefusedRecipient;
            if (i == 42)
                m.body += RefusedMarker + QStringLiteral("\r\n");
            server.writeOutgoing(m);
            names << m.baseName;
        }
        *jobName = server.writeSendJob(names, smtpServer);
        return names;
    }

    QProcessEnvironment scriptEnvironment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("KVJOBQUEUE"), server.jobQueue());
        env.insert(QStringLiteral("KVEMAILOUTBOXDIR"), server.out());
        env.insert(QStringLiteral("KVEMAILSENTDIR"), server.sent());
        return env;
    }

    // Sent rows by file name. A second row for the same file would silently replace the first in
    // the hash, so the duplicate is reported before the insert.
    QHash<QString, Row> rows()
    {
        QHash<QString, Row> list;
        auto rs = db->query(QStringLiteral("select FILENAME, MSGSUBJECT, MSGTO from EMAILSENTBOX"));
        EXPECT_TRUE(rs.ok()) << rs.error().toStdString();
        if (!rs)
            return list;
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            const Row r{(*rs)->value(0).toString(), (*rs)->value(1).toString(), (*rs)->value(2).toString()};
            EXPECT_FALSE(list.contains(r.fileName)) << "one row per sent message";
            list.insert(r.fileName, r);
        }
        return list;
    }

    ServerFolder server;
};

} // namespace

// 100 messages with To, Cc and blind copies; one recipient refused, one
// message refused. Each ends in its right state with its right row.
TEST_P(SendJobTest, HundredMessagesEachEndInTheRightState)
{
    // The two refusals act at different stages: the address is turned down while the envelope is
    // built, the marker only once the data has arrived.
    SmtpPeer peer({.refuseRecipients = {RefusedRecipient}, .refuseDataContaining = RefusedMarker});
    {
        auto started = peer.start();
        ASSERT_TRUE(started.ok()) << started.error().toStdString();
    }
    QString jobName;
    const QStringList names = writeJob(100, peer.server(), &jobName);

    const RunResult limit = server.runProgram(QStringLiteral("KvSendLimit"), {jobName, QStringLiteral("100")}, scriptEnvironment());
    EXPECT_EQ(limit.exitCode, 0) << limit.output.toStdString();
    const RunResult smtp = server.runProgram(QStringLiteral("KvSmtp"), {jobName});
    EXPECT_EQ(smtp.exitCode, 0) << smtp.output.toStdString();
    // Message 17 counts as sent because its four other recipients were accepted; only message 42
    // is missing from the 99. The sender still exits with 0, as refusals by a working server don't
    // fail the job. It is the checker that reports the failed message, with exit code 2.
    EXPECT_TRUE(smtp.output.contains(QStringLiteral("= Sent 99 of 100 messages."))) << smtp.output.toStdString();
    EXPECT_TRUE(smtp.output.contains(QStringLiteral("* (105) Error processing email address refused@example.test. 550")));
    EXPECT_TRUE(smtp.output.contains(QStringLiteral("* (107) Message %1 was not accepted by the server. 554").arg(names[41])));
    const RunResult check = server.runProgram(QStringLiteral("KvCheckSent"), {jobName});
    EXPECT_EQ(check.exitCode, 2) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains(QStringLiteral("= Marked as sent 99 email messages.")));

    // What the server received: 99 messages, once each, blind copies only in the envelope.
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 99);
    QSet<QString> seen;
    for (const auto &r : received) {
        const QString id = kvMsgId(r.data);
        ASSERT_FALSE(seen.contains(id)) << "sent twice: " << id.toStdString();
        seen.insert(id);
        // indexOf gives -1 for an unknown or empty id, which becomes 0 here and is stopped by the
        // next check. A known id gives the message number, 1 to 100.
        const int i = names.indexOf(id) + 1;
        ASSERT_GT(i, 0) << id.toStdString();
        EXPECT_EQ(r.mailFrom, QStringLiteral("desk@example.test"));
        // The same list holds for message 17, since its refused address never becomes part of the
        // accepted envelope.
        EXPECT_EQ(r.recipients, (QStringList{QStringLiteral("to%1@example.test").arg(i), QStringLiteral("to%1b@example.test").arg(i),
                                             QStringLiteral("cc%1@example.test").arg(i), QStringLiteral("bcc%1@example.test").arg(i)}));
        EXPECT_FALSE(r.data.contains(QStringLiteral("bcc%1@example.test").arg(i).toUtf8()));
        EXPECT_TRUE(r.data.contains(QStringLiteral("\r\n.\r\nline %1\r\n").arg(i).toUtf8())) << "dot-stuffing undone";
    }
    EXPECT_FALSE(seen.contains(names[41]));

    // Files and rows.
    const auto sentRows = rows();
    EXPECT_EQ(sentRows.size(), 99);
    for (int i = 1; i <= 100; ++i) {
        const QString base = names[i - 1];
        SCOPED_TRACE(base.toStdString());
        EXPECT_FALSE(QFile::exists(server.out() + base + QStringLiteral(".out")));
        // The refused message stays in the Out folder under a new extension, with its blind copies
        // and the server's answer beside it, and must leave no trace in the Sent folder or the
        // table.
        if (i == 42) {
            EXPECT_TRUE(QFile::exists(server.out() + base + QStringLiteral(".KVF")));
            EXPECT_TRUE(QFile::exists(server.out() + base + QStringLiteral(".BCC")));
            EXPECT_TRUE(server.read(server.out() + base + QStringLiteral(".LOG")).contains("554 5.6.0"));
            EXPECT_FALSE(QFile::exists(server.sent() + base + QStringLiteral(".KVE")));
            EXPECT_FALSE(sentRows.contains(base + QStringLiteral(".KVE")));
            continue;
        }
        EXPECT_TRUE(QFile::exists(server.sent() + base + QStringLiteral(".KVE")));
        EXPECT_FALSE(QFile::exists(server.out() + base + QStringLiteral(".BCC")));
        const Row row = sentRows.value(base + QStringLiteral(".KVE"));
        EXPECT_EQ(row.fileName, base + QStringLiteral(".KVE"));
        EXPECT_EQ(row.subject, QStringLiteral("Inquiry %1 answered").arg(i));
        // The row names the first To address and counts the rest of the To list; Cc and blind
        // copies don't count. Message 5 has two To addresses and gives "(+1 others) ", message 17
        // has three and gives "(+2 others) ", the refused one included. The blank at the end is
        // part of the expected text.
        const int others = i == 17 ? 2 : 1;
        EXPECT_EQ(row.to, QStringLiteral("Customer %1 <to%1@example.test> (+%2 others) ").arg(i).arg(others));
    }

    // The sender run again on the same job sends nothing twice.
    const RunResult again = server.runProgram(QStringLiteral("KvSmtp"), {jobName});
    // Neither the 99 sent messages nor the refused one is picked up again, hence 0 of 0 and a
    // clean exit code.
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.output.contains(QStringLiteral("= Sent 0 of 0 messages.")));
    EXPECT_EQ(peer.received().size(), 99);
}

// The server goes away in the middle of the job. Every message the job marks
// as sent reached the server, nothing reached it twice, the sender's exit
// code says the job failed, and the checker files each message as sent (with
// its row) or as failed (with the transcript).
TEST_P(SendJobTest, ServerStoppedInTheMiddleOfAJob)
{
    // The stall stretches the job, so that the kill below lands before the last message is
    // through.
    SmtpPeer peer({.stallDataSeconds = 0.03});
    {
        auto started = peer.start();
        ASSERT_TRUE(started.ok()) << started.error().toStdString();
    }
    QString jobName;
    const QStringList names = writeJob(100, peer.server(), &jobName);
    // No refusals in this job: leave out the refused recipient and marker.
    for (int i : {17, 42})
        server.writeOutgoing(messageSpec(i));

    // Started by hand because runProgram returns the result of a finished run, while here the
    // server has to be killed as the sender works.
    QProcess smtp;
    // setProcessEnvironment replaces the whole environment, so it starts from the system's and
    // adds the registry folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), server.configHome());
    env.insert(QStringLiteral("KV_CONSOLE_COLOUR"), QStringLiteral("0"));
    smtp.setProcessEnvironment(env);
    smtp.setProcessChannelMode(QProcess::MergedChannels);
    smtp.start(programPath(QStringLiteral("KvSmtp")), {jobName});
    ASSERT_TRUE(smtp.waitForStarted(10000));
    // Thirty is a lower bound: the sender goes on between this answer and the kill, so more may
    // arrive. That is why the count is checked below as a range, from 30 to 99.
    ASSERT_TRUE(peer.waitForReceived(30, 60000));
    peer.kill();
    ASSERT_TRUE(smtp.waitForFinished(60000));
    const QString output = QString::fromUtf8(smtp.readAll());
    // A lost server gives 1, unlike the refusals in the test above, which leave the sender at 0.
    EXPECT_EQ(smtp.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("* (101) Login to %1 failed.").arg(peer.server()))) << output.toStdString();

    const RunResult check = server.runProgram(QStringLiteral("KvCheckSent"), {jobName});
    EXPECT_EQ(check.exitCode, 2) << check.output.toStdString();

    // Read after both programs have ended, so the marks are final.
    const JobFile job = server.job(jobName);
    QSet<QString> received;
    for (const auto &r : peer.received()) {
        const QString id = kvMsgId(r.data);
        EXPECT_FALSE(received.contains(id)) << "sent twice: " << id.toStdString();
        received.insert(id);
    }
    EXPECT_GE(received.size(), 30);
    EXPECT_LT(received.size(), 100);
    const auto sentRows = rows();
    // Compared below with the rows, the checker's own count and what the server received. With 36
    // marked, 36 rows and at most 37 received messages pass.
    int marked = 0;
    for (const QString &base : names) {
        SCOPED_TRACE(base.toStdString());
        EXPECT_FALSE(QFile::exists(server.out() + base + QStringLiteral(".out"))) << "nothing left to be sent again";
        if (job.isSent(base)) {
            ++marked;
            EXPECT_TRUE(received.contains(base)) << "marked sent but never reached the server";
            EXPECT_TRUE(QFile::exists(server.sent() + base + QStringLiteral(".KVE")));
            EXPECT_TRUE(sentRows.contains(base + QStringLiteral(".KVE")));
        } else {
            // This also covers messages the sender never got to try: they too are set aside as
            // failed, and the blind copies are kept because the message file itself doesn't hold
            // them.
            EXPECT_TRUE(QFile::exists(server.out() + base + QStringLiteral(".KVF")));
            EXPECT_TRUE(QFile::exists(server.out() + base + QStringLiteral(".LOG")));
            EXPECT_TRUE(QFile::exists(server.out() + base + QStringLiteral(".BCC")));
        }
    }
    EXPECT_EQ(sentRows.size(), marked);
    // At most the one message in flight when the server died reached it
    // without the sender hearing the answer.
    EXPECT_LE(received.size() - marked, 1);
    EXPECT_TRUE(check.output.contains(QStringLiteral("= Marked as sent %1 email messages.").arg(marked)));
}

// TEST_P only defines the tests; without an instantiation none of them would run.
KV_DB_INSTANTIATE(SendJobTest);
