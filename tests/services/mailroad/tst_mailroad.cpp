// One message in, one message out and one overdue inquiry, each taken down
// its whole road by the scheduler's plans and the real job programs.

#include "mailroadfixture.h"

#include <peers/dovecotpeer.h>
#include <peers/smtppeer.h>

#include <services/common/jobscripts.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::scheduler;
using kvtest::peers::DovecotPeer;
using kvtest::peers::SmtpPeer;
using kvtest::scheduler::SchedulerFolders;
using kvtest::mailroad::idle;
using kvtest::mailroad::waitUntil;

namespace {

QByteArray inboundMessage()
{
    return "From: Carla Customer <carla@customer.example>\r\n"
           "To: help@example.org\r\n"
           "Subject: Printer on fire\r\n"
           "Date: Wed, 04 Mar 2026 10:00:00 +0000\r\n"
           "Message-ID: <inbound-1@customer.example>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
           "\r\n"
           "--b1\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n"
           "It really is. A photo is attached.\r\n"
           "--b1\r\n"
           "Content-Type: application/octet-stream; name=\"fire.bin\"\r\n"
           "Content-Disposition: attachment; filename=\"fire.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n"
           "AAECAwQFBgcICQoLDA0ODw==\r\n"
           "--b1--\r\n";
}

QByteArray outboundMessage()
{
    return "From: Help Desk <help@example.org>\r\n"
           "To: carla@customer.example\r\n"
           "Subject: Your inquiry 00042\r\n"
           "Date: Wed, 04 Mar 2026 10:05:00 +0000\r\n"
           "Message-ID: <outbound-1@example.org>\r\n"
           "\r\n"
           "We are on it.\r\n";
}

} // namespace

