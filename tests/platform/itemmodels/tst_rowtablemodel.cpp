/*
 * Checks a table model that keeps a list of row structs and leaves the cell contents to a
 * subclass. PairTable turns a Pair into two columns, and the test replaces all rows, one row and
 * the headers in turn, using signal spies to see what a view would be told.
 */
#include <itemmodels/rowtablemodel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct Pair {
    QString name;
    int value = 0;
};

class PairTable : public kv::models::RowTableModel<Pair> {
public:
    PairTable() : RowTableModel({QStringLiteral("Name"), QStringLiteral("Value")}) {}

protected:
    QVariant cell(const Pair &row, int column, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return column == 0 ? QVariant(row.name) : QVariant(row.value);
    }
};

} // namespace

TEST(RowTableModel, RowsAndCellsAndHeaders)
{
    PairTable table;
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.columnCount(), 2);
    table.setRows({{"a", 1}, {"b", 2}});
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.index(1, 0).data().toString(), QStringLiteral("b"));
    EXPECT_EQ(table.index(1, 1).data().toInt(), 2);
    EXPECT_FALSE(table.index(2, 0).data().isValid());
    EXPECT_EQ(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    EXPECT_EQ(table.rowCount(table.index(0, 0)), 0) << "a table has no children";

    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    // Replacing one row must give a single signal that spans it from column 0 to column 1, not one
    // per cell.
    table.setRow(0, {"c", 3});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex(), table.index(0, 0));
    EXPECT_EQ(changed.first().at(1).toModelIndex(), table.index(0, 1));
    // The spy's count has to stay at 1, so an ignored row is not announced either.
    table.setRow(5, {"x", 9}); // past the end: nothing
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(table.row(0).name, QStringLiteral("c"));
    table.setRows({});
    EXPECT_EQ(table.rowCount(), 0);

    QSignalSpy headers(&table, &QAbstractItemModel::headerDataChanged);
    table.setHeaders({QStringLiteral("Name"), QStringLiteral("Target")});
    EXPECT_EQ(headers.size(), 1);
    EXPECT_EQ(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Target"));
    // One name for two columns is turned down as a whole: the column count holds and the header
    // spy still shows only the earlier change.
    table.setHeaders({QStringLiteral("Only one")});
    EXPECT_EQ(table.columnCount(), 2) << "the number of columns stays";
    EXPECT_EQ(headers.size(), 1);
}
