// The publisher's start checks, login and tip selection on both engines.
#include "publisherfixture.h"

#include <tippublisher/tipselection.h>

#include <filelock/netfilelock.h>

using namespace kv::tippublisher;

namespace kvtest {
namespace {

// Runs login and tip selection against a database seeded with three tips. The tests load the tags
// first and then the tips, change the tags through the selection, and check the result in its
// rows, in its tag lists or in the file on disk. The counts expected below follow from the
// keywords and attachments given in SetUp.
class TipSelectionTest : public PublisherTest {
protected:
    void SetUp() override
    {
        PublisherTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check addTip would run on a database that was never set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The last argument holds one Name|Path entry per line, parted by CR LF, so this tip has
        // two attachments. It is added before TIP0000001, so rows in id order cannot come from the
        // order of adding.
        addTip(1, "TIP0000002", "Paper jams", "Open the tray.", {"PRINTER", "PAPER"}, "Guide|C:\\Docs\\guide.pdf\r\nSite|http://example.test/x");
        addTip(2, "TIP0000001", "Toner", "Shake it.", {"PRINTER", "TONER"});
        addTip(3, "TIP0000003", "Mr O'Brien's mail", "Ask him.", {"O'BRIEN"}, "Note|\\\\srv\\notes.txt", 0);
    }
};

TEST_P(TipSelectionTest, LoginChecksTheHashAsTyped)
{
    // The user name is matched whatever its case: "publish" logs in here, and "PUBLISH" below gets
    // as far as the password check.
    auto ok = checkLogin(*db, "publish", "Mixed Case pw");
    ASSERT_TRUE(ok.ok()) << ok.error().toStdString();
    EXPECT_EQ(*ok, 701);
    // The password is compared exactly: another case is another password.
    auto upper = checkLogin(*db, "PUBLISH", "MIXED CASE PW");
    ASSERT_FALSE(upper.ok());
    EXPECT_EQ(upper.error(), invalidPasswordText());
    auto nobody = checkLogin(*db, "NOBODY", "x");
    ASSERT_FALSE(nobody.ok());
    EXPECT_EQ(nobody.error(), invalidUserText());
    // Spliced into the SQL text, this name would make the condition true for every user and the
    // error would concern the password. Passed as a plain value it is just an unknown user.
    auto injected = checkLogin(*db, "' OR '1'='1", "x");
    EXPECT_EQ(injected.error(), invalidUserText());
}

TEST_P(TipSelectionTest, TipsKeywordsAndSearch)
{
    TipSelection selection(db, program);
    ASSERT_TRUE(selection.loadTags().ok());
    ASSERT_TRUE(selection.loadTips().ok());
    ASSERT_EQ(selection.rows().size(), 3);
    EXPECT_EQ(selection.rows()[0].tipId, "TIP0000001");
    // Keywords are joined in the order they were added, not alphabetically.
    EXPECT_EQ(selection.rows()[1].keywords, "PRINTER, PAPER");
    EXPECT_EQ(selection.rows()[1].product, "Printer X");
    EXPECT_TRUE(selection.rows()[2].product.isEmpty());
    EXPECT_EQ(selection.rows()[0].startDate, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));

