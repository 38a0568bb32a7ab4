// Job files under hostile or large content: counts that do not match the
// entries, long lists cut in one write, values Windows-1252 cannot hold and
// passwords that must not be readable by others or outlive their job.

#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace kv::services;

namespace {

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sendJobText(int entries, const QByteArray &count)
{
    QByteArray text = "[jobinfo]\r\ntype=emailsend\r\n[email]\r\ncount=" + count + "\r\n";
    for (int n = 1; n <= entries; ++n)
        text += "MSG" + QByteArray::number(n) + "=M" + QByteArray::number(n) + "\r\n";
    return text;
}

// Counts the files renamed into `name` in a folder while it lives: every
// atomic write of a file ends with one such rename.
class RenameCounter {
public:
    RenameCounter(const QString &folder, QString name) : m_name(std::move(name))
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~RenameCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    int renames()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && QFile::decodeName(event->name) == m_name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return m_count;
    }

private:
    QString m_name;
    int m_fd = -1;
    int m_count = 0;
};

} // namespace

// A count far beyond the entries (or beyond what a number holds) reads as the
// entries present; nothing walks the numbers in between.
TEST(JobFileCounts, CountsAreCheckedAgainstTheEntriesPresent)
{
    struct Case {
        const char *name;
        QByteArray count;
        int entries;
        int expectedCount;
        int expectedListed;
    };
    const Case cases[] = {
        {"two thousand million", "2000000000", 3, 3, 3},
        {"largest int", "2147483647", 2, 2, 2},
        {"beyond int", "99999999999999", 2, 2, 2},
        {"negative", "-5", 2, 0, 0},
        {"not a number", "many", 2, 0, 0},
        {"lower than the entries", "1", 3, 1, 1},
        {"exact", "3", 3, 3, 3},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("j.JOB"));
        writeText(path, sendJobText(c.entries, c.count));
        JobFile job(path);
        EXPECT_EQ(job.messageCount(), c.expectedCount) << c.name;
        EXPECT_EQ(job.listedMessages().size(), c.expectedListed) << c.name;
    }
}

// Entries with other spellings are not list entries, and the list comes back
// in number order whatever the order in the file.
TEST(JobFileCounts, OnlyNumberedEntriesInNumberOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.JOB"));
    writeText(path, "[email]\r\ncount=2000000000\r\nMSG10=J\r\nmsg2=B\r\nMSG01=x\r\nMSG0=x\r\nMSG=x\r\nMSGx=x\r\n"
                    "MSG1=A\r\nMSG3=\r\n");
    const auto list = JobFile(path).listedMessages();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].index, 1);
    EXPECT_EQ(list[0].name, QStringLiteral("A"));
    EXPECT_EQ(list[1].name, QStringLiteral("B"));
    EXPECT_EQ(list[2].index, 10);
    EXPECT_EQ(JobFile(path).messageCount(), 10);
}

// Appending after a count of the largest number, or one far too high, puts
// the new entry where readers find it instead of overflowing or leaving it
// beyond millions of empty numbers.
TEST(JobFileCounts, AppendingAfterAHugeCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.JOB"));
    writeText(path, "[jobinfo]\r\ntype=escalation\r\n[email]\r\ncount=2147483647\r\nMSG1=A.ESM\r\n"
                    "[IMPORTED]\r\nCount=2000000000\r\nMSG1=/in/1.kve\r\n");
    JobFile job(path);
    ASSERT_TRUE(job.addMessage(QStringLiteral("B.ESM")).ok());
    EXPECT_EQ(job.messageCount(), 2);
    const auto list = job.listedMessages();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].name, QStringLiteral("B.ESM"));
    ASSERT_TRUE(job.addImportedFile(QStringLiteral("/in/2.kve")).ok());
    EXPECT_EQ(job.importedFiles(), (QStringList{QStringLiteral("/in/1.kve"), QStringLiteral("/in/2.kve")}));
}

