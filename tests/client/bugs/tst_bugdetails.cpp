// The issue window's model on both engines: two agents on one issue (the
// second is read-only and cannot save), notes added by an agent and by a
// supervisor, and inquiry links made, switched and taken off, stored on save.
#include "bugsfixture.h"

#include <bugs/bugdetails.h>

using namespace kv::bugs;

namespace kvtest {
namespace {

// Runs the issue window's model without a window: open() loads an issue and tries for its edit
// lock, changes then collect in the model, and save() writes them. Several models in one test
// stand for several users; they meet through the same database and server folder. The results are
// read back with the free functions loadBug and linkedInquiries, so the checks do not rely on the
// model's own memory. How long a model object lives matters, because an open one can hold the lock
// that the next one needs.
class BugDetailsDb : public BugsDb {
protected:
    // Gives full editing and linking rights by default; a test for a missing right takes it away
    // from the returned copy.
    BugContext context(const QString &operId, bool supervisor = false)
    {
        BugContext c;
        c.connection = db;
        c.rights.operId = operId;
        c.rights.supervisor = supervisor;
        c.rights.edit = true;
        c.rights.linkInquiries = true;
        c.serverFolder = server.path();
        // A fixed clock keeps the time the model sees the same on every run.
        c.clock = [] { return QDateTime(QDate(2025, 3, 4), QTime(10, 0)); };
        return c;
    }
};

TEST_P(BugDetailsDb, SecondAgentIsReadOnlyAndCannotSave)
{
    BugDetailsModel first(context(QStringLiteral("ANNA")));
    ASSERT_TRUE(first.open(1).ok());
    EXPECT_TRUE(first.holdsLock());
    EXPECT_FALSE(first.readOnly());
    // The first model is still alive and holds the lock, which is what makes this one read-only.
    BugDetailsModel second(context(QStringLiteral("BOB")));
    // A refused lock is no error for open(): the issue is loaded all the same, and the refusal
    // shows only in readOnly() and its reason.
    ASSERT_TRUE(second.open(1).ok());
    EXPECT_TRUE(second.readOnly());
    EXPECT_EQ(second.readOnlyReason(), bugLockRefused());
    EXPECT_TRUE(second.caption().endsWith(QStringLiteral("[Read Only]")));
    second.applyNoteDialog(QStringLiteral("ISSUENOTE"), QStringLiteral("lost"));
    // The read-only state is enforced when saving, so the note applied above never reaches the
    // table.
    EXPECT_EQ(second.save().failure().kind, kv::ErrorKind::Conflict);

    BugContext viewer = context(QStringLiteral("CARL"));
    viewer.rights.edit = false;
    // Opens issue 2, which no other model here has open, so the missing right is the only cause of
    // the read-only state.
    BugDetailsModel third(viewer);
    ASSERT_TRUE(third.open(2).ok());
    EXPECT_TRUE(third.readOnly()) << "no right to edit";
    EXPECT_EQ(BugDetailsModel(context(QStringLiteral("ANNA"))).open(77).failure().kind, kv::ErrorKind::NotFound);
}

TEST_P(BugDetailsDb, NotesAndLinksAreStoredOnSave)
{
    {
        // The inner block ends this model before the supervisor opens the same issue below; still
        // alive, it would hold the lock and the supervisor could not save.
        BugDetailsModel agent(context(QStringLiteral("ANNA")));
        ASSERT_TRUE(agent.open(1).ok());
        // For an agent the memo holds just a new heading with the user's name. The typed text is
        // added behind it, as the dialog would do.
        const QString memo = agent.noteDialogText(QStringLiteral("ISSUENOTE"));
        EXPECT_TRUE(memo.startsWith(QStringLiteral("*** ANNA *** ")));
        EXPECT_FALSE(memo.contains(QStringLiteral("Jams after 40 pages"))) << "an agent does not see earlier entries in the memo";
        agent.applyNoteDialog(QStringLiteral("ISSUENOTE"), memo + QStringLiteral("Also on tray one"));
        ASSERT_TRUE(agent.linkInquiryNumber(QStringLiteral("1001")).ok());
        ASSERT_TRUE(agent.linkInquiryNumber(QStringLiteral("1002")).ok());
        // The first link has not been saved yet, so the duplicate is found among the links waiting
        // in the model.
        EXPECT_EQ(agent.linkInquiryNumber(QStringLiteral("1001")).failure().kind, kv::ErrorKind::Conflict);
        EXPECT_EQ(agent.linkInquiryNumber(QStringLiteral("4711")).failure().kind, kv::ErrorKind::NotFound);
        // The model counts in "emailed" and the table in "do not email", so false here is read
        // back as true below.
        agent.setEmailed(0, false);
        ASSERT_TRUE(agent.save().ok());
    }
    auto links = linkedInquiries(*db, 1);
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 2);
    EXPECT_TRUE((*links)[0].doNotEmail);
    const QString note = loadBug(*db, 1)->value(QStringLiteral("ISSUENOTE")).toString();
    EXPECT_TRUE(note.startsWith(QStringLiteral("*** ANNA *** ")));
    // The new entry stands above the old one, with one line break between them, although the agent
    // never saw the old text.
    EXPECT_TRUE(note.contains(QStringLiteral("Also on tray one\r\nJams after 40 pages"))) << note.toStdString();

