// Hot tip data: attachment lines, tagging, the tagged list, numbering, the
// rights read from USERS on both engines, and the edit lock held by a second
// process.
#include <data/hottips/hottip.h>

#include <dbfixture.h>
#include <filelock/netfilelock.h>
#include <newdb/newdatabase.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::hottips;

namespace kvtest {
namespace {

// The two readers part ways on odd lines. TKVAttachment cuts at the first bar and keeps the rest
// as location, so "a|b|c" gives "b|c"; splitAttachmentLine takes only the second piece, "b".
// Without a bar the first treats the whole line as location, the other as title.
TEST(HotTipAttachments, TheTwoReadingRules)
{
    struct Case {
        const char *line;
        const char *title, *location;         // TKVAttachment
        const char *editorTitle, *editorLoc;  // editor and viewer
    } cases[] = {
        {"Guide|\\\\server\\docs\\guide.pdf", "Guide", "\\\\server\\docs\\guide.pdf", "Guide", "\\\\server\\docs\\guide.pdf"},
        {"C:\\Docs\\guide.pdf", "", "C:\\Docs\\guide.pdf", "C:\\Docs\\guide.pdf", ""},
        {"a|b|c", "a", "b|c", "a", "b"},
        {"|", "", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TKVAttachment a(QString::fromUtf8(c.line));
        EXPECT_EQ(a.Title, c.title);
        EXPECT_EQ(a.Location, c.location);
        const auto pieces = splitAttachmentLine(QString::fromUtf8(c.line));
        EXPECT_EQ(pieces.title, c.editorTitle);
        EXPECT_EQ(pieces.location, c.editorLoc);
    }
    TKVAttachment same("x|y");
    // Setting the text it already has must not reset the tag.
    same.Tagged = true;
    same.SetAsText("x|y");
    EXPECT_TRUE(same.Tagged);
    // The line break at the end does not add an empty third entry.
    EXPECT_EQ(attachmentLines("a|b\r\nc|d\r\n"), QStringList({"a|b", "c|d"}));
    EXPECT_TRUE(attachmentLines("").isEmpty());
    EXPECT_TRUE(isWebLocation("see https://example.test/x"));
    EXPECT_TRUE(isWebLocation("mailto:help@example.test"));
    // The letters "http" alone, here a folder name, do not make a web location.
    EXPECT_FALSE(isWebLocation("C:\\http\\file.txt"));
}

TEST(HotTipTagging, OnlyTipsThatMayBeMailedEnterTheList)
{
    auto tip = std::make_shared<THotTip>();
    tip->TipId = "TIP0000001";
    tip->SetAttachments("A|a.txt\r\nB|b.txt");
    // AllowEmail has not been set, so tagging is refused and leaves no mark, and the list refuses
    // the tip as well.
    EXPECT_FALSE(tip->SetTagged(true));
    EXPECT_FALSE(tip->IsTagged());
    TaggedHotTips list;
    EXPECT_FALSE(list.put(tip));
    tip->AllowEmail = true;
    ASSERT_TRUE(tip->SetTagged(true));
    tip->MemoTagged = false;
    // SetTagged(true) had tagged the memo and both attachments; with the memo and A off, B alone
    // still makes the tip count as tagged.
    tip->Attachments[0]->Tagged = false;
    EXPECT_TRUE(tip->IsTagged()); // one attachment still tagged
    EXPECT_TRUE(list.put(tip));
    auto replacement = std::make_shared<THotTip>(*tip);
    // The list is keyed by TipId: putting a second object with the same id replaces the first, so
    // the count stays 1 and find returns the new one.
    EXPECT_TRUE(list.put(replacement));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.find("TIP0000001"), replacement);
    // Takes the tags off but keeps the tip in the list; only remove takes it out.
    list.clearTags();
    EXPECT_FALSE(replacement->IsTagged());
    EXPECT_EQ(list.count(), 1);
    list.remove("TIP0000001");
    EXPECT_EQ(list.count(), 0);
}

TEST(HotTipNumbers, SevenDigitsAndNumbersAreUsedUp)
{
    int counter = 0;
    // Plays the number source: each call uses up a number, whether or not a tip is saved
    // afterwards.
    const auto next = [&] { return QString::number(++counter); };
    EXPECT_EQ(newTipId(next).value(), "TIP0000001");
    // A cancelled editor still used its number: the next one follows.
    EXPECT_EQ(newTipId(next).value(), "TIP0000002");
    EXPECT_EQ(formatTipId(42), "TIP0000042");
    // "TIP" plus seven digits makes ten characters, and 9999999 is the last number that fits. The
    // next one, 10000000, is refused rather than widening the id, and so is an empty answer.
    EXPECT_EQ(formatTipId(9999999).size(), 10);
    EXPECT_FALSE(newTipId([] { return QStringLiteral("10000000"); }).ok());
    EXPECT_FALSE(newTipId([] { return QString(); }).ok());
    // An empty result means that saving is allowed. Active, in either case, needs more than 0 in
    // the second argument; Pending does not.
    EXPECT_EQ(saveRuleViolation("ACTIVE", 0).isEmpty(), false);
    EXPECT_TRUE(saveRuleViolation("Active", 1).isEmpty());
    EXPECT_TRUE(saveRuleViolation("Pending", 0).isEmpty());
}

// Adds nothing to DbTest, but gives these tests a suite of their own to instantiate.
class HotTipRightsTest : public DbTest {};

TEST_P(HotTipRightsTest, RightsComeFromTheUserRow)
{
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("pw");
    ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
    // The supervisor has every finer right set to 0, so what is allowed below comes from the other
    // two flags.
    exec("INSERT INTO USERS (USERS_ID, OPERID, SEC_FEA_HOTTIPS, SEC_HT_PENDING, SEC_HT_MYPENDING, SEC_HT_INACTIVE, "
         "SEC_HT_TEMPLATES, SUPERVISOR) VALUES (801, 'ADMIN2', 1, 0, 0, 0, 0, 1)");
    exec("INSERT INTO USERS (USERS_ID, OPERID, SEC_FEA_HOTTIPS, SEC_HT_PENDING, SEC_HT_MYPENDING, SEC_HT_INACTIVE, "
         "SEC_HT_TEMPLATES, SUPERVISOR) VALUES (802, 'WRITER', 0, 0, 1, 0, 1, 0)");
    exec("INSERT INTO USERS (USERS_ID, OPERID, SEC_FEA_HOTTIPS, SEC_HT_PENDING, SEC_HT_MYPENDING, SEC_HT_INACTIVE, "
         "SEC_HT_TEMPLATES, SUPERVISOR) VALUES (803, 'REVIEW', 0, 1, 0, 1, 0, 0)");

    auto admin = HotTipRights::read(*db, 801);
    ASSERT_TRUE(admin.ok()) << admin.error().toStdString();
    EXPECT_TRUE(admin->canEdit("Active", "SOMEONE"));
    EXPECT_TRUE(admin->canDelete());
    EXPECT_TRUE(admin->canChangeStatusAndManager());
    EXPECT_TRUE(admin->includesInactiveInPrint());
    // A single view stands in for the separate ones the other two users get.
    EXPECT_EQ(admin->views(), QStringList({"All HotTips"}));

    auto writer = HotTipRights::read(*db, 802);
    ASSERT_TRUE(writer.ok());
    EXPECT_TRUE(writer->canCreate());
    // SEC_HT_MYPENDING covers only the user's own pending tips; both status and operator are
    // compared without regard to case.
    EXPECT_TRUE(writer->canEdit("PENDING", "writer"));
    EXPECT_FALSE(writer->canEdit("Pending", "OTHER"));
    EXPECT_FALSE(writer->canEdit("Active", "WRITER"));
    EXPECT_FALSE(writer->canDelete());
    // The viewer is stricter than canEdit: this user may edit an own pending tip, but not from
    // there.
    EXPECT_FALSE(writer->canEditFromViewer("Pending"));
    EXPECT_EQ(writer->views(), QStringList({"My Pending", "Templates"}));

    auto reviewer = HotTipRights::read(*db, 803);
    ASSERT_TRUE(reviewer.ok());
    EXPECT_FALSE(reviewer->canCreate());
    EXPECT_TRUE(reviewer->canEditFromViewer("pending"));
    EXPECT_FALSE(reviewer->canEditFromViewer("Active"));
    EXPECT_TRUE(reviewer->canSuggest());
    // The views follow the flags: SEC_HT_PENDING gives "All Pending" and SEC_HT_INACTIVE gives
    // "Inactive".
    EXPECT_EQ(reviewer->views(), QStringList({"All Pending", "Inactive"}));

    // A missing user is an error of its own kind, not a user without rights.
    EXPECT_TRUE(HotTipRights::read(*db, 999).failedWith(kv::ErrorKind::NotFound));
}

KV_DB_INSTANTIATE(HotTipRightsTest);

// The second process of the lock tests.
class LockHolder {
public:
    // Returns only after the child has answered or a wait has run out, so the lock is already
    // decided when the test goes on. If the start fails, started() is false and the answer is
    // empty.
    LockHolder(const QString &server, qint64 id)
    {
        m_process.start(QStringLiteral(KV_HOTTIP_LOCKHOLDER), {server, QString::number(id)});
        m_started = m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000);
        m_answer = QString::fromLatin1(m_process.readLine()).trimmed();
    }
    // Ends the child even when an assertion leaves the test early.
    ~LockHolder() { stop(); }
    QString answer() const { return m_answer; }
    bool started() const { return m_started; }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Closing the child's stdin ends its read loop; it then releases the lock and exits by
        // itself.
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    // Unlike stop, this gives the child no chance to release its lock.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    bool m_started = false;
    QString m_answer;
};

TEST(HotTipEditLock, ASecondProcessIsRefusedWhileTheFirstEdits)
{
    // Declared before the holders and so destroyed after them: the child has ended before the
    // folder is removed.
    QTemporaryDir dir;
    const QString server = dir.path() + '/';
    ASSERT_TRUE(QDir().mkpath(server + "USERS"));
    EXPECT_EQ(editLockPath(server, 42), server + "USERS/HOTTIP42.LCK");

    LockHolder other(server, 42);
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.answer(), "locked");
    auto refused = takeEditLock(server, 42);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), editLockRefused());
    // Another tip is free.
    auto otherTip = takeEditLock(server, 43);
    ASSERT_TRUE(otherTip.ok());
    (*otherTip)->Release();

    // The first editor closes: the file is gone and Edit succeeds.
    other.stop();
    // stop waits for the child to exit, so its release is done by the time the file is looked for.
    EXPECT_FALSE(QFile::exists(server + "USERS/HOTTIP42.LCK"));
    auto taken = takeEditLock(server, 42);
    ASSERT_TRUE(taken.ok()) << taken.error().toStdString();

    // Now this process holds it, and the other process is refused.
    LockHolder second(server, 42);
    EXPECT_EQ(second.answer(), "refused");
    (*taken)->Release();
}

TEST(HotTipEditLock, ALockLeftByAProgramThatDiedDoesNotBlock)
{
    QTemporaryDir dir;
    const QString server = dir.path() + '/';
    // Lower case on purpose, where the other test creates USERS.
    ASSERT_TRUE(QDir().mkpath(server + "users"));
    LockHolder crashed(server, 7);
    ASSERT_EQ(crashed.answer(), "locked");
    // The existing folder's spelling is used.
    EXPECT_TRUE(QFile::exists(server + "users/HOTTIP7.LCK"));
    // The wait inside kill matters: the lock counts as left behind only once its process has
    // ended.
    crashed.kill();
    auto taken = takeEditLock(server, 7);
    ASSERT_TRUE(taken.ok());
    (*taken)->Release();
}

} // namespace
} // namespace kvtest
