// The RMA grids as item models by role: the list's rows and its sorted column,
// the inquiry tab's rows and its sort, and empty lists.
#include "rmafixture.h"

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <rma/rmagridmodels.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using kv::rma::RmaGridRole;

namespace kvtest {
namespace {

// The fixture empties the RMA table after the demo is built, so row counts and positions depend
// only on the rows a test inserts.
class RmaGridModels : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        ASSERT_TRUE(demo->ready());
        demo->db->execute(QStringLiteral("DELETE FROM RMA"));
    }
    // Inserts a return for the demo inquiry and gives back its RMA_ID. Product, status and date
    // are the same in each row, so rows can be told apart only by number, company and completion.
    int rma(const QString &no, const QString &company, bool complete)
    {
        return demo->insertRma({{QStringLiteral("RMANO"), no},
                                {QStringLiteral("PRODUCT"), QStringLiteral("Widget")},
                                {QStringLiteral("CUSTCOM"), company},
                                {QStringLiteral("STATUS"), QStringLiteral("Open")},
                                {QStringLiteral("COMPLETE"), complete},
                                {QStringLiteral("RMADATE"), QDateTime(QDate(2026, 12, 1), QTime(9, 0))},
                                {QStringLiteral("INQUIRY_ID"), demo->inquiry->INQUIRY_ID().AsInteger()}});
    }
    // Reads one flag per column from the headers. Comparing the whole list proves that the
    // expected column is marked and also that no other one is.
    static QList<bool> sortedHeaders(const QAbstractItemModel &model, int role = int(RmaGridRole::Sorted))
    {
        QList<bool> out;
        for (int c = 0; c < model.columnCount(); ++c)
            out << model.headerData(c, Qt::Horizontal, role).toBool();
        return out;
    }
    std::unique_ptr<RmaDemo> demo;
};

TEST_P(RmaGridModels, TheListGridShowsTheListsCellsAndFollowsItsQueries)
{
    kv::rma::RmaListModel list(demo->services);
    kv::rma::RmaListGridModel grid(list);
    // The tester watches the model from here on and aborts the program when its signals, indexes
    // or row counts contradict each other. It is therefore attached before the first change.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid.rowCount(), 0) << "no returns, no rows";
    ASSERT_EQ(grid.columnCount(), list.Columns().size());
    for (int c = 0; c < grid.columnCount(); ++c)
        EXPECT_EQ(grid.headerData(c, Qt::Horizontal).toString(), list.Columns().at(c).title);

    const int r2 = rma(QStringLiteral("R-2"), QStringLiteral("Acme"), true);
    const int r1 = rma(QStringLiteral("R-1"), QStringLiteral("Bolt"), false);
    // Rows written straight to the database raise no signal, so the grid learns of them through
    // Query(). The spy starts just before that and expects exactly one reset.
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    list.Query();
    EXPECT_EQ(reset.count(), 1) << "the list's refresh reaches the grid on its own";
    ASSERT_EQ(grid.rowCount(), 2);

    struct Cell {
        int row, column;
        QString text;
    };
    // R-2 was inserted first but stands in the second row, because the list is sorted by number.
    // Columns 0, 1 and 6 show the number, the completion as Yes or No, and the company.
    const Cell cells[] = {
        {0, 0, QStringLiteral("R-1")}, {0, 1, QStringLiteral("No")},   {0, 6, QStringLiteral("Bolt")},
        {1, 0, QStringLiteral("R-2")}, {1, 1, QStringLiteral("Yes")}, {1, 6, QStringLiteral("Acme")},
    };
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(grid.index(c.row, c.column).data().toString(), c.text);
        EXPECT_EQ(grid.index(c.row, c.column).data().toString(), list.Cell(c.row, c.column));
    }
    // The id is asked for in column 3 on purpose: the role answers for the row, whichever cell is
    // used.
    EXPECT_EQ(grid.index(0, 3).data(int(RmaGridRole::RmaId)).toInt(), r1);
    EXPECT_EQ(grid.index(1, 0).data(int(RmaGridRole::RmaId)).toInt(), r2);

    // Sorted by the number at first; a title click moves the mark and the rows.
    QList<bool> expected(grid.columnCount(), false);
    expected[0] = true;
    EXPECT_EQ(sortedHeaders(grid), expected);
    EXPECT_TRUE(grid.index(0, 0).data(int(RmaGridRole::Sorted)).toBool());
    EXPECT_FALSE(grid.index(0, 6).data(int(RmaGridRole::Sorted)).toBool());
    // Two clicks on the company column leave it sorted in descending order, so "Bolt" comes before
    // "Acme".
    list.TitleClick(6);
    list.TitleClick(6);
    expected[0] = false;
    expected[6] = true;
    EXPECT_EQ(sortedHeaders(grid), expected);
    // The descending mark appears only on the sorted column, so the same expected list serves for
    // both roles.
    EXPECT_EQ(sortedHeaders(grid, int(RmaGridRole::Descending)), expected);
    EXPECT_EQ(grid.index(0, 6).data().toString(), QStringLiteral("Bolt"));
    EXPECT_TRUE(grid.index(1, 6).data(int(RmaGridRole::Descending)).toBool());
    EXPECT_FALSE(grid.index(1, 0).data(int(RmaGridRole::Descending)).toBool());

    // A search that finds nothing empties the grid.
    list.SetSearchText(QStringLiteral("no such return"));
    list.Query();
    EXPECT_EQ(grid.rowCount(), 0);
    // With no rows even the first cell has no valid index.
    EXPECT_FALSE(grid.index(0, 0).isValid());
}