    BugDetailsModel boss(context(QStringLiteral("SUP"), true));
    ASSERT_TRUE(boss.open(1).ok());
    EXPECT_TRUE(boss.noteDialogText(QStringLiteral("ISSUENOTE")).contains(QStringLiteral("Jams after 40 pages")));
    // A supervisor's memo contains the whole note, so what comes back replaces it instead of being
    // added on top.
    boss.applyNoteDialog(QStringLiteral("ISSUENOTE"), QString());
    boss.unlink(1);
    ASSERT_TRUE(boss.save().ok());
    EXPECT_TRUE(loadBug(*db, 1)->value(QStringLiteral("ISSUENOTE")).isNull()) << "a supervisor's empty memo clears the note";
    EXPECT_EQ(linkedInquiries(*db, 1)->size(), 1);

    BugContext noRight = context(QStringLiteral("DAN"));
    // He may still edit, so the refusal comes from the linking right alone.
    noRight.rights.linkInquiries = false;
    BugDetailsModel dan(noRight);
    ASSERT_TRUE(dan.open(2).ok());
    EXPECT_EQ(dan.linkInquiryNumber(QStringLiteral("1003")).failure().kind, kv::ErrorKind::Refused);
}

TEST_P(BugDetailsDb, OpenedFromAnInquiryLinksItOnce)
{
    BugDetailsModel agent(context(QStringLiteral("ANNA")));
    // Set before open(). Opening only remembers the inquiry; the link is made by the explicit call
    // further down.
    agent.setInquiry(3);
    ASSERT_TRUE(agent.open(2).ok());
    EXPECT_FALSE(agent.isLinked(3));
    ASSERT_TRUE(agent.linkInquiryId(agent.inquiryId()).ok());
    EXPECT_TRUE(agent.isLinked(3));
    EXPECT_EQ(agent.linkInquiryId(3).failure().kind, kv::ErrorKind::Conflict);
    EXPECT_EQ(agent.linkInquiryId(404).failure().kind, kv::ErrorKind::NotFound);
    ASSERT_TRUE(agent.save().ok());
    auto links = linkedInquiries(*db, 2);
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 1);
    EXPECT_EQ((*links)[0].inqNo, QStringLiteral("1003"));
}

TEST_P(BugDetailsDb, RightsAreReadFromTheUser)
{
    // Asks for the lowest user id in the new schema, so the test does not depend on the value
    // given to it.
    const qint64 id = db->scalar(QStringLiteral("SELECT MIN(USERS_ID) FROM USERS"))->toLongLong();
    auto rights = BugRights::read(*db, id);
    ASSERT_TRUE(rights.ok()) << rights.failure().message.toStdString();
    EXPECT_FALSE(rights->operId.isEmpty());
    EXPECT_EQ(BugRights::read(*db, 999999).failure().kind, kv::ErrorKind::NotFound);
}

KV_DB_INSTANTIATE(BugDetailsDb);

} // namespace
} // namespace kvtest
