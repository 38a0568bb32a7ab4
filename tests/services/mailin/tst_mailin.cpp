// The retrieve job end to end: the real programs (KvPop3, KvMailImport,
// KvMailSplit) against a real Dovecot POP3 server on 127.0.0.1, with a
// database of the full schema.

#include "mailcorpus.h"
#include "mailinchecks.h"
#include "mailinfixture.h"

#include <peers/dovecotpeer.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace kvtest::mailin;
using kvtest::peers::DovecotPeer;

namespace {

const QString user = QStringLiteral("helpdesk");
const QString password = QStringLiteral("pop-secret");

struct MailIn : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
        ASSERT_TRUE(peer.addUser(user, password).ok());
    }
    void fill(int count, int padding = 0)
    {
        for (int seq = 0; seq < count; ++seq)
            ASSERT_TRUE(peer.addMessage(user, messageFor(seq, padding)).ok());
        auto started = peer.start();
        ASSERT_TRUE(started.ok()) << started.error().toStdString() << peer.log().toStdString();
    }
    QString job(const QString &id, const QString &deleteFlag)
    {
        MailInFolders::Pop3Account account{peer.server(), user, password, deleteFlag};
        auto name = folders.writeRetrieveJob(id, account);
        EXPECT_TRUE(name.ok());
        return name.valueOr(QString());
    }
    static std::string show(const MailInFolders::Run &run) { return run.output.right(3000).toStdString(); }

    MailInFolders folders;
    DovecotPeer peer;
};

int countInFolder(const QString &folder, const QString &extension)
{
    return int(MailInFolders::files(folder, extension).size());
}

} // namespace

