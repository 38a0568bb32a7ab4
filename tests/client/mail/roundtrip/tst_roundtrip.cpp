// The client writes a message into the Out folder; the scheduler's rename,
// KvSendLimit and KvSmtp take it to the SMTP server, which must receive every
// part byte for byte, the blind copy only in the envelope.
#include "mailoutfixture.h"

#include <backend/emailpostoffice.h>
#include <compose/emailcomposer.h>
#include <prompter/scriptedprompter.h>
#include <dbfixture.h>
#include <mime/mimemessage.h>
#include <newdb/newdatabase.h>
#include <peers/smtppeer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kvtest::mailout;
using kvtest::peers::SmtpPeer;

namespace {

// Takes a message from the composing classes through the sending programs to a test SMTP peer and
// compares what arrives with what was written. The fixture prepares a server folder with its
// configuration, Out and Sent directories. A test then writes the message, renames it to .out,
// writes a job naming it, runs KvSendLimit and KvSmtp on that job in this order, and waits for the
// peer. leafParts() flattens the written and the received message alike, so that their content can
// be compared part by part.
class MailRoundTrip : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // An ASSERT or skip in the base class does not leave this function, so stop here before db
        // and testDb are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("first-Password-1");
        auto created = kv::newdb::createSchema(*db, o);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        // The folder comes first: QFile::copy creates no directories, and it returns false when
        // the target already exists.
        ASSERT_TRUE(QDir().mkpath(server.path() + QStringLiteral("Configuration")));
        ASSERT_TRUE(QFile::copy(testDb->writeUdl(QStringLiteral("KvConfig.udl")),
                                server.path() + QStringLiteral("Configuration/KvConfig.udl")));
        // Messages are written to this folder and renamed within it, so it must exist before a
        // test sends anything.
        ASSERT_TRUE(QDir().mkpath(server.out()));
        ASSERT_TRUE(QDir().mkpath(server.sent()));
    }

    // Holds just these three variables, since a default QProcessEnvironment starts empty and not
    // as a copy of the test's own. The tests pass it to KvSendLimit and run KvSmtp without it.
    QProcessEnvironment scriptEnvironment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("KVJOBQUEUE"), server.jobQueue());
        env.insert(QStringLiteral("KVEMAILOUTBOXDIR"), server.out());
        env.insert(QStringLiteral("KVEMAILSENTDIR"), server.sent());
        return env;
    }

    // A new folder for each test, so no message or job is left over from another one.
    ServerFolder server;
};