TEST(MailRoad, SchedulerRunsTheWholeRoadThroughTheRealPrograms)
{
    for (const QString &p : kvtest::mailroad::jobPrograms())
        if (!QFileInfo(p).isExecutable())
            GTEST_SKIP() << "job program not built: " << p.toStdString();

    // The registry of this test names the server folder for every program it starts.
    QTemporaryDir xdg;
    ASSERT_TRUE(xdg.isValid());
    qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
    qputenv("KV_CONSOLE_COLOUR", "0");
    SchedulerFolders f;
    ASSERT_TRUE(f.valid()) << f.error().toStdString();
    kv::registry::IniRegistry registry(xdg.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
    ASSERT_TRUE(registry.writeString(kv::registry::productKey(), kv::registry::serverDirValue(), f.serverDir()));

    // The program folder: the job programs in bin/, the default job scripts in jobs/.
    const QString bin = kv::services::binFolder(f.programDir()) + QLatin1Char('/');
    QDir().mkpath(bin);
    for (const QString &p : kvtest::mailroad::jobPrograms())
        ASSERT_TRUE(QFile::link(p, bin + QFileInfo(p).fileName()));

    DovecotPeer pop3;
    ASSERT_TRUE(pop3.addUser(QStringLiteral("kvuser"), QStringLiteral("pop-secret")));
    ASSERT_TRUE(pop3.addMessage(QStringLiteral("kvuser"), inboundMessage()));
    auto popStarted = pop3.start();
    ASSERT_TRUE(popStarted) << popStarted.error().toStdString();
    SmtpPeer smtp;
    auto smtpStarted = smtp.start();
    ASSERT_TRUE(smtpStarted) << smtpStarted.error().toStdString();

    // Every day closed until 08:00, then open to e-mail and escalation.
    QString plans = QStringLiteral("ScheduleAdvanced=-1");
    for (const char *day : {"Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"})
        plans += QStringLiteral("\nAdvSch%1=%2%3").arg(QLatin1String(day), QString(8, QLatin1Char('N')), QString(16, QLatin1Char('Y')));
    f.setGroup(QStringLiteral("SCHEDULER"), plans);
    f.setGroup(QStringLiteral("POSTOFFICE"),
               QStringLiteral("SENDMETHOD=POSTOFFICE\nPOP3CheckFrequency=5\nMAILSERVER=%1\nMAILUSER=kvuser\n"
                              "MAILPASSWORD=pop-secret\nDeleteMsgsFromServer=-1\nSmtpServer=%2\nUseSmtpLogon=1\n"
                              "ManagedEmailAddress=help@example.org")
                   .arg(pop3.server(), smtp.server()));
    f.setGroup(QStringLiteral("ESCSERVER"),
               QStringLiteral("UseEscSvr=-1\nEscInterval=15\nEMailNotification=2\nEscSvrSMTPSendAuth=-1\n"
                              "EscSvrSMTPServer=%1\nEscSvrSMTPFromAddress=escalation@example.org\n"
                              "EscSvrSMTPFromDisplay=Escalations")
                   .arg(smtp.server()));

    // An overdue inquiry: Normal escalates to Urgent, whose notice goes to the boss.
    auto db = f.database();
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM PRIORITY")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO PRIORITY (PRIORITY_ID, ESCDESC, ESCAFTER, ESCCODE, EMAIL_USER, EMAIL) "
                                           "VALUES (1, 'Normal', '1 Hours', 2, 0, NULL), "
                                           "(2, 'Urgent', '30 Mins', 0, 1, 'boss@example.org')")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO INQUIRY (INQUIRY_ID, INQNO, PRIORITY_ID, ESCPRI, NOPER, ESCDATE, "
                                           "FINISHED, STATE, CONNAME) VALUES (42, '00042', 1, 2, 'ADMIN', :d, 0, 'P', 'Carla')"),
                            {{QStringLiteral(":d"), QDateTime::currentDateTime().addSecs(-3600)}}));

    // A message the client left in the Out folder.
    {
        QFile out(f.outbox() + QStringLiteral("0000000000ABCDEF.kve"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(outboundMessage());
    }

    auto options = f.options();
    f.now = QDateTime(QDate::currentDate(), QTime(7, 59, 58));
    auto created = TMainData::create(options);
    ASSERT_TRUE(created) << created.error().toStdString();
    TMainData &data = *created.value();
    SchedulerCore core(data, {});
    core.start(false);
    ASSERT_TRUE(core.scheduleEnabled()) << core.log().plainText().toStdString();

    // Before eight nothing runs; at eight the first tick makes a send job for
    // the outbox, a mail check and an escalation run.
    core.tick();
    f.now = f.now.addSecs(1);
    core.tick();
    EXPECT_EQ(data.RunningJobCount(), 0);
    EXPECT_EQ(core.nextCheckMailTime(), QDateTime(f.now.date(), QTime(8, 0)));
    f.now = f.now.addSecs(1);
    core.tick();
    EXPECT_EQ(data.RunningJobCount(), 3) << core.log().plainText().toStdString();
    const bool finished = waitUntil([&] { return idle(core); }, 120000);
    const QString log = core.log().plainText();
    ASSERT_TRUE(finished) << log.toStdString();

    // In: the POP3 message is an EMAILINBOX row with its file in the Inbox.
    auto inbox = db->query(QStringLiteral("SELECT EMAILMESSAGE, SUBJECT, EMAILFROM FROM EMAILINBOX"));
    ASSERT_TRUE(inbox);
    ASSERT_EQ(inbox.value()->rowCount(), 1) << log.toStdString();
    EXPECT_EQ(inbox.value()->value(QStringLiteral("SUBJECT")).toString(), QStringLiteral("Printer on fire"));
    EXPECT_TRUE(QFile::exists(f.serverDir() + QStringLiteral("PostOfficeBoxes/In/")
                              + inbox.value()->value(QStringLiteral("EMAILMESSAGE")).toString()));
    EXPECT_EQ(pop3.messageCount(QStringLiteral("kvuser")), 0);
    // The splitter took the attachment into the archive beside the message.
    const QString base = inbox.value()->value(QStringLiteral("EMAILMESSAGE")).toString().section(QLatin1Char('.'), 0, 0);
    EXPECT_TRUE(QFile::exists(f.serverDir() + QStringLiteral("PostOfficeBoxes/In/") + base + QStringLiteral(".ATT")))
        << QDir(f.serverDir() + QStringLiteral("PostOfficeBoxes/In/")).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();

    // Out: the outbox message reached the SMTP server and is filed as sent.
    ASSERT_TRUE(smtp.waitForReceived(2, 10000)) << log.toStdString();
    bool outboundSeen = false, noticeSeen = false;
    for (const auto &r : smtp.received()) {
        if (r.data.contains("Subject: Your inquiry 00042"))
            outboundSeen = r.recipients == QStringList{QStringLiteral("carla@customer.example")};
        if (r.data.contains("Subject: Inquiry 00042 has escalated to Urgent"))
            noticeSeen = r.recipients == QStringList{QStringLiteral("boss@example.org")};
    }
    EXPECT_TRUE(outboundSeen);
    EXPECT_TRUE(noticeSeen);
    auto sent = db->query(QStringLiteral("SELECT FILENAME FROM EMAILSENTBOX"));
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent.value()->rowCount(), 1) << log.toStdString();
    EXPECT_EQ(sent.value()->value(QStringLiteral("FILENAME")).toString().toUpper(), QStringLiteral("0000000000ABCDEF.KVE"));
    EXPECT_TRUE(QFile::exists(f.serverDir() + QStringLiteral("PostOfficeBoxes/Sent/0000000000ABCDEF.KVE")));
    EXPECT_TRUE(QDir(f.outbox()).entryList(QDir::Files).isEmpty()) << QDir(f.outbox()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();

    // Escalated: Urgent now, with the notice sent by the job's own SMTP step.
    auto pri = db->scalar(QStringLiteral("SELECT PRIORITY_ID FROM INQUIRY WHERE INQUIRY_ID = 42"));
    ASSERT_TRUE(pri);
    EXPECT_EQ(pri.value().toInt(), 2);

    // The job programs' notices reached the log.
    EXPECT_TRUE(log.contains(QStringLiteral("Escalating 00042: Normal -> Urgent"))) << log.toStdString();

    // Five minutes later by the scheduler's clock the next mail check runs; nothing is left on the server.
    f.now = f.now.addSecs(300);
    core.tick();
    EXPECT_TRUE(waitUntil([&] { return idle(core); }, 60000));
    EXPECT_EQ(core.log().plainText().count(QStringLiteral("Launching Check Email Job")), 2);
    auto inboxAgain = db->scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX"));
    ASSERT_TRUE(inboxAgain);
    EXPECT_EQ(inboxAgain.value().toInt(), 1);

    core.shutDown();
    EXPECT_TRUE(QFile::exists(logFileName(f.programDir(), f.now.date())));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
