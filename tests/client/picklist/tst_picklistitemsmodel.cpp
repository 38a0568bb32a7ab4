// The pick-list item model by role: value and description columns, keys and
// the default mark only where the list shows its default.
#include <picklist/picklistitemsmodel.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::picklist;

TEST(PickListItemsModel, ItemsByColumnAndRole)
{
    PickListItemsModel model(QStringLiteral("Item Value"), QStringLiteral("Item Description"));
    // The tester follows the model's signals and structure through the setItems calls below. In
    // Fatal mode a breach of the item model rules ends the run at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Item Value"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Item Description"));

    const QList<PickListItem> items = {{7, "Closed", "Done with", false}, {8, "Open", "Still going", true}};
    struct Case {
        const char *name;
        bool markDefault;
        QList<bool> marks;
    };
    // Both passes use the same items, with Open as the default. IsDefault follows the item in
    // either pass, while DefaultMark also needs markDefault, so the second pass expects no marks.
    for (const Case &c : {Case{"marked", true, {false, true}}, Case{"unmarked", false, {false, false}}}) {
        model.setItems(items, c.markDefault);
        ASSERT_EQ(model.rowCount(), 2) << c.name;
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(model.index(r, 0).data().toString(), items[r].value) << c.name;
            EXPECT_EQ(model.index(r, 1).data().toString(), items[r].description) << c.name;
            // Id and Value are asked of column 1, because they belong to the row and must not
            // depend on the column clicked.
            EXPECT_EQ(model.index(r, 1).data(int(PickListRole::Id)).toInt(), items[r].id) << c.name;
            EXPECT_EQ(model.index(r, 1).data(int(PickListRole::Value)).toString(), items[r].value) << c.name;
            EXPECT_EQ(model.index(r, 0).data(int(PickListRole::IsDefault)).toBool(), items[r].isDefault) << c.name;
            EXPECT_EQ(model.index(r, 1).data(int(PickListRole::DefaultMark)).toBool(), c.marks[r]) << c.name;
        }
        EXPECT_FALSE(model.index(0, 0).flags() & Qt::ItemIsEditable) << c.name;
    }
    // Replacing two rows with none also tests the removal of rows under the model tester.
    model.setItems({});
    EXPECT_EQ(model.rowCount(), 0);
}
