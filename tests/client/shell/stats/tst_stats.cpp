// The manager statistics over a real database: counts per active operator
// and per department (with the department's own inquiries) in a date range,
// the bars' scale, sorting with the name as tie-break, the date swap, the
// legend and the printed report; the window's reload triggers.

#include "rulesfixture.h"

#include <clientprogramfixture.h>
#include <stats/statsmodel.h>
#include <statswidgets/managerspanel.h>
#include <statswidgets/statsbardelegate.h>
#include <statswidgets/statsreport.h>

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using kv::stats::StatsModel;
using kv::stats::StatsMode;
using kv::stats::StatsRow;

namespace kvtest {
namespace {

// Fixture for the statistics tests: user() and inquiry() write rows straight to the database,
// model() builds a StatsModel over it, and table() turns the model's rows into short strings to
// compare. The clock is clockNow, so "today" does not depend on the day the tests run.
class Stats : public RulesTest {
protected:
    void SetUp() override
    {
        widgetApplication();
        RulesTest::SetUp();
        // A skip or fatal failure in the base SetUp() only ends that function, so this one has to
        // stop by itself before it uses db.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Switches off the users already in the database. From here on only those added through
        // user() with active set can show up as rows, which lets the tests compare whole tables.
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE USERS SET USERACTIVE = 0")).ok());
    }
    // Adds the user through the base fixture, then overwrites the display name and the active
    // flag. A failed update is reported but does not stop the test; the new USERS_ID is returned
    // either way.
    int user(const QString &operId, const QString &name, int deptsId, bool active = true)
    {
        const int id = addUser(operId, deptsId);
        EXPECT_TRUE(db->execute(QStringLiteral("UPDATE USERS SET OPNAME = :n, USERACTIVE = :a WHERE USERS_ID = :id"),
                                {{QStringLiteral(":n"), name}, {QStringLiteral(":a"), active ? 1 : 0}, {QStringLiteral(":id"), id}})
                        .ok());
        return id;
    }
    // An inquiry started by `starter` on `started`, now owned by `owner`;
    // finished by `finisher` on `finishedOn` when that is valid.
    void inquiry(const QString &starter, const QDateTime &started, const QString &owner, const QString &finisher = {},
                 const QDateTime &finishedOn = {})
    {
        // Static, so the numbers 9-1, 9-2 and so on keep rising across all tests of the process
        // and no two inquiries share one.
        static int n = 0;
        addInquiry({{QStringLiteral("INQNO"), QStringLiteral("9-%1").arg(++n)},
                    {QStringLiteral("SOPER"), starter},
                    {QStringLiteral("SDATE"), started},
                    {QStringLiteral("NOPER"), owner},
                    {QStringLiteral("LOPER"), finisher.isEmpty() ? QVariant() : QVariant(finisher)},
                    {QStringLiteral("LDATE"), finishedOn.isValid() ? QVariant(finishedOn) : QVariant(started)},
                    {QStringLiteral("FINISHED"), finishedOn.isValid() ? 1 : 0}});
    }
    // A moment in December 2026, the month of the fixture's clock. The default of 10:00 is well
    // inside the day; tests of the day's edges pass 23 or 0.
    QDateTime at(int day, int hour = 10) const { return QDateTime(QDate(2026, 12, day), QTime(hour, 0)); }
    std::unique_ptr<StatsModel> model()
    {
        // The lambda reads clockNow at each call rather than once, and it captures the fixture, so
        // the model must not outlive the test.
        return std::make_unique<StatsModel>(db, [this] { return clockNow; }, kv::FormatSettings::us());
    }
    static QStringList table(const StatsModel &m)
    {
        // Each row becomes "name opened/started/finished" in the model's current order, so one
        // comparison checks both counts and sorting. "Amy 2/2/1" means two open, two started and
        // one finished.
        QStringList rows;
        for (const StatsRow &r : m.rows())
            rows << QStringLiteral("%1 %2/%3/%4").arg(r.name).arg(r.opened).arg(r.started).arg(r.finished);
        return rows;
    }
    // Three active operators and one inactive one in two departments. For 15 to 17 December this
    // gives Amy 2/2/1, bob 0/0/1 and Cal 0/0/0; the tests below take their expected numbers from
    // here. The lower-case "bob" is there for the comparison of names without regard to case.
    void sample()
    {
        const int support = addDept(QStringLiteral("SUPPORT"));
        const int sales = addDept(QStringLiteral("SALES"));
        user(QStringLiteral("AMY"), QStringLiteral("Amy"), support);
        user(QStringLiteral("BOB"), QStringLiteral("bob"), support);
        user(QStringLiteral("CAL"), QStringLiteral("Cal"), sales);
        user(QStringLiteral("OLD"), QStringLiteral("Old"), sales, false);
        // Amy: two open now, one started on the 15th, one on the 17th; finished one on the 16th.
        inquiry(QStringLiteral("AMY"), at(15), QStringLiteral("AMY"));
        // 23:00 on the 17th has to count in a range that ends on the 17th, so the To date covers
        // its whole day.
        inquiry(QStringLiteral("AMY"), at(17, 23), QStringLiteral("AMY"));
        inquiry(QStringLiteral("BOB"), at(1), QStringLiteral("BOB"), QStringLiteral("AMY"), at(16));
        // Bob: one finished on the 17th (just before midnight), one the 18th (outside).
        inquiry(QStringLiteral("CAL"), at(2), QStringLiteral("BOB"), QStringLiteral("BOB"), at(17, 23));
        // Midnight is the first moment of the 18th, so a range up to the 17th must leave it out,
        // while one up to the 18th counts it.
        inquiry(QStringLiteral("CAL"), at(2), QStringLiteral("BOB"), QStringLiteral("BOB"), at(18, 0));
        // Assigned to the department itself, and to the inactive operator.
        inquiry(QStringLiteral("OLD"), at(17), QStringLiteral("SUPPORT"));
        // Old starts both this inquiry and the one before and owns this one, but as he is inactive
        // none of that may appear in his department's counts.
        inquiry(QStringLiteral("OLD"), at(17), QStringLiteral("OLD"));
        Q_UNUSED(sales);
    }
};

// Loads the same data over three ranges. Each setDates() is followed by load(), and the rows are
// compared after that.
TEST_P(Stats, UsersAndDepartmentsInARange)
{
    sample();
    auto m = model();
    m->setDates(QDate(2026, 12, 15), QDate(2026, 12, 17));
    m->load(StatsMode::Users);
    EXPECT_EQ(table(*m), (QStringList{QStringLiteral("Amy 2/2/1"), QStringLiteral("bob 0/0/1"), QStringLiteral("Cal 0/0/0")}));
    // The maximum is the largest single count in any row and column, here Amy's 2; the bars are
    // scaled by it.
    EXPECT_EQ(m->maximum(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("User"));

    // With only the 17th in range, Amy's started count drops to 1 (the one at 23:00) and her
    // finished count to 0. Her opened count stays 2, because open inquiries are counted whatever
    // the dates.
    m->setDates(QDate(2026, 12, 17), QDate(2026, 12, 17));
    m->load(StatsMode::Users);
    EXPECT_EQ(table(*m), (QStringList{QStringLiteral("Amy 2/1/0"), QStringLiteral("bob 0/0/1"), QStringLiteral("Cal 0/0/0")}));

    // The range now reaches the 18th, so Bob's inquiry finished at midnight counts as well and he
    // has two finished.
    m->setDates(QDate(2026, 12, 15), QDate(2026, 12, 18));
    m->load(StatsMode::Departments);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Department"));
    // SUPPORT: Amy's and Bob's counts plus the inquiry assigned to SUPPORT itself.
    const QStringList depts = table(*m);
    // Opened is Amy's 2 plus the department's own 1, started is Amy's 2, and finished is Amy's 1
    // plus Bob's 2. contains() leaves the order of the rows and any further departments open.
    EXPECT_TRUE(depts.contains(QStringLiteral("SUPPORT 3/2/3"))) << depts.join(u'|').toStdString();
    EXPECT_TRUE(depts.contains(QStringLiteral("SALES 0/0/0"))) << "the inactive operator's inquiries do not count";
    EXPECT_EQ(m->maximum(), 3);
}

// The fixture has switched off every user and none is added, so the model has to load as empty
// with a maximum of 0 instead of failing.
TEST_P(Stats, NoActiveOperators)
{
    auto m = model();
    m->load(StatsMode::Users);
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(m->maximum(), 0);
}

TEST_P(Stats, SortingWithTheNameAsTieBreak)
{
    sample();
    // Deb starts and finishes one inquiry on the 16th, which gives 0/1/1. She ties with Amy and
    // bob on the finished count, and that is what the name tie-break needs.
    user(QStringLiteral("DEB"), QStringLiteral("Deb"), 0);
    inquiry(QStringLiteral("DEB"), at(16), QStringLiteral("DEB"), QStringLiteral("DEB"), at(16));
    auto m = model();
    m->setDates(QDate(2026, 12, 15), QDate(2026, 12, 17));
    m->load(StatsMode::Users);
    // The first click on a column sorts it ascending: Cal with 0 comes first, then the three rows
    // with 1 in the order of their names.
    m->headerClick(StatsModel::FinishedColumn);
    EXPECT_EQ(table(*m), (QStringList{QStringLiteral("Cal 0/0/0"), QStringLiteral("Amy 2/2/1"), QStringLiteral("bob 0/0/1"),
                                      QStringLiteral("Deb 0/1/1")}));
    // A second click on the same column reverses the whole order, ties included, so Deb moves from
    // last to first among the rows with 1.
    m->headerClick(StatsModel::FinishedColumn);
    EXPECT_EQ(m->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(table(*m).first(), QStringLiteral("Deb 0/1/1"));
    m->headerClick(StatsModel::GraphColumn);
    EXPECT_EQ(m->sortColumn(), int(StatsModel::FinishedColumn)) << "the graph header does not sort";
    // Clicking another column starts ascending again, although the last order was descending.
    m->headerClick(StatsModel::NameColumn);
    EXPECT_EQ(table(*m), (QStringList{QStringLiteral("Amy 2/2/1"), QStringLiteral("bob 0/0/1"), QStringLiteral("Cal 0/0/0"),
                                      QStringLiteral("Deb 0/1/1")}))
        << "names compare without regard to case";
    // A reload keeps the order.
    m->headerClick(StatsModel::OpenedColumn);
    // Ascending by opened puts Amy's 2 after the three zeros. Had load() gone back to sorting by
    // name, she would be first.
    m->load(StatsMode::Users);
    EXPECT_EQ(table(*m).last(), QStringLiteral("Amy 2/2/1"));
}

// Checks the bar geometry without a database or a model, as bars() and barWidth() are static.
TEST(StatsBars, ScaledToTheMaximum)
{
    const QRect cell(10, 100, 203, 54); // W = 200
    const auto bars = kv::stats::StatsBarDelegate::bars(cell, 0, 2, 4, 4);
    ASSERT_EQ(bars.size(), 3);
    // QRect built from two points includes both, so this bar covers x 10 to 13. Each bar is 13
    // pixels high and starts 14 below the one before (106, 120, 134), which leaves a gap of one
    // pixel.
    EXPECT_EQ(bars[0], QRect(QPoint(10, 106), QPoint(13, 118))) << "0 draws 3 pixels";
    // 2 of 4 is half of W, so the right edge lies at 10 + 100 = 110; the full bar below ends at 10
    // + 200 = 210.
    EXPECT_EQ(bars[1], QRect(QPoint(10, 120), QPoint(110, 132)));
    EXPECT_EQ(bars[2], QRect(QPoint(10, 134), QPoint(210, 146)));
    // A maximum of 0 must not lead to a division by zero; the bar falls back to the 3 pixels of an
    // empty one.
    EXPECT_EQ(StatsModel::barWidth(5, 0, 200), 3);
    // 200 / 3 is 66.67 and is rounded to the nearest pixel, not cut off to 66.
    EXPECT_EQ(StatsModel::barWidth(1, 3, 200), 67);
}

TEST_P(Stats, DatesSwapAndCaptions)
{
    auto m = model(); // today is 17 Dec 2026
    EXPECT_EQ(m->startedCaption(), QStringLiteral("Inquiries started Today"));
    EXPECT_EQ(m->finishedCaption(), QStringLiteral("Inquiries finished Today"));
    // The 20th lies after the To date, the 17th, so the two trade places and the range becomes 17
    // to 20 instead of being refused.
    EXPECT_TRUE(m->setFromDate(QDate(2026, 12, 20)));
    EXPECT_EQ(m->fromDate(), QDate(2026, 12, 17));
    EXPECT_EQ(m->toDate(), QDate(2026, 12, 20));
    // The same from the other side: the 1st lies before the From date, the 17th, so it becomes the
    // From date and the 17th the To date.
    EXPECT_TRUE(m->setToDate(QDate(2026, 12, 1)));
    EXPECT_EQ(m->fromDate(), QDate(2026, 12, 1));
    EXPECT_EQ(m->toDate(), QDate(2026, 12, 17));
    EXPECT_EQ(m->startedCaption(), QStringLiteral("Inquiries started on or between 12/1/2026 to Today"));
    // The first 29 characters end inside the second date, after "12/1" of 12/17/2026. The rest is
    // only searched for " up until ", which the text has when the range ends today.
    EXPECT_EQ(m->reportRangeText().left(29), QStringLiteral("Report from 12/1/2026 to 12/1"));
    EXPECT_TRUE(m->reportRangeText().contains(QStringLiteral(" up until "))) << m->reportRangeText().toStdString();
    m->setDates(QDate(2026, 12, 3), QDate(2026, 12, 3));
    // A range of one past day has a single date and no "up until" part.
    EXPECT_EQ(m->reportRangeText(), QStringLiteral("Report for 12/3/2026"));
    EXPECT_EQ(m->finishedCaption(), QStringLiteral("Inquiries finished 12/3/2026"));
}

TEST_P(Stats, ReportListsTheRowsInOrder)
{
    sample();
    auto m = model();
    m->setDates(QDate(2026, 12, 15), QDate(2026, 12, 17));
    m->load(StatsMode::Users);
    // Two clicks, since the first sorts ascending and the second descending. The report has to
    // follow the model's order, not one of its own.
    m->headerClick(StatsModel::OpenedColumn);
    m->headerClick(StatsModel::OpenedColumn);
    auto pages = kv::stats::PrepareStatsReport(*m);
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    ASSERT_FALSE(pages->pages.isEmpty());
    const auto &page = pages->pages.first();
    EXPECT_FALSE(page.find(QStringLiteral("Inquiry Statistics")).isEmpty());
    QStringList texts;
    for (const auto &item : page.items)
        texts << item.text;
    EXPECT_FALSE(page.find(QStringLiteral("Report from 12/15/2026 to 12/17/2026 up until")).isEmpty()) << texts.join(u'|').toStdString();
    EXPECT_FALSE(page.find(QStringLiteral("User")).isEmpty());
    EXPECT_FALSE(page.find(QStringLiteral("Opened: 2")).isEmpty());
    EXPECT_FALSE(page.find(QStringLiteral("Page 1")).isEmpty());
    QStringList names;
    // Picks the operators' names in the order of the page's items, so the check depends on the
    // report adding its items row by row.
    for (const auto &item : page.items)
        if (item.text == QLatin1String("Amy") || item.text == QLatin1String("bob") || item.text == QLatin1String("Cal"))
            names << item.text;
    // Most opened first; descending turns the name tie-break round as well.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Amy"), QStringLiteral("Cal"), QStringLiteral("bob")}));
}

// Drives the real window and watches its load counter, so that a trigger that loads twice fails
// the test just as one that does not load at all.
TEST_P(Stats, WindowReloadsOnModeDatesAndKeys)
{
    sample();
    kv::stats::TfrmManagersPanel2 window(db, prompter, [this] { return clockNow; }, kv::FormatSettings::us());
    window.reload();
    window.show();
    EXPECT_EQ(window.model().rowCount(), 3);
    EXPECT_EQ(window.lblStarted()->text(), QStringLiteral("Inquiries started Today"));
    // Taken after the first reload and show(), so the checks below count only the loads that the
    // user's actions cause.
    const int loads = window.loads();
    window.edFromDate()->setDate(QDate(2026, 12, 20)); // after the To date: swapped, loaded once
    EXPECT_EQ(window.loads(), loads + 1);
    EXPECT_EQ(window.edFromDate()->date(), QDate(2026, 12, 17));
    EXPECT_EQ(window.edToDate()->date(), QDate(2026, 12, 20));
    QTest::mouseClick(window.rbDepartments(), Qt::LeftButton);
    EXPECT_EQ(window.model().mode(), StatsMode::Departments);
    EXPECT_EQ(window.loads(), loads + 2);
    QTest::keyClick(window.vstStats(), Qt::Key_F5);
    EXPECT_EQ(window.loads(), loads + 3);
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(window.loads(), loads + 4);
    // Emits the header's own signal, which spares the test from working out where the section lies
    // on the screen.
    window.vstStats()->header()->sectionClicked(StatsModel::StartedColumn);
    EXPECT_EQ(window.model().sortColumn(), int(StatsModel::StartedColumn));
    // None of the reloads may have shown a message; if one did, its text is printed with the
    // failure.
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'|').toStdString();
}

// The TEST_P cases run only through this instantiation; StatsBars is a plain TEST and runs once,
// without an engine.
KV_DB_INSTANTIATE(Stats);

} // namespace
} // namespace kvtest
