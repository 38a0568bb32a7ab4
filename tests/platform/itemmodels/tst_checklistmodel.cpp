/*
 * Checks a list model whose rows carry text and a check mark, with some rows acting as headings.
 * Rows go in through setRows, and a user's click is imitated by setData with the check state role.
 * The callback given to the constructor appends to a local list, so each test can compare exactly
 * which clicks were passed on.
 */
#include <itemmodels/checklistmodel.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

TEST(CheckListModel, ChecksGoToThePageAndRowsComeBack)
{
    QList<std::pair<int, bool>> changed;
    kv::models::CheckListModel list([&](int row, bool checked) { changed.append({row, checked}); });
    // Attached while the list is empty, so the tester also watches the rows arrive; in Fatal mode
    // a broken model rule ends the run.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list.rowCount(), 0);
    list.setRows({{"a@x", true}, {"b@x", false}});
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.index(0).data().toString(), QStringLiteral("a@x"));
    EXPECT_EQ(list.index(0).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(list.index(1).data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_TRUE(list.index(1).flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(list.setData(list.index(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(changed, (QList<std::pair<int, bool>>{{1, true}}));
    EXPECT_FALSE(list.setData(list.index(1), QStringLiteral("c@x"), Qt::EditRole));
    list.setRows({{"a@x", false}, {"b@x", true}});
    EXPECT_EQ(list.index(0).data(Qt::CheckStateRole), Qt::Unchecked);
    list.setRows({});
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(CheckListModel, HeadingsShowButTakeNoCheck)
{
    QList<std::pair<int, bool>> changed;
    kv::models::CheckListModel list([&](int row, bool checked) { changed.append({row, checked}); });
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setRows({{"Groups", false, true}, {"Owner", false}, {"Everyone", true}});
    const QModelIndex heading = list.index(0);
    EXPECT_TRUE(heading.data(kv::models::CheckHeadingRole).toBool());
    EXPECT_FALSE(heading.data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(heading.flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(list.setData(heading, Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(list.index(1).data(kv::models::CheckHeadingRole).toBool());
    EXPECT_TRUE(list.setData(list.index(1), Qt::Checked, Qt::CheckStateRole));
    // One entry proves two things: the refused click on the heading was not reported, and neither
    // was setRows, although it delivered Everyone already checked.
    EXPECT_EQ(changed, (QList<std::pair<int, bool>>{{1, true}}));
    // Rows handed back the same change nothing; a changed row is told alone.
    int signals_ = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&signals_](const QModelIndex &from, const QModelIndex &to) {
        EXPECT_EQ(from.row(), 2);
        EXPECT_EQ(to.row(), 2);
        ++signals_;
    });
    // Owner was checked by setData above, so true matches what the model holds; only Everyone
    // differs, hence one signal for row 2.
    list.setRows({{"Groups", false, true}, {"Owner", true}, {"Everyone", false}});
    EXPECT_EQ(signals_, 1);
}
