// The main window's services over real rows on both engines: the counted tab
// captions, opening an inquiry by its number or at a task, and the relink
// that moves an inquiry's time logs and links to its new contact.

#include "recordingframeworkevents.h"
#include "startfixture.h"

#include <client/shell/start/actionrules.h>
#include <client/shell/start/mainservices.h>

#include <framework/framework.h>
#include <tables/kelvarodm.h>

#include <core/exception.h>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

// The new-inquiry window's relink form, as the user would fill it.
class RelinkEvents : public RecordingFrameworkEvents {
public:
    // Plays the user's answer. The new contact is set on the record that was passed in and true is
    // returned; saving the record and moving its dependent rows are left to the caller.
    bool RelinkInquiry(const std::shared_ptr<kv::data::IINQUIRY> &inquiry) override
    {
        // Counted before the early return, so a cancelled window counts as shown too.
        ++relinks;
        if (newContact.isEmpty())
            return false;
        inquiry->ConID().SetAsString(newContact);
        return true;
    }
    // Empty means that the user cancels, which is how each test begins.
    QString newContact;
    int relinks = 0;
};

// Adds rows with the helpers below, calls a service and reads the effect from the recorded events,
// the prompter or the tables.
class MainServicesTest : public StartTest {
protected:
    void SetUp() override
    {
        StartTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function. Without
        // this check the code below would go on with main data that may not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table modules work on the main data's connection, as in the client.
        kv::data::ClearRegistries();
        kv::data::RegisterKelvaroTypes(mainData->Connection());
    }
    // The registered types work on the main data's connection, so they are cleared before the base
    // fixture takes its things down.
    void TearDown() override
    {
        kv::data::ClearRegistries();
        StartTest::TearDown();
    }

    // Returns the new row's key, or 0 if the insert failed. The EXPECT records the failure but
    // does not stop the calling test.
    int inquiry(const QString &inqNo, const QString &owner, bool finished, const QString &conId = QStringLiteral("C-1"))
    {
        auto key = db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                              {{QStringLiteral("INQNO"), inqNo},
                               {QStringLiteral("NOPER"), owner},
                               {QStringLiteral("FINISHED"), finished},
                               {QStringLiteral("ConID"), conId}});
        EXPECT_TRUE(key.ok()) << key.error().toStdString();
        return key.ok() ? int(*key) : 0;
    }
    // A null `due` stores a task without a due date, and the default inquiry id 0 one that belongs
    // to no inquiry.
    int task(const QString &owner, bool complete, const QVariant &due, int inquiryId = 0)
    {
        auto key = db->insert(QStringLiteral("TASKS"), QStringLiteral("TASKS_ID"),
                              {{QStringLiteral("NOPERID"), owner},
                               {QStringLiteral("COMPLETE"), complete},
                               {QStringLiteral("DueDate"), due},
                               {QStringLiteral("INQUIRY_ID"), inquiryId},
                               {QStringLiteral("DESCRIPT"), QStringLiteral("call back")}});
        EXPECT_TRUE(key.ok()) << key.error().toStdString();
        return key.ok() ? int(*key) : 0;
    }
    void mail(const QString &subject)
    {
        auto key = db->insert(QStringLiteral("EMAILINBOX"), QStringLiteral("EMAILINBOX_ID"),
                              {{QStringLiteral("EMAILFROM"), QStringLiteral("someone@example.org")},
                               {QStringLiteral("SUBJECT"), subject}});
        EXPECT_TRUE(key.ok()) << key.error().toStdString();
    }

    // Built afresh for each call and thrown away after it. What has to last between calls is in
    // the fixture: the events, the prompter and queueRefreshed.
    MainFormServices services()
    {
        MainServicesContext c;
        c.mainData = mainData.get();
        c.prompter = &prompter;
        c.frameworkEvents = &events;
        c.refreshCurrentQueue = [this] { ++queueRefreshed; };
        return MainFormServices(c);
    }

    RelinkEvents events;
    int queueRefreshed = 0;
    // The tests' clock. The counters get a lambda that reads this field at the moment of counting,
    // so assigning a new time here moves an existing counter forward as well.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
};

// A count of zero leaves the caption without brackets. Of the first four rows, 1001 and 1002 count
// for AGNES; 1003 is finished and 1004 belongs to BRUNO, which gives "Current (2)".
TEST_P(MainServicesTest, CurrentCountsOnlyTheOperatorsOpenInquiries)
{
    const TabCounter counter(QStringLiteral("AGNES"), db->sqlMode(), [this] { return now; });
    EXPECT_EQ(counter.currentCaption(), QStringLiteral("Current"));
    inquiry(QStringLiteral("1001"), QStringLiteral("AGNES"), false);
    inquiry(QStringLiteral("1002"), QStringLiteral("AGNES"), false);
    inquiry(QStringLiteral("1003"), QStringLiteral("AGNES"), true);
    inquiry(QStringLiteral("1004"), QStringLiteral("BRUNO"), false);
    // A user id with an apostrophe is compared as text, not spliced into the statement.
    inquiry(QStringLiteral("1005"), QStringLiteral("O'HARA"), false);
    EXPECT_EQ(counter.currentCaption(), QStringLiteral("Current (2)"));
    EXPECT_EQ(TabCounter(QStringLiteral("O'HARA"), db->sqlMode()).currentCaption(), QStringLiteral("Current (1)"));
    // Pasted into the statement, this id would make the condition true for every row and show a
    // number. Compared as text it matches no owner, so the caption stays plain.
    EXPECT_EQ(TabCounter(QStringLiteral("X' OR '1'='1"), db->sqlMode()).currentCaption(), QStringLiteral("Current"));
}