// Leaf parts in tree order with their decoded content.
QList<QPair<QString, QByteArray>> leafParts(const kv::mime::MimeMessage &m)
{
    // Pairs "type|file name" with the decoded bytes, so a part without a file name gives a key
    // such as "text/plain|". Decoding first makes the comparison independent of the transfer
    // encoding.
    QList<QPair<QString, QByteArray>> out;
    // A std::function, because the lambda calls itself: it needs a named type and captures its own
    // variable by reference.
    std::function<void(const kv::mime::MimePart &)> walk = [&](const kv::mime::MimePart &p) {
        // Containers add nothing themselves. Content that cannot be decoded counts as empty bytes,
        // which is why the tests also compare attachments with their source data.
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
    // The peer has to be listening before the job is written, as the job carries its address.
    auto started = peer.start();
    ASSERT_TRUE(started.ok()) << started.error().toStdString();

    QTemporaryDir files;
    // The space in the name checks that the file name survives in the part's headers.
    const QString attachment = files.filePath(QStringLiteral("log file.bin"));
    QByteArray binary;
    // 7 has no common factor with 256, so any 256 steps in a row give every byte value once. With
    // 5000 bytes that includes NUL, CR and LF, which a text-minded transfer would damage.
    for (int i = 0; i < 5000; ++i)
        binary.append(char(i * 7 % 256));
    {
        // The inner block ends the file's life, which closes and flushes it before it is attached.
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(binary);
    }

    kv::mail::PostOfficeSender sender;
    sender.hasUser = true;
    // The comma would split the name into two addresses if it were written unquoted in the From
    // header.
    sender.emailIdentity = QStringLiteral("Desk, Help");
    sender.managedEmailAddress = QStringLiteral("desk@example.test");
    sender.outFolder = server.out();
    kv::mail::TEmailPostOfficeSystem system(sender);
    auto message = system.CreateMessage();
    // Two addresses in To, divided by a semicolon; with the copy and the blind copy the envelope
    // must list four.
    message->SetTo(QStringLiteral("carla@example.test; dan@example.test"));
    message->SetCC(QStringLiteral("cc@example.test"));
    message->SetBCC(QStringLiteral("boss@example.test"));
    message->SetSubject(QStringLiteral("Inquiry 00042 referred to you — Größe"));
    // A line holding just a dot ends the message in SMTP unless the sender doubles it, so this
    // body would arrive cut short if that were missed.
    message->SetBody(QStringLiteral("Hello,\n.\nA line with a dot alone above, and é.\n"));
    message->AddAttachment(attachment);
    // Send() writes the message as a file and returns its path; nothing has gone over the network
    // yet.
    auto written = message->Send();
    ASSERT_TRUE(written) << written.error().toStdString();
    // Parsed now because the path is no longer valid after the rename below.
    auto original = kv::mime::MimeMessage::parseFile(*written);
    ASSERT_TRUE(original);

    // The scheduler takes the message into a job by renaming it.
    const QString base = QFileInfo(*written).completeBaseName();
    // completeBaseName() drops only the last extension, so a name such as "a.b.x" becomes
    // "a.b.out". The job refers to the message by that base name.
    ASSERT_TRUE(QFile::rename(*written, server.out() + base + QStringLiteral(".out")));
    const QString job = server.writeSendJob({base}, peer.server());

    const RunResult limit = server.runProgram(QStringLiteral("KvSendLimit"), {job, QStringLiteral("100")}, scriptEnvironment());
    EXPECT_EQ(limit.exitCode, 0) << limit.output.toStdString();
    const RunResult smtp = server.runProgram(QStringLiteral("KvSmtp"), {job});
    EXPECT_EQ(smtp.exitCode, 0) << smtp.output.toStdString();
    // Waits up to ten seconds for one message. Without it first() could be called on an empty
    // list.
    ASSERT_TRUE(peer.waitForReceived(1, 10000)) << smtp.output.toStdString();

    const auto received = peer.received().first();
    // The envelope sender is the bare address, without the display name.
    EXPECT_EQ(received.mailFrom, QStringLiteral("desk@example.test"));
    QStringList recipients = received.recipients;
    // Sorted because the order of the recipients is not part of the check; the expected list is
    // alphabetical.
    recipients.sort();
    EXPECT_EQ(recipients, (QStringList{QStringLiteral("boss@example.test"), QStringLiteral("carla@example.test"),
                                       QStringLiteral("cc@example.test"), QStringLiteral("dan@example.test")}));
    // The blind copy is among the recipients above but must not occur anywhere in the transmitted
    // text.
    EXPECT_FALSE(received.data.contains("boss@example.test"));
    auto arrived = kv::mime::MimeMessage::parse(received.data);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->subject(), original->subject());
    ASSERT_EQ(arrived->from().size(), 1);
    EXPECT_EQ(arrived->from().first().name, QStringLiteral("Desk, Help"));
    const auto sentParts = leafParts(*original);
    const auto gotParts = leafParts(*arrived);
    // The body and the attachment. The size is asserted first because index 1 is read below.
    ASSERT_EQ(gotParts.size(), 2);
    EXPECT_EQ(gotParts, sentParts);
    // Compared with the bytes made above and not with the written file, so damage done while
    // writing would show as well.
    EXPECT_EQ(gotParts[1].second, binary);
}