TEST_P(RmaGridModels, TheTabGridShowsTheInquirysReturnsAndTheirSort)
{
    auto rmas = std::make_shared<kv::data::IInterfaceList>();
    auto deleted = std::make_shared<kv::data::IInterfaceList>();
    kv::rma::RmaTabModel tab(demo->services);
    // The grid works on the tab model it is given, so the tab is declared first and destroyed
    // last.
    kv::rma::RmaTabGridModel grid(tab);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid.rowCount(), 0);
    ASSERT_EQ(grid.columnCount(), kv::rma::RmaTabModel::ColumnTitles().size());
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("RMA Number"));
    EXPECT_EQ(grid.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Created"));
    EXPECT_EQ(sortedHeaders(grid), QList<bool>(grid.columnCount(), false)) << "unsorted at first";

    const int b = rma(QStringLiteral("b-2"), QStringLiteral("Acme"), false);
    const int a = rma(QStringLiteral("A-1"), QStringLiteral("Acme"), false);
    // "b-2" goes in first and stays in row 0, since an unsorted tab keeps the order of the list.
    rmas->push_back(kv::data::LoadObject(QStringLiteral("RMA"), b));
    rmas->push_back(kv::data::LoadObject(QStringLiteral("RMA"), a));
    tab.SetInquiry(demo->inquiry);
    tab.SetDeletedRmas(deleted);
    tab.SetRmas(rmas);
    // Unlike the list grid above, this test calls reload() after each change to the tab model
    // before it reads the grid.
    grid.reload();
    ASSERT_EQ(grid.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            EXPECT_EQ(grid.index(r, c).data().toString(), tab.Cell(r, c)) << r << "," << c;
    EXPECT_EQ(grid.index(0, 0).data(int(RmaGridRole::RmaId)).toInt(), b);

    // Sorted as text without regard to case; again reverses.
    tab.TitleClick(0);
    grid.reload();
    EXPECT_EQ(grid.index(0, 0).data().toString(), QStringLiteral("A-1"));
    // The id must move with its row. Otherwise an action on the first row would reach the wrong
    // return after sorting.
    EXPECT_EQ(grid.index(0, 0).data(int(RmaGridRole::RmaId)).toInt(), a);
    EXPECT_TRUE(grid.headerData(0, Qt::Horizontal, int(RmaGridRole::Sorted)).toBool());
    EXPECT_FALSE(grid.headerData(0, Qt::Horizontal, int(RmaGridRole::Descending)).toBool());
    // A second click on the same title turns the order round, so "b-2" is on top again, this time
    // marked as descending.
    tab.TitleClick(0);
    grid.reload();
    EXPECT_EQ(grid.index(0, 0).data().toString(), QStringLiteral("b-2"));
    EXPECT_TRUE(grid.index(1, 0).data(int(RmaGridRole::Descending)).toBool());
    EXPECT_FALSE(grid.index(1, 1).data(int(RmaGridRole::Sorted)).toBool());
}

// Both grids are tested on each engine, since the rows and their order come from database queries.
INSTANTIATE_TEST_SUITE_P(Engines, RmaGridModels, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
