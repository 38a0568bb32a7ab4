// The history and tasks pages without widgets, on both engines: the finished
// range that includes the whole To day, the quick filter, the contact relink
// cascade (and none for a contact without an id); pending and completed tasks
// and the referral flag.

#include "queuefixture.h"

#include <queues/historyqueue.h>
#include <queues/tasksqueue.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <gtest/gtest.h>

using namespace kv::queues;

namespace kvtest {
namespace {

// Places finished inquiries and tasks at times relative to clockNow and checks which of them the
// history and tasks pages list and change. finished() inserts a row, history() builds a page on
// "All Inquiries", and a test sets the range or filter, loads, and asks listed(). Steps in which
// the user would pick a contact or operator go through QueueHost callbacks: the test's lambda
// makes the choice, and the page acts on the outcome. The tasks page is put together inside its
// own test.
class HistoryTasksTest : public QueueTest {
protected:
    int finished(const QString &inqNo, const QDateTime &at, const kv::db::Params &more = {})
    {
        kv::db::Params values{{QStringLiteral("FINISHED"), true}, {QStringLiteral("LDATE"), at}};
        values.append(more);
        return addInquiry(inqNo, QStringLiteral("TBAKER"), values);
    }
    // The page keeps raw pointers into md and to the prompter, so both must outlive it. The host
    // is taken by value: changing the caller's QueueHost later does not reach a page already
    // built.
    std::unique_ptr<HistoryQueuePage> history(kv::maindata::TMainData &md, kv::prompt::Prompter *prompter, QueueHost host = {})
    {
        HistoryQueueContext c;
        c.connection = md.Connection();
        c.settings = &md.Settings();
        c.user = QueueUser::fromRecord(*c.connection, *md.CurrentUser());
        c.prompter = prompter;
        c.today = [this] { return clockNow.date(); };
        c.host = std::move(host);
        auto page = std::make_unique<HistoryQueuePage>(std::move(c));
        page->selectDisplay(QStringLiteral("All Inquiries"));
        return page;
    }
    // Looks the row up by selecting it, which can move the focus. A test that needs a certain row
    // focused must select it after its last listed() call.
    bool listed(HistoryQueuePage &page, int id) { return page.grid().SelectId(id); }
};

TEST_P(HistoryTasksTest, RangeIncludesTheWholeToDayAndTheQuickFilterNarrows)
{
    const QDate day = clockNow.date();
    const int start = finished(QStringLiteral("H-1"), day.startOfDay(), {{QStringLiteral("CONCOM"), QStringLiteral("Abc Ltd")}});
    const int late = finished(QStringLiteral("H-2"), QDateTime(day, QTime(23, 59, 59)), {{QStringLiteral("CONCOM"), QStringLiteral("The ABC")}});
    // The first instant after the To day. It is listed because the upper bound is inclusive.
    const int midnight = finished(QStringLiteral("H-3"), day.addDays(1).startOfDay());
    // Lands at 23:59:59 two dates before day: if day is the 10th, this is the 8th.
    const int before = finished(QStringLiteral("H-4"), day.addDays(-1).startOfDay().addSecs(-1));
    auto md = workstation(QStringLiteral("MGRACE"));
    kv::prompt::ScriptedPrompter prompter;
    auto page = history(*md, &prompter);
    // Both ends are the same date, so the range is a single day.
    page->fromDate = day;
    page->toDate = day;
    page->refresh();
    EXPECT_TRUE(listed(*page, start));
    EXPECT_TRUE(listed(*page, late));
    EXPECT_TRUE(listed(*page, midnight)) << "up to and including the next day's midnight";
    EXPECT_FALSE(listed(*page, before));

    struct Case {
        const char *name;
        QuickFilterKind kind;
        QString text;
        bool abc;
        bool theAbc;
    };
    // "ab" begins "Abc Ltd" when case is ignored, but sits inside "The ABC" at position 4, so only
    // Contains finds both. The empty text comes last to show that a filter can be lifted again.
    for (const Case &c : {Case{"begins with", QuickFilterKind::BeginsWith, QStringLiteral("ab"), true, false},
                          Case{"contains", QuickFilterKind::Contains, QStringLiteral("ab"), true, true},
                          Case{"empty shows all", QuickFilterKind::BeginsWith, QString(), true, true}}) {
        page->filterColumn = 1; // Company
        page->filterKind = c.kind;
        page->filterText = c.text;
        // No refresh() in between: the filter works from here alone, and the empty text brings
        // both rows back.
        page->applyFilter();
        EXPECT_EQ(listed(*page, start), c.abc) << c.name;
        EXPECT_EQ(listed(*page, late), c.theAbc) << c.name;
    }
}

TEST_P(HistoryTasksTest, RelinkContactMovesTheFormerContactsInquiries)
{
    const QDateTime at = clockNow.addSecs(-3600);
    const int focused = finished(QStringLiteral("R-1"), at, {{QStringLiteral("CONID"), QStringLiteral("OLD")}});
    // Three more rows of the same contact. Their CONALTID starts as X, so the count below also
    // shows that this column is carried over and not just CONID.
    for (int i = 0; i < 3; ++i)
        finished(QStringLiteral("R-%1").arg(i + 2), at, {{QStringLiteral("CONID"), QStringLiteral("OLD")}, {QStringLiteral("CONALTID"), QStringLiteral("X")}});
    const int loose1 = finished(QStringLiteral("N-1"), at);
    const int loose2 = finished(QStringLiteral("N-2"), at);
    auto md = workstation(QStringLiteral("MGRACE"));
    kv::prompt::ScriptedPrompter prompter;
    QueueHost host;
    QString relinkTo = QStringLiteral("NEW");
    // Plays the user's choice and changes the focused row alone. The page must then find the new
    // contact in that row and move the others that still have the old CONID. Locals are captured
    // by reference, so they must outlive the page.
    host.relinkInquiry = [&](int id) {
        auto done = md->Connection()->execute(QStringLiteral("UPDATE INQUIRY SET CONID = :c, CONALTID = 'ALT' WHERE INQUIRY_ID = :id"),
                                              {{QStringLiteral(":c"), relinkTo}, {QStringLiteral(":id"), id}});
        ASSERT_TRUE(done.ok());
    };
    auto page = history(*md, &prompter, host);
    page->refresh();
    ASSERT_TRUE(page->grid().SelectId(focused));
    EXPECT_TRUE(page->mayRelinkContact());
    // One row changed by the callback plus the three found by CONID 'OLD'.
    EXPECT_EQ(page->relinkContact(), 4);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Relinked 4 inquiries")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE CONID = 'NEW' AND CONALTID = 'ALT'")).toInt(), 4);

    // A contact-less inquiry: only that one moves, never every inquiry without a contact.
    prompter.clear();
    ASSERT_TRUE(page->grid().SelectId(loose1));
    // The former CONID is empty, so there is no key to find related rows by. Matching on the empty
    // value would take loose2 along.
    EXPECT_EQ(page->relinkContact(), 1);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Relinked 1 inquiries")});
    EXPECT_TRUE(scalar(QStringLiteral("SELECT CONID FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), loose2}}).toString().isEmpty());

    // Cancelled (the contact stays): no message, nothing saved.
    prompter.clear();
    // The first page has its own copy of the host, so the new callback needs a second page. It
    // changes nothing: the focused row holds 'NEW' before and after, which counts as 0 relinked.
    host.relinkInquiry = [](int) {};
    auto quiet = history(*md, &prompter, host);
    quiet->refresh();
    ASSERT_TRUE(quiet->grid().SelectId(focused));
    EXPECT_EQ(quiet->relinkContact(), 0);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_P(HistoryTasksTest, TasksPendingCompletedAndReferral)
{
    auto md = workstation(QStringLiteral("TBAKER"));
    // CreatedDate is the same for every task, so of the dates only LastDate can separate the two
    // completed ones.
    auto task = [&](const QString &text, bool complete, const QDateTime &last) {
        auto key = db->insert(QStringLiteral("TASKS"), QStringLiteral("TASKS_ID"),
                              {{QStringLiteral("DESCRIPT"), text},
                               {QStringLiteral("NOPERID"), QStringLiteral("TBAKER")},
                               {QStringLiteral("SOPERID"), QStringLiteral("TBAKER")},
                               {QStringLiteral("PRIORITY_ID"), 1},
                               {QStringLiteral("COMPLETE"), complete},
                               {QStringLiteral("CreatedDate"), clockNow.addDays(-20)},
                               {QStringLiteral("LastDate"), last}});
        EXPECT_TRUE(key.ok()) << key.error().toStdString();
        return int(*key);
    };
    const int pending = task(QStringLiteral("call back"), false, clockNow);
    // Two seconds before the end of today, which tests the upper end of the completed range.
    const int doneToday = task(QStringLiteral("sent quote"), true, QDateTime(clockNow.date(), QTime(23, 59, 58)));
    const int doneLongAgo = task(QStringLiteral("old"), true, clockNow.addDays(-30));
    kv::prompt::ScriptedPrompter prompter;
    TasksQueueContext c;
    c.connection = md->Connection();
    c.user = QueueUser::fromRecord(*c.connection, *md->CurrentUser());
    c.prompter = &prompter;
    c.today = [this] { return clockNow.date(); };
    QString assignee = QStringLiteral("LCHEN");
    // Answers with the current value of assignee, captured by reference, so the test can change
    // the choice after the page is built.
    c.host.referTask = [&](int) { return std::optional<QString>(assignee); };
    int counted = 0;
    c.host.refreshTasksCount = [&] { ++counted; };
    TasksQueuePage page(std::move(c));
    // A new page starts on the operator's own line, so the test has to widen it to "All Tasks"
    // before loading.
    EXPECT_EQ(page.display, QStringLiteral("TBAKER"));
    page.display = QStringLiteral("All Tasks");
    page.load();
    // Compares the exact text, spaces included. "All Tasks" adds no owner condition, which leaves
    // the test for open tasks alone.
    EXPECT_EQ(page.lastSql(), QStringLiteral("select * from viewtasks where ((COMPLETE = 0) )"));
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(page.grid().SelectId(pending));
    EXPECT_FALSE(page.grid().SelectId(doneToday));
    // Switches the list from pending to completed tasks instead of adding them, so the pending one
    // disappears below. No range is set here: the page's own default leaves out a task last
    // touched 30 days ago.
    page.completed = true;
    page.load();
    EXPECT_TRUE(page.grid().SelectId(doneToday)) << "the end day counts up to 23:59:59";
    EXPECT_FALSE(page.grid().SelectId(doneLongAgo));
    EXPECT_FALSE(page.grid().SelectId(pending));
    // Adds the pending tasks back next to the completed ones.
    page.alsoPending = true;
    page.load();
    EXPECT_TRUE(page.grid().SelectId(pending));

    // Referring to another operator sets the alert bit, to oneself clears it.
    ASSERT_TRUE(page.grid().SelectId(pending));
    page.referTask();
    // The mask looks at the referral bit alone, so other bits in SYSFLAG do not matter.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SYSFLAG FROM TASKS WHERE TASKS_ID = :id"), {{QStringLiteral(":id"), pending}}).toInt() & 0x8000, 0x8000);
    // TBAKER is the operator of this page, which makes the next referral one to oneself.
    assignee = QStringLiteral("TBAKER");
    ASSERT_TRUE(page.grid().SelectId(pending));
    page.referTask();
    EXPECT_EQ(scalar(QStringLiteral("SELECT SYSFLAG FROM TASKS WHERE TASKS_ID = :id"), {{QStringLiteral(":id"), pending}}).toInt() & 0x8000, 0);

    // Delete asks first; No keeps the task.
    ASSERT_TRUE(page.grid().SelectId(pending));
    // No answer is queued for this question, and the task must survive that.
    page.deleteTask();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE TASKS_ID = :id"), {{QStringLiteral(":id"), pending}}).toInt(), 1);
    // Queued before the call, because deleteTask() asks while it runs.
    prompter.answer(kv::prompt::Answer::Yes);
    ASSERT_TRUE(page.grid().SelectId(pending));
    page.deleteTask();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE TASKS_ID = :id"), {{QStringLiteral(":id"), pending}}).toInt(), 0);
}

// Runs the three tests above on each engine.
KV_DB_INSTANTIATE(HistoryTasksTest);

} // namespace
} // namespace kvtest