// Cutting a list of 5,000 (with a count of 2,000,000,000) is one write of the
// job file, not one per emptied entry, and hands back exactly the names cut.
TEST(JobFileCounts, LimitingALongListIsOneWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.JOB"));
    writeText(path, sendJobText(5000, "2000000000"));
    JobFile job(path);
    RenameCounter counter(dir.path(), QStringLiteral("j.JOB"));
    ASSERT_TRUE(counter.ok());
    const auto cut = job.limitMessages(50);
    ASSERT_TRUE(cut.ok()) << cut.error().toStdString();
    EXPECT_EQ(counter.renames(), 1);
    ASSERT_EQ(cut->size(), 4950);
    EXPECT_EQ(cut->first(), QStringLiteral("M51"));
    EXPECT_EQ(cut->last(), QStringLiteral("M5000"));
    EXPECT_EQ(job.messageCount(), 50);
    EXPECT_EQ(job.listedMessages().size(), 50);
    EXPECT_EQ(job.ini().readString(QStringLiteral("email"), QStringLiteral("MSG5000"), QStringLiteral("x")), QString());
}

// A value Windows-1252 cannot hold is kept whole: the job file is written as
// UTF-8 after a byte-order mark and reads back unchanged; later changes keep
// it so. A job whose values all fit stays Windows-1252.
TEST(JobFileEncoding, ValuesOutsideWindows1252AreKeptWhole)
{
    QTemporaryDir dir;
    const QString outbox = QString::fromUtf8("/srv/Поддержка/EMail/PostOfficeBoxes/Out/");
    const QString password = QString::fromUtf8("пароль-密码");
    JobFileBuilder builder(dir.path(), QStringLiteral("260102100000005"));
    builder.setJobInfo(jobkeys::EmailSend, QDateTime::currentDateTime());
    builder.setAccount(jobkeys::KvSmtp, {QStringLiteral("smtp.example.com"), QString::fromUtf8("Jürgen"), password, {},
                                         QString::fromUtf8("/srv/Поддержка/EMail/")});
    builder.set(jobkeys::KvSmtp, jobkeys::OutboxDir, outbox);
    builder.setMessageList({QStringLiteral("A")});
    auto path = builder.finish();
    ASSERT_TRUE(path.ok()) << path.error().toStdString();

    const QByteArray raw = readAll(*path);
    EXPECT_TRUE(raw.startsWith("\xEF\xBB\xBF[jobinfo]\r\n"));
    EXPECT_FALSE(raw.contains('?'));
    JobFile job(*path);
    EXPECT_EQ(job.ini().readString(jobkeys::KvSmtp, jobkeys::OutboxDir, {}), outbox);
    const auto account = job.mailAccount(jobkeys::KvSmtp);
    EXPECT_EQ(account.storedPassword, password);
    EXPECT_EQ(account.username, QString::fromUtf8("Jürgen"));
    EXPECT_EQ(account.mailDropDir, QString::fromUtf8("/srv/Поддержка/EMail/"));

    ASSERT_TRUE(job.markSent(QStringLiteral("A")).ok());
    EXPECT_TRUE(readAll(*path).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(job.ini().readString(jobkeys::KvSmtp, jobkeys::OutboxDir, {}), outbox);
    EXPECT_TRUE(job.isSent(QStringLiteral("A")));

    JobFileBuilder latin(dir.path(), QStringLiteral("260102100000006"));
    latin.setJobInfo(jobkeys::EmailSend, QDateTime::currentDateTime());
    latin.set(jobkeys::KvSmtp, jobkeys::OutboxDir, QString::fromUtf8("/srv/Müller €/"));
    auto latinPath = latin.finish();
    ASSERT_TRUE(latinPath.ok());
    const QByteArray latinRaw = readAll(*latinPath);
    EXPECT_TRUE(latinRaw.startsWith("[jobinfo]"));
    EXPECT_TRUE(latinRaw.contains("/srv/M\xFCller \x80/"));
}

// A job with a password is readable by its owner only from the first byte
// on, stays so through the job programs' writes, and is removed when the
// job is done; a job without one is kept.
TEST(JobFilePasswords, PrivateWhileTheJobRunsAndGoneWhenItIsDone)
{
    QTemporaryDir dir;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    JobFileBuilder builder(dir.path(), QStringLiteral("260102100000005"));
    builder.setJobInfo(jobkeys::EmailRetrieve, QDateTime::currentDateTime());
    builder.setAccount(jobkeys::KvPop3, {QStringLiteral("pop.example.com"), QStringLiteral("u"),
                                         QStringLiteral("sealed-form"), {}, {}});
    auto path = builder.finish();
    ASSERT_TRUE(path.ok()) << path.error().toStdString();
    const auto mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                      | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                      | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(*path) & mask, ownerOnly);
    JobFile job(*path);
    ASSERT_TRUE(job.addImportedFile(QStringLiteral("/in/1.kve")).ok());
    EXPECT_EQ(QFile::permissions(*path) & mask, ownerOnly);

    JobFileBuilder plain(dir.path(), QStringLiteral("260102100000006"));
    plain.setJobInfo(jobkeys::Escalation, QDateTime::currentDateTime());
    auto plainPath = plain.finish();
    ASSERT_TRUE(plainPath.ok());

    auto removed = removeFinishedJobFile(dir.path(), QStringLiteral("260102100000005"));
    ASSERT_TRUE(removed.ok()) << removed.error().toStdString();
    EXPECT_TRUE(*removed);
    EXPECT_FALSE(QFile::exists(*path));
    removed = removeFinishedJobFile(dir.path(), QStringLiteral("260102100000006"));
    ASSERT_TRUE(removed.ok());
    EXPECT_FALSE(*removed);
    EXPECT_TRUE(QFile::exists(*plainPath));
    EXPECT_FALSE(removeFinishedJobFile(dir.path(), QStringLiteral("../260102100000006")).ok());
    EXPECT_FALSE(removeFinishedJobFile(dir.path(), QStringLiteral("260102100000009")).value());
}

