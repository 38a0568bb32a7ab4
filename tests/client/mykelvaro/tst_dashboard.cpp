// The dashboard page without widgets: its settings and their defaults, the
// greeting by the hour, the reminders caption, which section and chart view
// are open and what is stored, and the counts, "top n" sections and chart
// slices over a real database on both engines.

#include <boardfixture.h>

#include <client/mykelvaro/dashboard.h>

#include <QMap>

using namespace kv::mykelvaro;

namespace kvtest {
namespace {

// Tests the dashboard against a fixed moment, 14:00, so that an inquiry started an hour earlier
// still belongs to the same day whenever the tests run. The first tests call plain functions
// without a database. DashboardTest then sets up two departments, three users and two priorities,
// and its tests add inquiries dated relative to kNow. open() builds a Dashboard whose clock,
// settings and recent list come from the fixture, so a second Dashboard opened in the same test
// sees what the first one stored.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 0));

TEST(DashboardRules, PageSettingsAndTheirDefaults)
{
    // Empty text gives the defaults: the switches on, the counts 10 and no right graphs.
    const PageSettings none = PageSettings::parse(QString());
    // The names come from the class itself, so a switch added there is checked here without a
    // change to the test.
    for (const QString &name : PageSettings::switchNames())
        EXPECT_TRUE(none.on(name)) << name.toStdString();
    for (const QString &name : PageSettings::countNames())
        EXPECT_EQ(none.count(name), 10) << name.toStdString();
    EXPECT_EQ(none.rightGraphs(), 0);

    // Each line tries one form of a value. False and 0 switch off, while TRUE, 7 and maybe leave
    // the switch on: whatever is not recognised as off counts as on.
    const PageSettings s = PageSettings::parse(QStringLiteral(
        "BBSList=False\r\nHotTips=0\r\nViewLinks=TRUE\r\nViewNotepad=7\r\nOnlineUsers=maybe\r\nHotTipsCount=3\r\nInqLastStartedCount=x\r\nRightGraphs=2\r\n"));
    struct Case {
        const char *name;
        bool on;
    };
    // The last case asks for "bbslist" although the text says "BBSList", so names are matched
    // without regard to case.
    const Case cases[] = {{"BBSList", false}, {"HotTips", false}, {"ViewLinks", true}, {"ViewNotepad", true}, {"OnlineUsers", true}, {"bbslist", false}};
    for (const Case &c : cases)
        EXPECT_EQ(s.on(QString::fromLatin1(c.name)), c.on) << c.name;
    EXPECT_EQ(s.count(QStringLiteral("HotTipsCount")), 3);
    EXPECT_EQ(s.count(QStringLiteral("InqLastStartedCount")), 10) << "a count that is not a number takes its default";
    EXPECT_EQ(s.rightGraphs(), 2);
}

TEST(DashboardRules, GreetingByTheHour)
{
    struct Case {
        QTime time;
        const char *text;
    };
    // Both sides of each limit: 11:59 is still morning and 12:00 afternoon, 18:59 still afternoon
    // and 19:00 evening. Midnight already counts as morning.
    const Case cases[] = {{QTime(0, 0), "Good morning anna"},    {QTime(11, 59), "Good morning anna"},
                          {QTime(12, 0), "Good afternoon anna"}, {QTime(18, 59), "Good afternoon anna"},
                          {QTime(19, 0), "Good evening anna"},   {QTime(23, 59), "Good evening anna"}};
    for (const Case &c : cases)
        EXPECT_EQ(greetingFor(c.time, QStringLiteral("anna")), QString::fromLatin1(c.text)) << c.time.toString().toStdString();
}

TEST(DashboardRules, ReminderCaption)
{
    // With nothing hidden the short form is used, also for a total of 0. The six leading spaces
    // are part of the caption.
    EXPECT_EQ(reminderCaption(5, 0), QStringLiteral("      Reminders ( 5 )"));
    EXPECT_EQ(reminderCaption(5, 2), QStringLiteral("      Reminders ( 5 Total, 2 Hidden )"));
    EXPECT_EQ(reminderCaption(0, 0), QStringLiteral("      Reminders ( 0 )"));
}

// Users, departments and priorities shared by the database tests, with helpers that add an inquiry
// and open a dashboard for a chosen user.
class DashboardTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // Without this return the inserts below would run even when the base class has skipped or
        // failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two departments, so that a count for SUPPORT alone can differ from the count for
        // everyone.
        support = int(*db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"), {{QStringLiteral("DEPTID"), QStringLiteral("SUPPORT")}}));
        sales = int(*db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"), {{QStringLiteral("DEPTID"), QStringLiteral("SALES")}}));
        // The apostrophe would end a string literal in SQL put together from text, so queries for
        // this user work only with bound values.
        anna = addUser(QStringLiteral("O'NEIL"), false, support);
        bert = addUser(QStringLiteral("BERT"), false, support);
        carl = addUser(QStringLiteral("CARL"), false, sales);
        // One user online in each department and BERT offline: 1 online for SUPPORT, 2 in total.
        exec(QStringLiteral("update USERS set OPON = 1 where USERS_ID in (:a, :c)"), {{QStringLiteral(":a"), anna}, {QStringLiteral(":c"), carl}});
        high = addPriority(QStringLiteral("High"), 1);
        low = addPriority(QStringLiteral("Low"), 3);
    }
    int addPriority(const QString &name, int importance)
    {
        return int(*db->insert(QStringLiteral("PRIORITY"), QStringLiteral("PRIORITY_ID"),
                               {{QStringLiteral("ESCDESC"), name}, {QStringLiteral("IMPORTANCE"), importance}}));
    }
    // Without last and lastDate the inquiry counts as last touched by its starter at its start. A
    // finished one needs lastDate to say when that happened.
    int addInquiry(const QString &no, const QString &owner, const QString &starter, const QDateTime &started, int priority,
                   bool finished = false, const QString &last = QString(), const QDateTime &lastDate = QDateTime())
    {
        return int(*db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                               {{QStringLiteral("INQNO"), no},
                                {QStringLiteral("NOPER"), owner},
                                {QStringLiteral("SOPER"), starter},
                                {QStringLiteral("SDATE"), started},
                                {QStringLiteral("PRIORITY_ID"), priority},
                                {QStringLiteral("FINISHED"), finished},
                                {QStringLiteral("LOPER"), last.isEmpty() ? starter : last},
                                {QStringLiteral("LDATE"), lastDate.isValid() ? lastDate : started},
                                {QStringLiteral("DESCR"), QStringLiteral("about ") + no}}));
    }
    // Loads the dashboard before returning it, so settings and rows that loading depends on must
    // be in place before the call.
    std::unique_ptr<Dashboard> open(int user, const QString &operId, int dept)
    {
        DashboardServices s;
        s.connection = db;
        s.user = DashboardUser{user, operId, operId.toLower(), dept};
        s.clock = [] { return kNow; };
        // QMap::value gives an empty string for a missing name, so a setting never stored reads as
        // empty. These lambdas hold the fixture, which must outlive the Dashboard.
        s.getSetting = [this](const QString &n) { return stored.value(n); };
        s.setSetting = [this](const QString &n, const QString &v) { stored[n] = v; };
        s.recentInquiries = [this] { return recent; };
        auto d = std::make_unique<Dashboard>(std::move(s));
        d->load();
        return d;
    }
    int support = 0, sales = 0, anna = 0, bert = 0, carl = 0, high = 0, low = 0;
    // The user's settings, kept in memory, so a test can see both what was stored and what was
    // not.
    QMap<QString, QString> stored;
    // Inquiry ids, one per line.
    QString recent;
};

TEST_P(DashboardTest, CountsOfTheUserTheDepartmentAndEveryone)
{
    const QString me = QStringLiteral("O'NEIL");
    addInquiry(QStringLiteral("1001"), me, me, kNow.addSecs(-3600), high);
    addInquiry(QStringLiteral("1002"), me, QStringLiteral("CARL"), kNow.addDays(-2), low);
    addInquiry(QStringLiteral("1003"), QStringLiteral("BERT"), QStringLiteral("BERT"), kNow.addSecs(-60), high);
    // The owner is a department code and not a person, which makes this the one unassigned
    // inquiry.
    addInquiry(QStringLiteral("1004"), QStringLiteral("SUPPORT"), QStringLiteral("SUPPORT"), kNow.addDays(-1), low);
    addInquiry(QStringLiteral("1005"), QStringLiteral("CARL"), QStringLiteral("CARL"), kNow.addSecs(-120), low);
    // Started three days ago but last dated 30 seconds before kNow, so it adds to the finished
    // counts and not to those started today.
    addInquiry(QStringLiteral("1006"), me, me, kNow.addDays(-3), high, true, me, kNow.addSecs(-30));

    auto d = open(anna, me, support);
    EXPECT_EQ(d->departmentCode(), QStringLiteral("SUPPORT"));
    const LeftCounts c = d->leftCounts();
    // 1001 and 1002 are open and mine. 1006 is mine too, but finished.
    EXPECT_EQ(c.myCurrent, QStringLiteral("2"));
    EXPECT_EQ(c.myStarted, QStringLiteral("1")) << "an apostrophe in the operator id is bound, not spliced";
    EXPECT_EQ(c.myFinished, QStringLiteral("1"));
    // 1001 to 1004: the open ones of O'NEIL and BERT and the one of SUPPORT itself. 1005 belongs
    // to CARL in SALES.
    EXPECT_EQ(c.deptCurrent, QStringLiteral("4"));
    EXPECT_EQ(c.deptUnassigned, QStringLiteral("1"));
    // 1001 and 1003 were started today within the department; 1004 dates from yesterday.
    EXPECT_EQ(c.deptStarted, QStringLiteral("2"));
    EXPECT_EQ(c.deptFinished, QStringLiteral("1"));
    EXPECT_EQ(c.allCurrent, QStringLiteral("5"));
    // 1005 joins the two of the department, as SALES counts here.
    EXPECT_EQ(c.allStarted, QStringLiteral("3"));
    EXPECT_EQ(c.allFinished, QStringLiteral("1"));
    EXPECT_EQ(c.onlineDept, QStringLiteral("1"));
    EXPECT_EQ(c.onlineTotal, QStringLiteral("2"));

    // The charts: one slice per owner (a department code named so) and per priority.
    QStringList owners;
    for (const ChartRow &r : d->ownerChart(false))
        owners << QStringLiteral("%1=%2").arg(r.name).arg(r.value);
    // O'NEIL has 2 and not 3 because finished inquiries are left out of the chart.
    EXPECT_EQ(owners, (QStringList{QStringLiteral("BERT=1"), QStringLiteral("CARL=1"), QStringLiteral("O'NEIL=2"),
                                   QStringLiteral("SUPPORT Department=1")}));
    QStringList deptOwners;
    for (const ChartRow &r : d->ownerChart(true))
        deptOwners << r.name;
    // With true only the user's own department is charted, so CARL's slice is gone.
    EXPECT_EQ(deptOwners, (QStringList{QStringLiteral("BERT"), QStringLiteral("O'NEIL"), QStringLiteral("SUPPORT Department")}));
    QStringList priorities;
    for (const ChartRow &r : d->priorityChart(false))
        priorities << QStringLiteral("%1=%2").arg(r.name).arg(r.value);
    // High is 1001 and 1003, without the finished 1006. Low is 1002, 1004 and 1005.
    EXPECT_EQ(priorities, (QStringList{QStringLiteral("High=2"), QStringLiteral("Low=3")}));
}

TEST_P(DashboardTest, SectionsShowTheirTopRowsAndTheRecentList)
{
    const QString me = QStringLiteral("O'NEIL");
    // An update, so it relies on the row being there already. It precedes open() so that the new
    // settings are the ones loaded.
    exec(QStringLiteral("update GLOBALSETTINGS set Data = :d where DataKey = 'MYKELVARO'"),
         {{QStringLiteral(":d"), QStringLiteral("InqLastStartedCount=2\r\nHotTips=false\r\n")}});
    // Inserted out of date order on purpose: with a limit of 2 the newest two are 2002 and 2003,
    // and 2001 drops out although it was added first.
    addInquiry(QStringLiteral("2001"), me, me, kNow.addDays(-3), high);
    const int newest = addInquiry(QStringLiteral("2002"), me, me, kNow.addDays(-1), high);
    addInquiry(QStringLiteral("2003"), me, me, kNow.addDays(-2), low);
    // The newest of all, but started by BERT, so it must not push one of the user's own out of the
    // list.
    addInquiry(QStringLiteral("2004"), QStringLiteral("BERT"), QStringLiteral("BERT"), kNow, low);
    recent = QStringLiteral("%1\r\n999999\r\n").arg(newest);

    auto d = open(anna, me, support);
    const auto &sections = dashboardSections();
    // The size is asserted before sections 0, 1 and 7 are read by index.
    ASSERT_EQ(sections.size(), 8u);
    const SectionDef &started = sections[0];
    // The number in the caption is the configured count, not the number of rows found.
    EXPECT_EQ(d->sectionCaption(started), QStringLiteral("      Inquiries - Last 2 I Started"));
    const SectionTable t = d->sectionRows(started);
    ASSERT_EQ(t.rows.size(), 2);
    EXPECT_EQ(t.rows[0][0], QStringLiteral("2002"));
    EXPECT_EQ(t.rows[1][0], QStringLiteral("2003"));
    EXPECT_EQ(t.rows[0][1], QStringLiteral("High"));
    EXPECT_EQ(t.titles.first(), QStringLiteral("Inquiry #"));

    const SectionTable opened = d->sectionRows(sections[1]);
    ASSERT_EQ(opened.rows.size(), 2) << "a recent id whose row is gone gives an empty row";
    EXPECT_EQ(opened.rows[0][0], QStringLiteral("2002"));
    // The second id matches no inquiry, yet its row keeps its place with an empty number.
    EXPECT_EQ(opened.rows[1][0], QString());

    EXPECT_FALSE(d->sectionShown(sections[7])) << "hot tips switched off";
    EXPECT_TRUE(d->sectionShown(sections[0]));
}

TEST_P(DashboardTest, OpeningAndClosingSectionsAndTheChartView)
{
    // Nothing is stored yet, so the checks that follow show the defaults.
    auto d = open(anna, QStringLiteral("O'NEIL"), support);
    EXPECT_EQ(d->openedSection(), 3) << "default";
    EXPECT_FALSE(d->departmentView());
    EXPECT_TRUE(d->drawsAllCharts());
    d->toggle(3); // the open section's icon closes it, not stored
    // -1 means that no section is open.
    EXPECT_EQ(d->openedSection(), -1);
    EXPECT_FALSE(stored.contains(QStringLiteral("OpenedSection")));
    d->toggle(4); // "Last n I Finished" has the value 10
    EXPECT_EQ(d->openedSection(), 10);
    // Opening a section is stored, unlike closing one, and as the section's value rather than the
    // number passed to toggle().
    EXPECT_EQ(stored.value(QStringLiteral("OpenedSection")), QStringLiteral("10"));
    d->toggle(1); // the reminders icon never changes the section
    // This icon switches only the reminders flag, which starts out open.
    EXPECT_FALSE(d->remindersOpen());
    EXPECT_EQ(d->openedSection(), 10);
    d->toggleView();
    EXPECT_TRUE(d->departmentView());
    EXPECT_TRUE(d->drawsDepartmentCharts());
    EXPECT_FALSE(d->drawsAllCharts());
    // The department view is stored as "2".
    EXPECT_EQ(stored.value(QStringLiteral("OpenedGraph")), QStringLiteral("2"));

    // A second dashboard over the same stored map, as after a new login: the section and the view
    // come back.
    auto again = open(anna, QStringLiteral("O'NEIL"), support);
    EXPECT_EQ(again->openedSection(), 10);
    EXPECT_TRUE(again->departmentView());
    EXPECT_TRUE(again->remindersOpen()) << "the reminders flag is never stored";
}

TEST_P(DashboardTest, NotepadAndTheReminderCaption)
{
    auto d = open(anna, QStringLiteral("O'NEIL"), support);
    EXPECT_EQ(d->notepadLine(), QStringLiteral("Notepad is currently empty"));
    d->setNotepad(QStringLiteral("call the bank"));
    EXPECT_EQ(d->notepad(), QStringLiteral("call the bank"));
    EXPECT_TRUE(d->notepadLine().startsWith(QStringLiteral("Updated "))) << d->notepadLine().toStdString();
    // Blanks alone count as an empty notepad in the line shown.
    d->setNotepad(QStringLiteral("   "));
    EXPECT_EQ(d->notepadLine(), QStringLiteral("Notepad is currently empty"));
    // Saving twice leaves one row, so the second save replaced the first, even with blank text.
    // KEY is a reserved word in SQL Server, hence the brackets, which SQLite accepts too.
    EXPECT_EQ(count(QStringLiteral("select count(*) from USERSETTINGS where [KEY] = 'MYNOTEPAD'")), 1);

    Reminder r;
    r.usersId = anna;
    r.subject = QStringLiteral("later");
    // A start after kNow hides the reminder until then.
    r.starts = kNow.addDays(1);
    d->reminders().save(r);
    r.subject = QStringLiteral("now");
    // A null start means the reminder is not held back.
    r.starts = QDateTime();
    // The same variable is saved a second time and makes a second reminder instead of changing the
    // first, hence the total of 2 below.
    d->reminders().save(r);
    EXPECT_EQ(d->reminderCaption(), QStringLiteral("      Reminders ( 2 Total, 1 Hidden )"));
}

// Supplies the database parameter for the DashboardTest cases; the DashboardRules tests are plain
// TESTs and run without it.
KV_DB_INSTANTIATE(DashboardTest);

} // namespace
} // namespace kvtest