    EXPECT_EQ(TipSelection::searchWords("printer."), QStringList({"PRINTER"}));
    // Each of these signs parts two words, and the words come out in upper case, as the keywords
    // are stored.
    EXPECT_EQ(TipSelection::searchWords("a(b)c,d/e;f\\g"), QStringList({"A", "B", "C", "D", "E", "F", "G"}));
    ASSERT_TRUE(selection.find("printer.").ok());
    ASSERT_EQ(selection.rows().size(), 2);
    EXPECT_EQ(selection.rows()[0].hits, 1);
    // One matching word is enough. TIP0000001 has only PRINTER and stays in the list with one hit;
    // TIP0000002 has both words and two hits, yet the rows keep their id order.
    ASSERT_TRUE(selection.find("printer paper").ok());
    ASSERT_EQ(selection.rows().size(), 2);
    EXPECT_EQ(selection.rows()[1].tipId, "TIP0000002");
    EXPECT_EQ(selection.rows()[1].hits, 2);
    ASSERT_TRUE(selection.find("o'brien").ok());
    ASSERT_EQ(selection.rows().size(), 1);
    EXPECT_EQ(selection.rows()[0].tipId, "TIP0000003");
    // Blank input holds no words, so it ends the search: all tips are listed again and their hits
    // go back to 0.
    ASSERT_TRUE(selection.find("   ").ok());
    EXPECT_EQ(selection.rows().size(), 3);
    EXPECT_EQ(selection.rows()[0].hits, 0);
}

TEST_P(TipSelectionTest, TagsAreKeptInTheirFilesAndTagAllAddsOnlyTheMissing)
{
    // The files must exist before loadTags reads them. An attachment tag is stored as tip id, name
    // and path, parted by bars.
    writeTags({"TIP0000002", "TIP9999999"}, {"TIP0000002|Guide|C:\\Docs\\guide.pdf"});
    TipSelection selection(db, program);
    ASSERT_TRUE(selection.loadTags().ok());
    ASSERT_TRUE(selection.loadTips().ok());
    // A tip deleted since stays tagged but has no row.
    EXPECT_TRUE(selection.isTagged("TIP9999999"));
    EXPECT_EQ(selection.row("TIP9999999"), nullptr);
    const auto attachments = selection.attachmentsOf("TIP0000002");
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_TRUE(attachments[0].tagged);
    EXPECT_FALSE(attachments[1].tagged);
    EXPECT_EQ(attachments[1].filePath, "http://example.test/x");
    EXPECT_TRUE(selection.canTagAttachmentsOfTagged());

    // The Guide is tagged already, so only the Site is added: 1 + 1 = 2.
    ASSERT_TRUE(selection.tagAttachmentsOfTagged().ok());
    EXPECT_EQ(selection.taggedAttachments().count(), 2);
    // Adding an entry the list already holds returns false and leaves the count as it was.
    EXPECT_FALSE(selection.taggedAttachments().add("TIP0000002|Site|http://example.test/x"));
    selection.toggleTip("TIP0000001");
    EXPECT_TRUE(selection.isTagged("TIP0000001"));
    selection.toggleTip("TIP0000001");
    EXPECT_FALSE(selection.isTagged("TIP0000001"));

    ASSERT_TRUE(selection.tagAllTips().ok());
    EXPECT_EQ(selection.taggedTips().count(), 4); // the three tips and the deleted one
    // TIP0000003 was not tagged at the first call, so its Note was passed over then. Now it is
    // added, 2 + 1 = 3; TIP0000001 has no attachments to add.
    ASSERT_TRUE(selection.tagAttachmentsOfTagged().ok());
    EXPECT_EQ(selection.taggedAttachments().count(), 3);
    EXPECT_FALSE(selection.canTagAttachmentsOfTagged());

    // Next returns one entry for each tagged tip in id order, the deleted one included. That one
    // comes last, with an empty description.
    auto report = selection.next();
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report->size(), 4);
    EXPECT_EQ(report->at(1).tipId, "TIP0000002");
    EXPECT_EQ(report->at(1).attachmentNames, QStringList({"Guide", "Site"}));
    EXPECT_EQ(report->at(1).tipDesc, "Paper jams");
    EXPECT_TRUE(report->at(3).tipDesc.isEmpty());

    // The files hold what Next wrote, lines ended by CR LF.
    QFile file(selection.tipsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "TIP0000001\r\nTIP0000002\r\nTIP0000003\r\nTIP9999999\r\n");
    // A second selection shares no memory with the first, so the three attachment tags it finds
    // were read from the file.
    TipSelection again(db, program);
    ASSERT_TRUE(again.loadTags().ok());
    EXPECT_EQ(again.taggedAttachments().count(), 3);
    again.untagAllAttachments();
    again.untagAllTips();
    EXPECT_FALSE(again.canUntagTipsAndAttachments());
}

// A TEST_P body runs only when its suite is instantiated, so the tests above depend on this line.
// The lock test below is a plain TEST and needs no database.
KV_DB_INSTANTIATE(TipSelectionTest);

TEST(TipPublisherLock, OnePublisherPerInstallation)
{
    QTemporaryDir dir;
    // The lock's path is made by joining text, so the folder has to end in a slash.
    const QString server = dir.path() + '/';
    QDir().mkpath(server + "users");
    auto first = takePublisherLock(server);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ((*first)->Name(), server + "users/kvtippublisher.lck");
    // The first lock is still held, and a second attempt is refused even within the same process.
    auto second = takePublisherLock(server);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), publisherRunningText());
    (*first)->Release();
    auto third = takePublisherLock(server);
    ASSERT_TRUE(third.ok());
    (*third)->Release();
}

} // namespace
} // namespace kvtest
