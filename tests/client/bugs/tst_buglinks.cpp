// Links between known issues and inquiries, and the notes, on both engines.
#include "bugsfixture.h"

#include <bugs/buglinks.h>

using namespace kv::bugs;

namespace kvtest {
namespace {

// Tests the functions below the issue window: composing note texts, and storing links, notes and
// flags straight in the database. Each call takes the connection and the ids it works on, so
// nothing is kept between calls but the rows themselves. A test therefore makes a change, reads
// the rows again and compares. Failures are told apart by kind, since a duplicate, an unknown id
// and a bad value call for different answers. This fixed time is passed in wherever a link is
// made.
const QDateTime kNow(QDate(2025, 6, 2), QTime(14, 30));

TEST(BugNotes, NewestEntryStandsFirst)
{
    QString text = addedNoteText(QString(), QStringLiteral("*** ANNA *** one\r\n"), QStringLiteral("text 1"));
    // Adding to an existing text puts the new heading and entry on top, followed by a line break
    // and the old text. The first call had no old text and so added no break.
    text = addedNoteText(text, QStringLiteral("*** ANNA *** two\r\n"), QStringLiteral("text 2"));
    EXPECT_EQ(text, QStringLiteral("*** ANNA *** two\r\ntext 2\r\n*** ANNA *** one\r\ntext 1"));
}

TEST(BugNotes, DialogTitles)
{
    // The word for "note" is brought to one form: the plural and capitals in "Technical NOTES"
    // become "Note", and "Workaround" gains the word it lacks.
    const std::pair<const char *, const char *> cases[] = {{"Issue Notes", "Add Issue Note"},
                                                           {"Workaround", "Add Workaround Note"},
                                                           {"Technical NOTES", "Add Technical Note"},
                                                           {"Release Note", "Add Release Note"}};
    for (const auto &[caption, title] : cases)
        EXPECT_EQ(addNoteTitle(QString::fromLatin1(caption)), QString::fromLatin1(title)) << caption;
}

using BugLinksDb = BugsDb;

TEST_P(BugLinksDb, ThreeInquiriesLinkedOnceEach)
{
    // Linked out of number order on purpose. The list below comes back as 1003, 1001, 1002, the
    // order of linking; all three carry the same time, so the time alone could not produce it.
    for (qint64 inquiry : {3, 1, 2}) {
        auto id = linkInquiry(*db, 1, inquiry, QStringLiteral("ANNA"), kNow);
        ASSERT_TRUE(id.ok()) << id.failure().message.toStdString();
    }
    auto twice = linkInquiry(*db, 1, 1, QStringLiteral("ANNA"), kNow);
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.failure().kind, kv::ErrorKind::Conflict);
    // An unknown inquiry and, in the next line, an unknown issue are both reported as not found,
    // so no link can point at nothing.
    EXPECT_EQ(linkInquiry(*db, 1, 99, QStringLiteral("ANNA"), kNow).failure().kind, kv::ErrorKind::NotFound);
    EXPECT_EQ(linkInquiry(*db, 99, 1, QStringLiteral("ANNA"), kNow).failure().kind, kv::ErrorKind::NotFound);

    auto links = linkedInquiries(*db, 1);
    ASSERT_TRUE(links.ok()) << links.failure().message.toStdString();
    ASSERT_EQ(links->size(), 3);
    EXPECT_EQ((*links)[0].inqNo, QStringLiteral("1003"));
    EXPECT_EQ((*links)[1].inqNo, QStringLiteral("1001"));
    EXPECT_EQ((*links)[2].inqNo, QStringLiteral("1002"));
    EXPECT_EQ((*links)[1].company, QStringLiteral("Acme 1"));
    EXPECT_EQ((*links)[1].addedBy, QStringLiteral("ANNA"));
    EXPECT_EQ((*links)[1].addedOn, kNow);
    EXPECT_TRUE((*links)[1].hasEmail());
    EXPECT_FALSE((*links)[2].hasEmail()) << "inquiry 2 has no address: no check box";
    EXPECT_FALSE((*links)[1].doNotEmail);

