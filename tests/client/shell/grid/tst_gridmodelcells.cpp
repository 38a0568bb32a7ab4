// The model's cell store: numbers are kept as numbers and give their text and
// sort key when asked. Those must be exactly what the shared text and key
// functions make of the value (what a load used to store), whatever the
// number, and sorting must order by those keys.

#include <grid/gridcelltext.h>
#include <grid/gridmodel.h>
#include <grid/gridroles.h>
#include <grid/gridsortkeys.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kv::grid;

namespace {

// One header column per layout line, in line order.
void showLines(TGridModel &model, int lines)
{
    std::vector<TGridModel::HeaderColumn> header;
    for (int i = 0; i < lines; ++i) {
        TGridModel::HeaderColumn c;
        c.tag = i;
        header.push_back(c);
    }
    model.resetHeader(std::move(header));
}

QStringList keysInRowOrder(const TGridModel &model, int column)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, column).data(SortKeyRole).toString();
    return out;
}

} // namespace

TEST(GridModelCells, IntegerCellsGiveTheirDecimalTextAndFixedWidthKey)
{
    const qint64 values[] = {0,
                             1,
                             -1,
                             42,
                             -42,
                             999'999'999'999'999,
                             1'000'000'000'000'000,
                             -1'000'000'000'000'000,
                             std::numeric_limits<qint64>::max(),
                             std::numeric_limits<qint64>::min()};
    TGridModel model;
    model.beginLoad(2, false);
    for (qint64 v : values) {
        const int row = model.addRow(-1, 0);
        model.setIntegerCell(0, row, v);
        model.setImageCell(1, row, 3, v);
    }
    model.endLoad();
    for (int row = 0; row < model.dataRowCount(); ++row) {
        const qint64 v = values[row];
        SCOPED_TRACE(v);
        EXPECT_EQ(model.cellValue(0, row), QString::number(v));
        EXPECT_EQ(model.cellSortKey(0, row), integerSortKey(v));
        // An image cell sorted by its number shows no text.
        EXPECT_EQ(model.cellValue(1, row), QString());
        EXPECT_EQ(model.cellSortKey(1, row), integerSortKey(v));
        EXPECT_EQ(model.cellImage(1, row), 3);
    }
}

TEST(GridModelCells, FloatCellsGiveFloatTextAndTheirThirtyCharacterKey)
{
    const double values[] = {0.0,     -0.0,   1.5,      -1.5,   0.1,        1.0 / 3.0, 123456789.125, 1e15,
                             1e20,    1.5e-7, -2.5e-12, 1e25,   1e59,       1e60,      -1e60,         1.7e308,
                             5e-324,  12.34567890123456789};
    TGridModel model;
    model.beginLoad(1, false);
    for (double v : values)
        model.setFloatCell(0, model.addRow(-1, 0), v, QLatin1Char(','));
    model.endLoad();
    for (int row = 0; row < model.dataRowCount(); ++row) {
        const double v = values[row];
        SCOPED_TRACE(v);
        EXPECT_EQ(model.cellValue(0, row), floatText(v, QLatin1Char(',')));
        EXPECT_EQ(model.cellSortKey(0, row), floatSortKey(v));
    }
}

// A column keeps one decimal separator for its numbers; a cell written with
// another one keeps its own.
TEST(GridModelCells, AnotherSeparatorInTheSameColumnKeepsItsOwnText)
{
    TGridModel model;
    model.beginLoad(1, false);
    model.setFloatCell(0, model.addRow(-1, 0), 2.5, QLatin1Char(','));
    model.setFloatCell(0, model.addRow(-1, 0), 3.25, QLatin1Char('.'));
    model.setFloatCell(0, model.addRow(-1, 0), 4.5, QLatin1Char(','));
    model.endLoad();
    EXPECT_EQ(model.cellValue(0, 0), QStringLiteral("2,5"));
    EXPECT_EQ(model.cellValue(0, 1), QStringLiteral("3.25"));
    EXPECT_EQ(model.cellValue(0, 2), QStringLiteral("4,5"));
    EXPECT_EQ(model.cellSortKey(0, 1), floatSortKey(3.25));
}

// A number written over a text cell (a refreshed row) and a text over a
// number: each reads back as what was written last.
TEST(GridModelCells, CellsOfOneColumnMixKindsAndRewrite)
{
    TGridModel model;
    model.beginLoad(1, false);
    const int a = model.addRow(-1, 0);
    const int b = model.addRow(-1, 0);
    const int c = model.addRow(-1, 0);
    model.setCell(0, a, TGridCell{QStringLiteral("shown"), QStringLiteral("KEY"), -1, false});
    model.setIntegerCell(0, b, 7);
    model.setUtf8TextCell(0, c, "caf\xc3\xa9 \xe2\x82\xac", 9);
    model.endLoad();
    EXPECT_EQ(model.cellValue(0, a), QStringLiteral("shown"));
    EXPECT_EQ(model.cellSortKey(0, a), QStringLiteral("KEY"));
    EXPECT_EQ(model.cellValue(0, c), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"));
    EXPECT_EQ(model.cellSortKey(0, c), model.cellValue(0, c));
    model.setTextCell(0, b, u"now text");
    model.setIntegerCell(0, a, -3);
    EXPECT_EQ(model.cellValue(0, b), QStringLiteral("now text"));
    EXPECT_EQ(model.cellSortKey(0, b), QStringLiteral("now text"));
    EXPECT_EQ(model.cellValue(0, a), QStringLiteral("-3"));
    EXPECT_EQ(model.cellSortKey(0, a), integerSortKey(-3));
    // Invalid UTF-8 turns into what QString::fromUtf8 makes of it.
    model.setUtf8TextCell(0, c, "a\xff" "b", 3);
    EXPECT_EQ(model.cellValue(0, c), QString::fromUtf8("a\xff" "b", 3));
}

// Sorting a number column orders the rows as their key texts order (the
// keys' own quirks included: "%30.4f" puts a longer negative number before a
// shorter positive one), both ways, equal keys keeping their order.
TEST(GridModelCells, NumberColumnsSortByTheirKeyTexts)
{
    const double floats[] = {10.0, -5.0, -50.0, 1e70, 2.5, 10.0, -1e70, 0.0};
    const qint64 ints[] = {10, -5, -50, 3, 2, 10, -7, 0};
    TGridModel model;
    model.beginLoad(2, false);
    for (size_t i = 0; i < std::size(floats); ++i) {
        const int row = model.addRow(-1, qint32(i));
        model.setFloatCell(0, row, floats[i]);
        model.setIntegerCell(1, row, ints[i]);
    }
    model.endLoad();
    showLines(model, 2);
    for (int column : {0, 1}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(column * 10 + int(order));
            QStringList expected = keysInRowOrder(model, column);
            std::stable_sort(expected.begin(), expected.end(), [&](const QString &x, const QString &y) {
                return order == Qt::AscendingOrder ? compareSortTexts(x, y) < 0 : compareSortTexts(y, x) < 0;
            });
            model.sortRows(column, order);
            EXPECT_EQ(keysInRowOrder(model, column), expected);
        }
    }
    // The two rows of 10 keep their load order when sorted ascending.
    model.sortRows(0, Qt::AscendingOrder);
    QList<int> tens;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.index(r, 0).data().toString() == QStringLiteral("10"))
            tens << model.index(r, 0).data(KeyRole).toInt();
    EXPECT_EQ(tens, QList<int>({0, 5}));
}