// Inbox rows are added without any owner, so the operator's id makes no difference: AGNES sees all
// three.
TEST_P(MainServicesTest, EmailCountsEveryInboxRow)
{
    const TabCounter counter(QStringLiteral("AGNES"), db->sqlMode());
    EXPECT_EQ(counter.emailCaption(), QStringLiteral("E-Mail"));
    mail(QStringLiteral("one"));
    mail(QStringLiteral("two"));
    mail(QStringLiteral("three"));
    EXPECT_EQ(counter.emailCaption(), QStringLiteral("E-Mail (3)"));
}

// Five tasks are added and three count: those of AGNES that are not complete. The caption shows
// the open tasks, and after a slash the overdue ones if there are any.
TEST_P(MainServicesTest, TasksShowTheOverdueOnesAndTurnRedWhenOneFallsDue)
{
    const TabCounter counter(QStringLiteral("AGNES"), db->sqlMode(), [this] { return now; });
    EXPECT_EQ(counter.tasksCaption().caption, QStringLiteral("Tasks"));
    task(QStringLiteral("AGNES"), false, QDateTime(QDate(2026, 3, 2), QTime(11, 30)));
    task(QStringLiteral("AGNES"), false, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    task(QStringLiteral("AGNES"), false, QVariant()); // no due date: never overdue
    task(QStringLiteral("AGNES"), true, QDateTime(QDate(2026, 2, 1), QTime(9, 0)));  // done
    task(QStringLiteral("BRUNO"), false, QDateTime(QDate(2026, 2, 1), QTime(9, 0))); // someone else's
    // At 10:00 the earliest open task is still an hour and a half from its due time. The two tasks
    // from February are past theirs but must not count, one being done and the other BRUNO's.
    TasksCaption caption = counter.tasksCaption();
    EXPECT_EQ(caption.caption, QStringLiteral("Tasks (3)"));
    EXPECT_FALSE(caption.overdue);

    // The first falls due at 11:30 the same day: overdue at noon, not only tomorrow.
    now = QDateTime(QDate(2026, 3, 2), QTime(12, 0));
    // The same counter is asked again after the clock has moved: three open, one of them overdue,
    // hence "3/1".
    caption = counter.tasksCaption();
    EXPECT_EQ(caption.caption, QStringLiteral("Tasks (3/1)"));
    EXPECT_TRUE(caption.overdue);
    EXPECT_EQ(TabCounter::kOverdueColour, 0xFFD9D9u);
}

// The rows "A'1" and "A" are there together so that a number cut off at its apostrophe would open
// the wrong inquiry and be noticed. Of the two rows numbered 2001, the one added first is opened,
// and only that one.
TEST_P(MainServicesTest, OpenInquiryByNumberFindsExactlyThatNumber)
{
    inquiry(QStringLiteral("A'1"), QStringLiteral("AGNES"), false);
    const int first = inquiry(QStringLiteral("2001"), QStringLiteral("AGNES"), false);
    inquiry(QStringLiteral("2001"), QStringLiteral("BRUNO"), false); // the same number twice
    inquiry(QStringLiteral("A"), QStringLiteral("AGNES"), false);

    services().OpenInquiryByNumber(QStringLiteral("2001"));
    ASSERT_EQ(events.opened().size(), 1);
    EXPECT_EQ(events.opened().at(0).inquiry->INQUIRY_ID().AsInteger(), first);
    EXPECT_EQ(queueRefreshed, 1);

    services().OpenInquiryByNumber(QStringLiteral("A'1"));
    ASSERT_EQ(events.opened().size(), 2);
    EXPECT_EQ(events.opened().at(1).inquiry->INQNO().AsString(), QStringLiteral("A'1"));

    // An unknown number opens no window and shows a box, so the count of opened inquiries stays at
    // 2.
    services().OpenInquiryByNumber(QStringLiteral("9999"));
    EXPECT_EQ(events.opened().size(), 2);
    EXPECT_EQ(prompter.texts(), QStringList{servicetexts::inquiryNotFound()});
}

TEST_P(MainServicesTest, OpenTaskOpensItsInquiryAtTheTask)
{
    const int inq = inquiry(QStringLiteral("3001"), QStringLiteral("AGNES"), false);
    const int t = task(QStringLiteral("AGNES"), false, QVariant(), inq);
    services().OpenTask(t);
    ASSERT_EQ(events.opened().size(), 1);
    EXPECT_EQ(events.opened().at(0).taskId, t);
    EXPECT_EQ(events.opened().at(0).inquiry->INQUIRY_ID().AsInteger(), inq);
    EXPECT_EQ(queueRefreshed, 1);

    // The message matters as well as the exception, so it is caught by hand. FAIL() returns from
    // the test if nothing was thrown.
    try {
        services().OpenTask(t + 1000);
        FAIL() << "a missing task opens nothing";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), servicetexts::taskNotLoaded());
    }
    // This task exists, but its inquiry id has no row. That must throw too, instead of opening a
    // window without an inquiry.
    const int orphan = task(QStringLiteral("AGNES"), false, QVariant(), inq + 1000);
    EXPECT_THROW(services().OpenTask(orphan), kv::Exception);
    EXPECT_EQ(events.opened().size(), 1);
}