// 200 messages of every kind: fetched, imported and split; each is in the
// Inbox exactly once, the server is empty, the mail drop holds nothing.
TEST_F(MailIn, TwoHundredMixedMessagesArriveOnce)
{
    constexpr int count = 200;
    fill(count);
    const QString jobName = job(QStringLiteral("261217100000001"), QStringLiteral("1"));

    const auto fetched = folders.run(kvPop3Program(), {jobName});
    ASSERT_EQ(fetched.exitCode, 0) << show(fetched);
    EXPECT_TRUE(fetched.output.contains(QStringLiteral("= Retrieved 200 of 200 messages."))) << show(fetched);
    EXPECT_EQ(countInFolder(folders.mailDrop(), QStringLiteral(".EML")), count);
    EXPECT_EQ(peer.messageCount(user), 0);

    const auto imported = folders.run(kvMailImportProgram(), {jobName});
    ASSERT_EQ(imported.exitCode, 0) << show(imported);
    EXPECT_TRUE(imported.output.contains(QStringLiteral("= Imported 200 email messages."))) << show(imported);
    EXPECT_EQ(countInFolder(folders.mailDrop(), QStringLiteral(".EML")), 0);

    const auto split = folders.run(kvMailSplitProgram(), {QStringLiteral("/J"), jobName});
    ASSERT_EQ(split.exitCode, 0) << show(split);
    int attachments = 0, withAttachments = 0;
    for (int seq = 0; seq < count; ++seq) {
        attachments += attachmentCount(seq);
        withAttachments += attachmentCount(seq) > 0 ? 1 : 0;
    }
    EXPECT_TRUE(split.output.contains(QStringLiteral("Extracted %1 attachments").arg(attachments))) << show(split);
    EXPECT_EQ(countInFolder(folders.inbox(), QStringLiteral(".ATT")), withAttachments);
    EXPECT_EQ(countInFolder(folders.inbox(), QStringLiteral(".ORIG")), withAttachments);
    EXPECT_EQ(countInFolder(folders.inbox(), QStringLiteral(".part")), 0);

    const QString problems = inboxHoldsEachOnce(folders, count);
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

// The same on PostgreSQL.
TEST(MailInPostgreSQL, TwoHundredMixedMessagesArriveOnce)
{
    auto database = kvtest::TestDatabase::create(kvtest::Engine::PostgreSQL);
    if (!database)
        GTEST_SKIP() << database.error().toStdString();
    MailInFolders folders(std::move(database.value()));
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(user, password).ok());
    constexpr int count = 200;
    for (int seq = 0; seq < count; ++seq)
        ASSERT_TRUE(peer.addMessage(user, messageFor(seq)).ok());
    ASSERT_TRUE(peer.start().ok()) << peer.log().toStdString();
    const QString jobName = folders.writeRetrieveJob(QStringLiteral("261217100000005"),
                                                     {peer.server(), user, password, QStringLiteral("1")})
                                .valueOr(QString());
    for (const auto &[program, arguments] :
         {std::pair{kvPop3Program(), QStringList{jobName}}, std::pair{kvMailImportProgram(), QStringList{jobName}},
          std::pair{kvMailSplitProgram(), QStringList{QStringLiteral("/J"), jobName}}}) {
        const auto run = folders.run(program, arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output.right(3000).toStdString();
    }
    EXPECT_EQ(peer.messageCount(user), 0);
    const QString problems = inboxHoldsEachOnce(folders, count);
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

// The fetcher killed (SIGKILL) in the middle of its run and started again:
// nothing is lost and nothing comes twice, whether the messages are deleted
// on the server or left there.
class MailInKilled : public MailIn, public ::testing::WithParamInterface<const char *> {};

TEST_P(MailInKilled, FetcherKilledAndRunAgain)
{
    // Larger messages, more than the fetcher records in one go (16 MiB), so
    // that the kill falls after the first recorded batch and before the last.
    constexpr int count = 400;
    fill(count, 60000);
    const QString deleteFlag = QString::fromLatin1(GetParam());
    const QString jobName = job(QStringLiteral("261217100000002"), deleteFlag);

    QProcess fetcher;
    fetcher.setProcessEnvironment(folders.environment());
    fetcher.setProcessChannelMode(QProcess::MergedChannels);
    fetcher.start(kvPop3Program(), {jobName});
    ASSERT_TRUE(fetcher.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    while (countInFolder(folders.mailDrop(), QStringLiteral(".EML")) < 40 && timer.elapsed() < 60000
           && fetcher.state() == QProcess::Running)
        QThread::msleep(2);
    ASSERT_EQ(fetcher.state(), QProcess::Running) << "the fetcher ended before it could be killed";
    ::kill(pid_t(fetcher.processId()), SIGKILL);
    ASSERT_TRUE(fetcher.waitForFinished(10000));
    EXPECT_EQ(fetcher.exitStatus(), QProcess::CrashExit);
    const int before = countInFolder(folders.mailDrop(), QStringLiteral(".EML"));
    EXPECT_GE(before, 40);
    EXPECT_LT(before, count);

    const auto again = folders.run(kvPop3Program(), {jobName});
    ASSERT_EQ(again.exitCode, 0) << show(again);
    EXPECT_EQ(countInFolder(folders.mailDrop(), QStringLiteral(".TXT")), 0);
    EXPECT_EQ(countInFolder(folders.mailDrop(), QStringLiteral(".EML")), count) << show(again);
    EXPECT_EQ(peer.messageCount(user), deleteFlag == QLatin1String("1") ? 0 : count);

    // A further run takes nothing more (messages left on the server included).
    const auto third = folders.run(kvPop3Program(), {jobName});
    ASSERT_EQ(third.exitCode, 0) << show(third);
    EXPECT_EQ(countInFolder(folders.mailDrop(), QStringLiteral(".EML")), count);

    const auto imported = folders.run(kvMailImportProgram(), {jobName});
    ASSERT_EQ(imported.exitCode, 0) << show(imported);
    const auto split = folders.run(kvMailSplitProgram(), {QStringLiteral("/J"), jobName});
    ASSERT_EQ(split.exitCode, 0) << show(split);
    const QString problems = inboxHoldsEachOnce(folders, count);
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

INSTANTIATE_TEST_SUITE_P(DeleteFlag, MailInKilled, ::testing::Values("1", "0"),
                         [](const auto &info) { return std::string(info.param[0] == '1' ? "Delete" : "Leave"); });

// The importer killed in the middle of its run and started again: every
// message ends in the Inbox once, with one row.
TEST_F(MailIn, ImporterKilledAndRunAgain)
{
    constexpr int count = 200;
    fill(count);
    const QString jobName = job(QStringLiteral("261217100000003"), QStringLiteral("1"));
    ASSERT_EQ(folders.run(kvPop3Program(), {jobName}).exitCode, 0);

    QProcess importer;
    importer.setProcessEnvironment(folders.environment());
    importer.setProcessChannelMode(QProcess::MergedChannels);
    importer.start(kvMailImportProgram(), {jobName});
    ASSERT_TRUE(importer.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    while (countInFolder(folders.inbox(), QStringLiteral(".kve")) < 30 && timer.elapsed() < 60000
           && importer.state() == QProcess::Running)
        QThread::msleep(1);
    const bool killed = importer.state() == QProcess::Running;
    if (killed)
        ::kill(pid_t(importer.processId()), SIGKILL);
    ASSERT_TRUE(importer.waitForFinished(10000));
    RecordProperty("killed_after_inbox_files", killed ? countInFolder(folders.inbox(), QStringLiteral(".kve")) : -1);

    const auto again = folders.run(kvMailImportProgram(), {jobName});
    ASSERT_EQ(again.exitCode, 0) << show(again);
    EXPECT_EQ(countInFolder(folders.mailDrop(), QStringLiteral(".EML")), 0);
    const QString problems = inboxHoldsEachOnce(folders, count);
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

// The splitter killed in the middle of its run: every message is either still
// whole (its attachments inside) or split with its archive and ".ORIG"; the
// next run splits the rest and each message stays in the Inbox once.
TEST_F(MailIn, SplitterKilledAndRunAgain)
{
    constexpr int count = 200;
    fill(count, 20000);
    const QString jobName = job(QStringLiteral("261217100000004"), QStringLiteral("1"));
    ASSERT_EQ(folders.run(kvPop3Program(), {jobName}).exitCode, 0);
    ASSERT_EQ(folders.run(kvMailImportProgram(), {jobName}).exitCode, 0);

    QProcess splitter;
    splitter.setProcessEnvironment(folders.environment());
    splitter.setProcessChannelMode(QProcess::MergedChannels);
    splitter.start(kvMailSplitProgram(), {QStringLiteral("/J"), jobName});
    ASSERT_TRUE(splitter.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    while (countInFolder(folders.inbox(), QStringLiteral(".ATT")) < 20 && timer.elapsed() < 60000
           && splitter.state() == QProcess::Running)
        QThread::msleep(1);
    const bool killed = splitter.state() == QProcess::Running;
    if (killed)
        ::kill(pid_t(splitter.processId()), SIGKILL);
    ASSERT_TRUE(splitter.waitForFinished(10000));
    RecordProperty("killed_after_archives", killed ? countInFolder(folders.inbox(), QStringLiteral(".ATT")) : -1);

    // Each message file is whole or split, never in between.
    for (const QString &path : MailInFolders::files(folders.inbox(), QStringLiteral(".kve"))) {
        auto message = kv::mime::MimeMessage::parseFile(path);
        ASSERT_TRUE(message.ok()) << path.toStdString();
        const QString base = path.left(path.size() - 4);
        const int left = int(message.value().copy().takeAttachments().size());
        if (left == 0)
            continue; // no attachments, or split completely
        EXPECT_GT(left, 0);
        // Whole: the message still carries all of them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const int seq = bytes.mid(bytes.indexOf("X-Kv-Seq: ") + 10, 5).toInt();
        EXPECT_EQ(left, attachmentCount(seq)) << path.toStdString();
    }
    for (const QString &archive : MailInFolders::files(folders.inbox(), QStringLiteral(".ATT"))) {
        const QString base = archive.left(archive.size() - 4);
        EXPECT_TRUE(QFile::exists(base + QStringLiteral(".ORIG"))) << archive.toStdString();
    }

    const auto again = folders.run(kvMailSplitProgram(), {QStringLiteral("/J"), jobName});
    ASSERT_EQ(again.exitCode, 0) << show(again);
    int withAttachments = 0;
    for (int seq = 0; seq < count; ++seq)
        withAttachments += attachmentCount(seq) > 0 ? 1 : 0;
    EXPECT_EQ(countInFolder(folders.inbox(), QStringLiteral(".ATT")), withAttachments);
    EXPECT_EQ(countInFolder(folders.inbox(), QStringLiteral(".ORIG")), withAttachments);
    for (const QString &path : MailInFolders::files(folders.inbox(), QStringLiteral(".kve"))) {
        auto message = kv::mime::MimeMessage::parseFile(path);
        ASSERT_TRUE(message.ok());
        EXPECT_TRUE(message.value().copy().takeAttachments().isEmpty()) << path.toStdString();
    }
    const QString problems = inboxHoldsEachOnce(folders, count);
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

// Two importers started at once on one mail drop (two retrieve jobs): each
// message ends in the Inbox once with its file and one row, no temporary is
// left behind, and nothing is deleted from the drop that was not imported.
TEST_F(MailIn, TwoImportersAtOnceLoseNothing)
{
    constexpr int count = 200;
    fill(count);
    const QString first = job(QStringLiteral("261217100000006"), QStringLiteral("1"));
    const QString second = job(QStringLiteral("261217100000007"), QStringLiteral("1"));
    ASSERT_EQ(folders.run(kvPop3Program(), {first}).exitCode, 0);
    ASSERT_EQ(countInFolder(folders.mailDrop(), QStringLiteral(".EML")), count);

    // The output goes to files: a pipe that nobody reads while the test
    // waits for the other program would stop the program writing to it.
    QTemporaryDir logs;
    QProcess a, b;
    for (auto &[process, jobName] : {std::pair<QProcess *, QString>{&a, first}, std::pair<QProcess *, QString>{&b, second}}) {
        process->setProcessEnvironment(folders.environment());
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(logs.filePath(jobName));
        process->start(kvMailImportProgram(), {jobName});
    }
    for (QProcess *process : {&a, &b}) {
        ASSERT_TRUE(process->waitForFinished(120000));
        QFile log(logs.filePath(process->arguments().first()));
        EXPECT_EQ(process->exitCode(), 0) << (log.open(QIODevice::ReadOnly) ? log.readAll().right(3000).toStdString() : "");
    }
    EXPECT_EQ(countInFolder(folders.mailDrop(), QStringLiteral(".EML")), 0);
    // Only the splitter's queue (one file a batch) may wait there; no copy.
    QStringList hidden = QDir(folders.inbox()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    hidden = hidden.filter(QRegularExpression(QStringLiteral("^(?!\\.kvsplit-todo\\.\\d+-[0-9a-f]+$)")));
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(' ')).toStdString();
    const QString problems = inboxHoldsEachOnce(folders, count);
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

// A retrieve job whose splitter never ran (the job was cut short after the
// import): the splitter of the next job splits those messages as well.
TEST_F(MailIn, SplitterOfTheNextJobSplitsWhatAnEarlierJobLeft)
{
    constexpr int count = 40;
    fill(count, 2000);
    const QString first = job(QStringLiteral("261217100000008"), QStringLiteral("1"));
    ASSERT_EQ(folders.run(kvPop3Program(), {first}).exitCode, 0);
    ASSERT_EQ(folders.run(kvMailImportProgram(), {first}).exitCode, 0);
    ASSERT_EQ(countInFolder(folders.inbox(), QStringLiteral(".ATT")), 0);

    const QString second = job(QStringLiteral("261217100000009"), QStringLiteral("1"));
    for (const auto &[program, arguments] :
         {std::pair{kvPop3Program(), QStringList{second}}, std::pair{kvMailImportProgram(), QStringList{second}},
          std::pair{kvMailSplitProgram(), QStringList{QStringLiteral("/J"), second}}}) {
        const auto run = folders.run(program, arguments);
        ASSERT_EQ(run.exitCode, 0) << show(run);
    }
    int withAttachments = 0;
    for (int seq = 0; seq < count; ++seq)
        withAttachments += attachmentCount(seq) > 0 ? 1 : 0;
    ASSERT_GT(withAttachments, 0);
    EXPECT_EQ(countInFolder(folders.inbox(), QStringLiteral(".ATT")), withAttachments);
    EXPECT_EQ(countInFolder(folders.inbox(), QStringLiteral(".ORIG")), withAttachments);
    const QString problems = inboxHoldsEachOnce(folders, count);
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}