    // Links are changed by their own id, not by inquiry or row. Both ids are taken from the list
    // before it is read again.
    ASSERT_TRUE(setDoNotEmail(*db, (*links)[1].linkId, true).ok());
    ASSERT_TRUE(unlinkInquiry(*db, (*links)[0].linkId).ok());
    links = linkedInquiries(*db, 1);
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 2);
    // With 1003 gone, inquiry 1001 has moved up from row 1 to row 0 and brought its mark along.
    EXPECT_TRUE((*links)[0].doNotEmail);
    // The mark must also be removable, not just settable.
    auto cleared = setDoNotEmail(*db, (*links)[0].linkId, false);
    ASSERT_TRUE(cleared.ok()) << cleared.failure().message.toStdString();
    EXPECT_FALSE(linkedInquiries(*db, 1)->at(0).doNotEmail);
    // Blanks around a typed number are ignored, and the result is the id, 4, not the number.
    EXPECT_EQ(*findInquiryByNumber(*db, QStringLiteral(" 1004 ")), 4);
    EXPECT_FALSE(findInquiryByNumber(*db, QStringLiteral("9999")).ok());
}

TEST_P(BugLinksDb, LinkToADeletedInquiryIsNamed)
{
    ASSERT_TRUE(linkInquiry(*db, 2, 4, QStringLiteral("BOB"), kNow).ok());
    // Deleted behind the functions' back, which leaves a link without its inquiry. The whole
    // listing then fails; the row is not silently dropped.
    exec("DELETE FROM INQUIRY WHERE INQUIRY_ID = 4");
    auto links = linkedInquiries(*db, 2);
    ASSERT_FALSE(links.ok());
    EXPECT_EQ(links.failure().kind, kv::ErrorKind::NotFound);
}

TEST_P(BugLinksDb, NotesAreStoredAndEmptyMeansNull)
{
    ASSERT_TRUE(saveBugNote(*db, 1, QStringLiteral("RESOLUTION"), QStringLiteral("Reseat the tray")).ok());
    EXPECT_EQ(loadBug(*db, 1)->value(QStringLiteral("RESOLUTION")).toString(), QStringLiteral("Reseat the tray"));
    // An empty text is stored as NULL, so a cleared note looks the same as one never written.
    ASSERT_TRUE(saveBugNote(*db, 1, QStringLiteral("RESOLUTION"), QString()).ok());
    EXPECT_TRUE(loadBug(*db, 1)->value(QStringLiteral("RESOLUTION")).isNull());
    // The column is chosen by name, so names other than note columns have to be refused; otherwise
    // this call could overwrite the owner.
    EXPECT_FALSE(saveBugNote(*db, 1, QStringLiteral("OWNER"), QStringLiteral("x")).ok()) << "only note columns";
    EXPECT_EQ(saveBugNote(*db, 42, QStringLiteral("ISSUENOTE"), QStringLiteral("x")).failure().kind, kv::ErrorKind::NotFound);
    EXPECT_EQ(*findBugByName(*db, QStringLiteral("0000912")), 3);
}

TEST_P(BugLinksDb, FlagsAreSetAndCleared)
{
    ASSERT_TRUE(setBugFlag(*db, 2, 3).ok());
    EXPECT_EQ(loadBug(*db, 2)->value(QStringLiteral("USERFLAG")).toInt(), 3);
    // Flag 0 means no flag and is stored as NULL, which is why its name is empty as well.
    ASSERT_TRUE(setBugFlag(*db, 2, 0).ok());
    EXPECT_TRUE(loadBug(*db, 2)->value(QStringLiteral("USERFLAG")).isNull());
    // The issue exists, so the value 8 itself is refused; the next line has a valid flag and an
    // unknown issue.
    EXPECT_EQ(setBugFlag(*db, 2, 8).failure().kind, kv::ErrorKind::InvalidInput);
    EXPECT_EQ(setBugFlag(*db, 99, 1).failure().kind, kv::ErrorKind::NotFound);
    EXPECT_EQ(flagName(3), QStringLiteral("Green"));
    EXPECT_TRUE(flagName(0).isEmpty());
}

KV_DB_INSTANTIATE(BugLinksDb);

} // namespace
} // namespace kvtest
