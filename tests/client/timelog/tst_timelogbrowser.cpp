// The time-log browser without widgets over the demo help desk on SQLite and
// PostgreSQL: query mode over a queue-like query, list mode with
// GotoInquiry, stepping, system events, the billing columns and sorting.

#include <rmafixture.h>

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <timelog/timelogbrowser.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <db/recordset.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using kv::timelog::TimeLogBrowserModel;

namespace kvtest {
namespace {

// Each test runs against its own RmaDemo for the engine given as parameter. SetUp leaves three
// inquiries in known states: the first has three log entries, one of them a system event, the
// second has one and the third has none. The row counts expected in the tests follow from that.
class TimeLogBrowser : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        ASSERT_TRUE(demo->ready());
        services.dialog.mainData = demo->mainData.get();
        services.dialog.prompter = &demo->prompter;
        services.dialog.rules = demo->rules.get();
        services.dialog.formatSettings = kv::FormatSettings::us();
        // Only inquiries with a category, a product and a priority qualify. querySql joins
        // Priority with an inner join, so an inquiry without one would drop out of its rows, and
        // the tests also read the category and the product.
        auto ids = demo->db->query(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY WHERE CATEGORY_ID IS NOT NULL AND PROD_ID IS NOT NULL "
                                                  "AND PRIORITY_ID IS NOT NULL ORDER BY INQUIRY_ID"));
        ASSERT_TRUE(ids.ok());
        // Stops after three. The ids come in ascending order, the same order querySql sorts by, so
        // stepping forward goes from inquiries[0] to [1] to [2].
        for (auto &rs = **ids; !rs.eof() && inquiries.size() < 3; rs.next())
            inquiries << rs.value(0).toInt();
        ASSERT_EQ(inquiries.size(), 3);
        // Entries the demo brings along for these inquiries would upset the exact counts, so they
        // go first.
        for (int id : inquiries)
            demo->db->execute(QStringLiteral("DELETE FROM TIMELOG WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}});
        // Logged minutes of 20, 0 and 100 tell a numeric sort from a text sort. Only "Escalated"
        // gets a log type, which makes it the system event that the tests hide and show.
        addLog(inquiries[0], QStringLiteral("ADMIN"), QStringLiteral("First call"), 20, 30, true, QTime(9, 0));
        addLog(inquiries[0], QStringLiteral("SUE"), QStringLiteral("Escalated"), 0, 0, false, QTime(10, 0), 1);
        addLog(inquiries[0], QStringLiteral("ADMIN"), QStringLiteral("Call back"), 100, 100, false, QTime(11, 0));
        addLog(inquiries[1], QStringLiteral("BOB"), QStringLiteral("Other inquiry"), 5, 15, true, QTime(12, 0));
    }
    void addLog(int inquiryId, const QString &oper, const QString &action, int logged, int billed, bool billable, const QTime &start,
                int type = 0)
    {
        // The end time is derived from the start: 20 minutes logged from 9:00 end at 9:20.
        const QDateTime s(QDate(2026, 12, 17), start);
        // A type of 0 is stored as a null of type int and not as the number 0, so ordinary entries
        // carry no LOGTYPE.
        auto id = demo->db->insert(QStringLiteral("TIMELOG"), QStringLiteral("TIMELOG_ID"),
                                   {{QStringLiteral("INQUIRY_ID"), inquiryId},
                                    {QStringLiteral("OPERID"), oper},
                                    {QStringLiteral("LOGACTION"), action},
                                    {QStringLiteral("LOGMINS"), logged},
                                    {QStringLiteral("BILLMINS"), billed},
                                    {QStringLiteral("BILLABLE"), billable},
                                    {QStringLiteral("SDATE"), s},
                                    {QStringLiteral("EDATE"), s.addSecs(60 * logged)},
                                    {QStringLiteral("LOGTYPE"), type ? QVariant(type) : QVariant(QMetaType::fromType<int>())}});
        ASSERT_TRUE(id.ok()) << id.error().toStdString();
    }
    // Writes the same text to both settings. The tests use "0" for a browser without the system
    // events box and "-1" for one that has it, ticked, and call this before they build the model.
    void setTime(const QString &text)
    {
        demo->mainData->Settings().SetSetting(QStringLiteral("TIMEFILE"), QStringLiteral("TimelineEvents"), text);
        demo->mainData->Settings().SetSetting(QStringLiteral("TIMEFILE"), QStringLiteral("ShowTimelineEvents"), text);
    }
    // Reads one column from top to bottom as shown, so comparing the result checks the order of
    // the rows as well as their text.
    QStringList column(const TimeLogBrowserModel &m, int c) const
    {
        QStringList out;
        for (int r = 0; r < m.RowCount(); ++r)
            out << m.Cell(r, c);
        return out;
    }
    // The rows are limited to the three prepared inquiries and sorted by id, which fixes what
    // Previous and Next must reach.
    QString querySql() const
    {
        return QStringLiteral("SELECT Inquiry.*, Priority.ESCDESC, Category.CATNAME, Prod.PRODCODE FROM ((Inquiry INNER JOIN Priority ON "
                              "Inquiry.Priority_ID = Priority.Priority_ID) LEFT JOIN Category ON Category.Category_ID = Inquiry.Category_ID) "
                              "LEFT JOIN Prod ON Prod.Prod_ID = Inquiry.Prod_ID WHERE Inquiry.INQUIRY_ID IN (%1, %2, %3) ORDER BY Inquiry.INQUIRY_ID")
            .arg(inquiries[0])
            .arg(inquiries[1])
            .arg(inquiries[2]);
    }
    std::unique_ptr<RmaDemo> demo;
    kv::timelog::TimeLogServices services;
    QList<int> inquiries;
};

TEST_P(TimeLogBrowser, QueryModeStepsThroughTheRowsAndShowsEachInquirysLogs)
{
    setTime(QStringLiteral("0"));
    TimeLogBrowserModel m(services);
    EXPECT_FALSE(m.SystemEventsBoxShown());
    // Starting on the middle of three rows leaves a step open in both directions.
    m.OpenQuery(querySql(), inquiries[1]);
    EXPECT_EQ(m.InquiryId(), inquiries[1]);
    EXPECT_TRUE(m.PreviousEnabled());
    EXPECT_TRUE(m.NextEnabled());
    EXPECT_EQ(column(m, TimeLogBrowserModel::Action), QStringList{QStringLiteral("Other inquiry")});
    const QString inqNo = demo->db->scalar(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :i"),
                                           {{QStringLiteral(":i"), inquiries[1]}})->toString();
    EXPECT_EQ(m.Caption(), QStringLiteral("Time Log : Inquiry %1").arg(inqNo));
    EXPECT_FALSE(m.Category().isEmpty());
    m.Previous();
    EXPECT_EQ(m.InquiryId(), inquiries[0]);
    EXPECT_FALSE(m.PreviousEnabled());
    // System events stay hidden; the newest entry comes first.
    EXPECT_EQ(column(m, TimeLogBrowserModel::Action), (QStringList{QStringLiteral("Call back"), QStringLiteral("First call")}));
    // Two steps from the first row reach the last, whose inquiry has no entries, so the grid must
    // be empty and not keep the rows of the previous inquiry.
    m.Next();
    m.Next();
    EXPECT_EQ(m.InquiryId(), inquiries[2]);
    EXPECT_FALSE(m.NextEnabled());
    EXPECT_EQ(m.RowCount(), 0);
}

TEST_P(TimeLogBrowser, SystemEventsBillingColumnsAndSorting)
{
    setTime(QStringLiteral("-1"));
    // Without this right the two billing columns are not shown, while Logged stays. Their cells
    // can still be read and sorted by, as the Billable click below does.
    demo->mainData->CurrentUser()->SEC_VIEW_BILLING().SetAsBoolean(false);
    TimeLogBrowserModel m(services);
    EXPECT_TRUE(m.SystemEventsBoxShown());
    EXPECT_TRUE(m.ShowSystemEvents());
    EXPECT_FALSE(m.ColumnShown(TimeLogBrowserModel::Billable));
    EXPECT_FALSE(m.ColumnShown(TimeLogBrowserModel::Billed));
    EXPECT_TRUE(m.ColumnShown(TimeLogBrowserModel::Logged));
    m.OpenQuery(querySql(), inquiries[0]);
    ASSERT_EQ(m.RowCount(), 3);
    EXPECT_EQ(column(m, TimeLogBrowserModel::EndTime).count(QStringLiteral("---")), 1);
    // Sorted as text, 100 would come before 20.
    m.TitleClick(TimeLogBrowserModel::Logged); // as numbers: 0, 20, 100
    EXPECT_EQ(column(m, TimeLogBrowserModel::Logged), (QStringList{QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("100")}));
    m.TitleClick(TimeLogBrowserModel::Billable); // not billable first
    EXPECT_EQ(column(m, TimeLogBrowserModel::Billable).last(), QStringLiteral("Yes"));
    // Hiding the one system event leaves two of the three rows.
    m.SetShowSystemEvents(false);
    EXPECT_EQ(m.RowCount(), 2);
}

TEST_P(TimeLogBrowser, ListModeShowsAnItemByIdAndPropertiesIsViewOnly)
{
    // List mode works on loaded inquiry objects instead of a query, in the same order as
    // inquiries.
    auto list = std::make_shared<kv::data::IInterfaceList>();
    for (int id : inquiries)
        list->push_back(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
    TimeLogBrowserModel m(services);
    m.SetInquiryList(list);
    EXPECT_FALSE(m.PreviousEnabled());
    EXPECT_TRUE(m.NextEnabled());
    m.GotoInquiry(-42); // not in the list: nothing shown
    // A missed id leaves the browser on inquiry 0, yet Next stays enabled, so the list can still
    // be stepped through.
    EXPECT_EQ(m.InquiryId(), 0);
    EXPECT_TRUE(m.NextEnabled());
    m.GotoInquiry(inquiries[2]);
    EXPECT_EQ(m.InquiryId(), inquiries[2]);
    EXPECT_FALSE(m.NextEnabled());
    m.Previous();
    m.Previous();
    EXPECT_EQ(m.InquiryId(), inquiries[0]);
    EXPECT_FALSE(m.PreviousEnabled());
    // The expected text is the product's description, read from the database through the inquiry,
    // and not its code.
    const QString product = demo->db->scalar(QStringLiteral("SELECT PRODDESC FROM PROD WHERE PROD_ID = (SELECT PROD_ID FROM INQUIRY "
                                                            "WHERE INQUIRY_ID = :i)"),
                                             {{QStringLiteral(":i"), inquiries[0]}})->toString();
    EXPECT_EQ(m.Product(), product);
    int shown = 0;
    // Takes the place of the entry window, counts how often it is opened and checks that inquiry
    // and entry belong together.
    services.viewEntry = [&](const std::shared_ptr<kv::data::IINQUIRY> &inquiry, const std::shared_ptr<kv::data::ITIMELOG> &log) {
        ++shown;
        EXPECT_EQ(inquiry->INQUIRY_ID().AsInteger(), inquiries[0]);
        EXPECT_EQ(log->INQUIRY_ID().AsInteger(), inquiries[0]);
    };
    // A second browser is built because the callback was added to the services after the first
    // one.
    TimeLogBrowserModel viewer(services);
    viewer.SetInquiryList(list);
    viewer.GotoInquiry(inquiries[0]);
    // Row 0 opens the entry. Row 99 does not exist and must be ignored, so the count stays at 1.
    viewer.Properties(0);
    viewer.Properties(99);
    EXPECT_EQ(shown, 1);
}

TEST_P(TimeLogBrowser, TheRowsModelFollowsEveryStepAndSort)
{
    setTime(QStringLiteral("-1"));
    TimeLogBrowserModel m(services);
    // The tester watches the model's signals from here on and aborts on an inconsistent change, so
    // it has to exist before the first rows arrive.
    QAbstractItemModelTester tester(m.Rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Compares the row counts first and then the display text of each cell, and stops at the first
    // difference.
    auto agrees = [&m] {
        if (m.Rows()->rowCount() != m.RowCount())
            return false;
        for (int r = 0; r < m.RowCount(); ++r)
            for (int c = 0; c < TimeLogBrowserModel::ColumnCount; ++c)
                if (m.Rows()->index(r, c).data().toString() != m.Cell(r, c))
                    return false;
        return true;
    };
    m.OpenQuery(querySql(), inquiries[0]);
    ASSERT_EQ(m.Rows()->rowCount(), 3);
    EXPECT_TRUE(agrees());
    int events = 0;
    for (int r = 0; r < m.Rows()->rowCount(); ++r) {
        // Both roles are read from column 0. One of the three entries is a system event, and
        // stored entries have positive keys.
        events += m.Rows()->index(r, 0).data(kv::timelog::SystemEventRole).toBool() ? 1 : 0;
        EXPECT_GT(m.Rows()->index(r, 0).data(kv::timelog::TimeLogIdRole).toLongLong(), 0);
    }
    EXPECT_EQ(events, 1);
    m.TitleClick(TimeLogBrowserModel::User);
    EXPECT_TRUE(agrees());
    m.SetShowSystemEvents(false);
    EXPECT_TRUE(agrees());
    // With system events hidden the first inquiry shows two rows. The next inquiry has one and the
    // last none, so the model must shrink with each step.
    m.Next();
    EXPECT_TRUE(agrees());
    EXPECT_EQ(m.Rows()->rowCount(), 1);
    m.Next();
    EXPECT_EQ(m.Rows()->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, TimeLogBrowser, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