// Saved job files that once went wrong: a count of 2,000,000,000 over three
// entries, and a job written in UTF-8 (with its byte-order mark) holding
// Cyrillic folder names and a Cyrillic password.
TEST(JobFileFixtures, SavedJobFilesReadAsWritten)
{
    const QDir data(QStringLiteral(KV_SERVICES_COMMON_TEST_DATA));
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("count.JOB"));
    ASSERT_TRUE(QFile::copy(data.filePath(QStringLiteral("count-two-thousand-million.JOB")), huge));
    QFile::setPermissions(huge, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    JobFile hugeJob(huge);
    EXPECT_EQ(hugeJob.messageCount(), 3);
    EXPECT_EQ(hugeJob.listedMessages().size(), 3);
    const auto cut = hugeJob.limitMessages(1);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(*cut, (QStringList{QStringLiteral("00000000000000A2"), QStringLiteral("00000000000000A3")}));

    const QString cyrillic = dir.filePath(QStringLiteral("utf8.JOB"));
    ASSERT_TRUE(QFile::copy(data.filePath(QStringLiteral("utf8-cyrillic-paths.JOB")), cyrillic));
    QFile::setPermissions(cyrillic, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    JobFile job(cyrillic);
    EXPECT_EQ(job.type(), QStringLiteral("emailsend"));
    const auto account = job.mailAccount(jobkeys::KvSmtp);
    EXPECT_EQ(account.username, QString::fromUtf8("Служба"));
    EXPECT_EQ(account.storedPassword, QString::fromUtf8("пароль"));
    EXPECT_EQ(job.ini().readString(jobkeys::KvSmtp, jobkeys::OutboxDir, {}),
              QString::fromUtf8("/srv/Поддержка/EMail/PostOfficeBoxes/Out/"));
    ASSERT_EQ(job.listedMessages().size(), 1);
}