TEST_P(MailRoundTrip, AComposedMessageArrivesWithItsBodyAndAttachmentsByteForByte)
{
    SmtpPeer peer;
    auto started = peer.start();
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    // Deleting first leaves exactly one POSTOFFICE row, whether or not the new schema came with
    // one.
    exec(QStringLiteral("DELETE FROM GlobalSettings WHERE DataKey = 'POSTOFFICE'"));
    // The managed address becomes the envelope sender. The setting callback below answers only for
    // SENDMETHOD, so the address has to come from this row.
    exec(QStringLiteral("INSERT INTO GlobalSettings (DataKey, Data) VALUES ('POSTOFFICE', 'SENDMETHOD=POSTOFFICE\r\nManagedEmailAddress=desk@example.test')"));

    QTemporaryDir files;
    QByteArray binary;
    // 31 is odd, so the values again run through all 256 bytes: i = 0 gives 7 and i = 9 gives 286
    // - 256 = 30.
    for (int i = 0; i < 70000; ++i)
        binary.append(char((i * 31 + 7) % 256));
    // The attachment has its own lone dot and CRLF line ends, plus the two UTF-8 bytes of é, so a
    // change of line ends or character set would show.
    const QByteArray text = "first line\r\n.\r\nlast line, with \xc3\xa9\r\n";
    const QString binaryPath = files.filePath(QStringLiteral("dump.bin"));
    const QString textPath = files.filePath(QStringLiteral("notes.txt"));
    // f is destroyed at the end of each pass, so both files are complete on disk before they are
    // attached.
    for (const auto &[path, bytes] : {std::pair{binaryPath, binary}, std::pair{textPath, text}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    kv::prompt::ScriptedPrompter prompter;
    kv::mail::ComposerServices s;
    s.connection = db;
    s.prompter = &prompter;
    s.user.emailIdentity = QStringLiteral("Help Desk");
    // Any other group or key gets an empty string, as a setting that was never made.
    s.setting = [](const QString &group, const QString &key) {
        return group == QLatin1String("POSTOFFICE") && key == QLatin1String("SENDMETHOD") ? QStringLiteral("POSTOFFICE") : QString();
    };
    s.outFolder = server.out();
    s.programVersion = QStringLiteral("5.0.0.0");
    kv::mail::EmailComposer composer(s);
    composer.prepare();
    composer.subject = QStringLiteral("Your inquiry — Größe");
    // Only HTML is supplied. The plain text alternative found at the end is made from it by the
    // composer.
    composer.document().setHtml(QStringLiteral("<p>Hello <b>Carla</b>,</p><p>the fix is attached.</p>"));
    // The order of these two calls fixes the order of the parts: the binary file at index 2, the
    // text at index 3.
    composer.AddAttachmentItem({}, binaryPath);
    composer.AddAttachmentItem({}, textPath);
    // The quoted comma belongs to Dan's name, while the one before it divides the addresses. The
    // empty argument means no open copy.
    ASSERT_TRUE(composer.SendComposedMessage(QStringLiteral("carla@example.test, \"Dan, D\" <dan@example.test>"), {},
                                             QStringLiteral("boss@example.test")))
        << prompter.texts().join(QLatin1Char('|')).toStdString();
    // One file serves all three recipients; the blind copy gets no message of its own.
    ASSERT_EQ(composer.writtenFiles().size(), 1);
    const QString written = composer.writtenFiles().first();
    auto original = kv::mime::MimeMessage::parseFile(written);
    ASSERT_TRUE(original);

    const QString base = QFileInfo(written).completeBaseName();
    ASSERT_TRUE(QFile::rename(written, server.out() + base + QStringLiteral(".out")));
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
                                       QStringLiteral("dan@example.test")}));
    EXPECT_FALSE(received.data.contains("boss@example.test"));
    auto arrived = kv::mime::MimeMessage::parse(received.data);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->subject(), QStringLiteral("Your inquiry — Größe"));
    // value() returns an empty entry when the index is missing, so a lost address fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(arrived->from().value(0).name, QStringLiteral("Help Desk"));
    EXPECT_EQ(arrived->to().value(1).name, QStringLiteral("Dan, D"));
    const auto sentParts = leafParts(*original);
    const auto gotParts = leafParts(*arrived);
    // The plain and HTML alternatives, then the two files in the order attached.
    ASSERT_EQ(gotParts.size(), 4);
    // Compares type, file name, order and decoded bytes of the parts in one go.
    EXPECT_EQ(gotParts, sentParts);
    EXPECT_TRUE(arrived->htmlBody().contains(QStringLiteral("<b>Carla</b>")) || arrived->htmlBody().contains(QStringLiteral("Carla")));
    EXPECT_TRUE(arrived->plainBody().contains(QStringLiteral("the fix is attached.")));
    // The source bytes again, so equal damage in the written and the received message cannot pass.
    EXPECT_EQ(gotParts[2].second, binary);
    EXPECT_EQ(gotParts[3].second, text);
}

// Supplies the database parameter with which both round trips run.
KV_DB_INSTANTIATE(MailRoundTrip);