TEST_P(MainServicesTest, RelinkMovesTimeLogsAndLinksToTheNewContact)
{
    const int inq = inquiry(QStringLiteral("4001"), QStringLiteral("AGNES"), false, QStringLiteral("OLD"));
    const int other = inquiry(QStringLiteral("4002"), QStringLiteral("AGNES"), false, QStringLiteral("OLD"));
    // Gives `inq` two time logs and two links and `other` one of each, so each table starts with
    // three rows at the contact OLD.
    for (int id : {inq, inq, other}) {
        exec(QStringLiteral("INSERT INTO TIMELOG (INQUIRY_ID, ConID, OPERID) VALUES (:i, 'OLD', 'AGNES')"), {{QStringLiteral(":i"), id}});
        exec(QStringLiteral("INSERT INTO LINKS (INQUIRY_ID, ConID, LINKTYPE) VALUES (:i, 'OLD', 'FILE')"), {{QStringLiteral(":i"), id}});
    }
    // Cancelled in the window: nothing changes.
    services().RelinkInquiry(inq);
    EXPECT_EQ(events.relinks, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE ConID = 'OLD'")).toInt(), 3);

    // The apostrophe checks that the contact reaches the updates as a value. In the SQL literals
    // below it is doubled, as SQL requires.
    events.newContact = QStringLiteral("NEW'1");
    services().RelinkInquiry(inq);
    const kv::db::Params p{{QStringLiteral(":i"), inq}};
    EXPECT_EQ(scalar(QStringLiteral("SELECT ConID FROM INQUIRY WHERE INQUIRY_ID = :i"), p).toString(), QStringLiteral("NEW'1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :i AND ConID = 'NEW''1'"), p).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :i AND ConID = 'NEW''1'"), p).toInt(), 2);
    // Another inquiry's rows stay with their contact.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE ConID = 'OLD'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE ConID = 'OLD'")).toInt(), 1);
    // The relink must leave no transaction open; with a depth above 0, later work on this
    // connection would still hang on a commit to come.
    EXPECT_EQ(mainData->Connection()->transactionDepth(), 0);

    try {
        services().RelinkInquiry(inq + 1000);
        FAIL() << "a missing inquiry is an error";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), servicetexts::noIInquiry());
    }
}

KV_DB_INSTANTIATE(MainServicesTest);

// A plain TEST without a fixture, because the rules are a function of the input alone and need no
// database.
TEST(InquiryActions, FollowTheFocusedRowAndTheRights)
{
    // `enabled` names the actions expected to be on. Any other name the function returns has to be
    // off.
    struct Case {
        const char *name;
        InquiryActionInput in;
        QStringList enabled;
    };
    // The actions that a focused row enables whatever its kind and whatever the rights.
    const QStringList open{QStringLiteral("act_OpenInquiry"), QStringLiteral("act_Links"), QStringLiteral("act_TimeLog"),
                           QStringLiteral("actPrint")};
    // In the input the first flag stands for a current row, the second for a history row and the
    // last three for rights. Rights without a row enable nothing, and a history row stays at the
    // four common actions even with every right.
    const Case cases[] = {
        {"no row", {false, false, true, true, true}, {}},
        {"history row", {false, true, true, true, true}, open},
        {"current row without rights", {true, false, false, false, false}, open + QStringList{QStringLiteral("P&hone Line")}},
        {"current row with every right",
         {true, false, true, true, true},
         open + QStringList{QStringLiteral("P&hone Line"), QStringLiteral("act_DeleteInquiry"), QStringLiteral("act_Refer"),
                            QStringLiteral("actSchedule")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QHash<QString, bool> enabled = inquiryActionsEnabled(c.in);
        // Four common actions, the phone line and three that depend on rights. The loop below
        // walks only the names that were returned, so without this check a missing name would go
        // unnoticed.
        EXPECT_EQ(enabled.size(), 8);
        for (auto it = enabled.cbegin(); it != enabled.cend(); ++it)
            EXPECT_EQ(it.value(), c.enabled.contains(it.key())) << it.key().toStdString();
    }
}

} // namespace
} // namespace kvtest
