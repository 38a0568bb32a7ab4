// The client writes a message into the Out folder; the scheduler's rename,
// KvSendLimit and KvSmtp take it to the SMTP server, which must receive every
// part byte for byte, the blind copy only in the envelope.
#include "mailoutfixture.h"

#include <backend/emailpostoffice.h>
#include <dbfixture.h>
#include <mime/mimemessage.h>
#include <newdb/newdatabase.h>
#include <peers/smtppeer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvtest::mailout;
using kvtest::peers::SmtpPeer;

namespace {

class MailRoundTrip : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("first-Password-1");
        auto created = kv::newdb::createSchema(*db, o);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(server.path() + QStringLiteral("Configuration")));
        ASSERT_TRUE(QFile::copy(testDb->writeUdl(QStringLiteral("KvConfig.udl")),
                                server.path() + QStringLiteral("Configuration/KvConfig.udl")));
        ASSERT_TRUE(QDir().mkpath(server.out()));
        ASSERT_TRUE(QDir().mkpath(server.sent()));
    }

    QProcessEnvironment scriptEnvironment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("KVJOBQUEUE"), server.jobQueue());
        env.insert(QStringLiteral("KVEMAILOUTBOXDIR"), server.out());
        env.insert(QStringLiteral("KVEMAILSENTDIR"), server.sent());
        return env;
    }

    ServerFolder server;
};

// Leaf parts in tree order with their decoded content.
QList<QPair<QString, QByteArray>> leafParts(const kv::mime::MimeMessage &m)
{
    QList<QPair<QString, QByteArray>> out;
    std::function<void(const kv::mime::MimePart &)> walk = [&](const kv::mime::MimePart &p) {
        if (p.children.isEmpty())
            out.append({p.contentType + QLatin1Char('|') + p.fileName, m.content(p.path).valueOr(QByteArray())});
        for (const auto &c : p.children)
            walk(c);
    };
    walk(m.structure());
    return out;
}

} // namespace

TEST_P(MailRoundTrip, BackEndMessageArrivesWithEveryPartIntact)
{
    SmtpPeer peer;
    auto started = peer.start();
    ASSERT_TRUE(started.ok()) << started.error().toStdString();

    QTemporaryDir files;
    const QString attachment = files.filePath(QStringLiteral("log file.bin"));
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char(i * 7 % 256));
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(binary);
    }

    kv::mail::PostOfficeSender sender;
    sender.hasUser = true;
    sender.emailIdentity = QStringLiteral("Desk, Help");
    sender.managedEmailAddress = QStringLiteral("desk@example.test");
    sender.outFolder = server.out();
    kv::mail::TEmailPostOfficeSystem system(sender);
    auto message = system.CreateMessage();
    message->SetTo(QStringLiteral("carla@example.test; dan@example.test"));
    message->SetCC(QStringLiteral("cc@example.test"));
    message->SetBCC(QStringLiteral("boss@example.test"));
    message->SetSubject(QStringLiteral("Inquiry 00042 referred to you — Größe"));
    message->SetBody(QStringLiteral("Hello,\n.\nA line with a dot alone above, and é.\n"));
    message->AddAttachment(attachment);
    auto written = message->Send();
    ASSERT_TRUE(written) << written.error().toStdString();
    auto original = kv::mime::MimeMessage::parseFile(*written);
    ASSERT_TRUE(original);

    // The scheduler takes the message into a job by renaming it.
    const QString base = QFileInfo(*written).completeBaseName();
    ASSERT_TRUE(QFile::rename(*written, server.out() + base + QStringLiteral(".out")));
    const QString job = server.writeSendJob({base}, peer.server());

    const RunResult limit = server.runProgram(QStringLiteral("KvSendLimit"), {job, QStringLiteral("100")}, scriptEnvironment());
    EXPECT_EQ(limit.exitCode, 0) << limit.output.toStdString();
    const RunResult smtp = server.runProgram(QStringLiteral("KvSmtp"), {job});
    EXPECT_EQ(smtp.exitCode, 0) << smtp.output.toStdString();
    ASSERT_TRUE(peer.waitForReceived(1, 10000)) << smtp.output.toStdString();

    const auto received = peer.received().first();
    EXPECT_EQ(received.mailFrom, QStringLiteral("desk@example.test"));
    QStringList recipients = received.recipients;
    recipients.sort();
    EXPECT_EQ(recipients, (QStringList{QStringLiteral("boss@example.test"), QStringLiteral("carla@example.test"),
                                       QStringLiteral("cc@example.test"), QStringLiteral("dan@example.test")}));
    EXPECT_FALSE(received.data.contains("boss@example.test"));
    auto arrived = kv::mime::MimeMessage::parse(received.data);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->subject(), original->subject());
    ASSERT_EQ(arrived->from().size(), 1);
    EXPECT_EQ(arrived->from().first().name, QStringLiteral("Desk, Help"));
    const auto sentParts = leafParts(*original);
    const auto gotParts = leafParts(*arrived);
    ASSERT_EQ(gotParts.size(), 2);
    EXPECT_EQ(gotParts, sentParts);
    EXPECT_EQ(gotParts[1].second, binary);
}

KV_DB_INSTANTIATE(MailRoundTrip);
