// The knowledge base's plain lists as item models by role: attachments with
// and without check marks, and choices with the values behind them.

#include <client/hottips/hottiplists.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kv::hottips;

// Roles must answer alike whichever column is asked, so that a view or delegate can read a row's
// title, location and kind from any cell.
TEST(HotTipLists, AttachmentsShowTitleAndLocationByRole)
{
    AttachmentListModel model({QStringLiteral("Caption"), QStringLiteral("File name")});
    // The tester checks the model's consistency whenever it signals a change and aborts on a
    // violation. It is attached before any rows are set so that it sees each setRows().
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Caption"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("File name"));

    // The third value is the tag. Guide is tagged, yet no mark shows below because the model has
    // not been made checkable.
    model.setRows({{QStringLiteral("Guide"), QStringLiteral("docs\\guide.pdf"), true},
                   {QStringLiteral("Site"), QStringLiteral("https://example.test/kb"), false},
                   {QString(), QStringLiteral("mailto:help@example.test"), false}});
    struct Expect {
        QString title, location;
        bool web;
    };
    // The https and mailto addresses count as web locations, the file path does not. An empty
    // title stays empty and is not replaced by the location.
    const Expect expected[] = {{QStringLiteral("Guide"), QStringLiteral("docs\\guide.pdf"), false},
                               {QStringLiteral("Site"), QStringLiteral("https://example.test/kb"), true},
                               {QString(), QStringLiteral("mailto:help@example.test"), true}};
    ASSERT_EQ(model.rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const Expect &e = expected[r];
        EXPECT_EQ(model.index(r, 0).data().toString(), e.title);
        EXPECT_EQ(model.index(r, 1).data().toString(), e.location);
        // The title is asked of the location column and the location of the title column, to show
        // that these roles do not depend on the column.
        EXPECT_EQ(model.index(r, 1).data(AttachmentTitleRole).toString(), e.title);
        EXPECT_EQ(model.index(r, 0).data(AttachmentLocationRole).toString(), e.location);
        EXPECT_EQ(model.index(r, 0).data(AttachmentIsWebRole).toBool(), e.web);
        EXPECT_EQ(model.index(r, 0).data(Qt::ToolTipRole).toString(), e.location);
        // Without check marks: no check state, not checkable.
        EXPECT_FALSE(model.index(r, 0).data(Qt::CheckStateRole).isValid());
        EXPECT_FALSE(model.flags(model.index(r, 0)) & Qt::ItemIsUserCheckable);
    }
    EXPECT_FALSE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));

    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(HotTipLists, CheckMarksFollowTheTagsAndTellTheirChanges)
{
    AttachmentListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({{QStringLiteral("A"), QStringLiteral("a.txt"), true}, {QStringLiteral("B"), QStringLiteral("b.txt"), false}});
    // Switched on after the rows are set: the marks come from the tags the rows already hold, so A
    // starts checked and B unchecked.
    model.setCheckable(true);
    QSignalSpy changed(&model, &AttachmentListModel::checkChanged);

    struct Case {
        int row, column;
        Qt::CheckState set;
        bool accepted;
        Qt::CheckState after;
        int told;
    };
    // The cases run in order on one model, each starting from the state the last one left. Row 0
    // goes from checked to unchecked with one signal; setting it again is accepted silently. Row 1
    // becomes checked and stays so when the attempt on column 1 is refused.
    const Case cases[] = {
        {0, 0, Qt::Unchecked, true, Qt::Unchecked, 1},
        {0, 0, Qt::Unchecked, true, Qt::Unchecked, 0}, // no change, no signal
        {1, 0, Qt::Checked, true, Qt::Checked, 1},
        {1, 1, Qt::Unchecked, false, Qt::Checked, 0}, // the location column has no mark
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " -> " << int(c.set));
        EXPECT_TRUE(model.flags(model.index(c.row, 0)) & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(model.flags(model.index(c.row, 1)) & Qt::ItemIsUserCheckable);
        // Clearing the spy makes the count below cover this case alone.
        changed.clear();
        EXPECT_EQ(model.setData(model.index(c.row, c.column), c.set, Qt::CheckStateRole), c.accepted);
        EXPECT_EQ(model.index(c.row, 0).data(Qt::CheckStateRole).toInt(), int(c.after));
        ASSERT_EQ(changed.count(), c.told);
        if (c.told) {
            // The signal carries the row and its new state.
            EXPECT_EQ(changed.at(0).at(0).toInt(), c.row);
            EXPECT_EQ(changed.at(0).at(1).toBool(), c.after == Qt::Checked);
        }
    }
    EXPECT_FALSE(model.index(0, 1).data(Qt::CheckStateRole).isValid());
    model.setCheckable(false);
    // Row 1 is still tagged, but without check marks the model reports no state for it.
    EXPECT_FALSE(model.index(1, 0).data(Qt::CheckStateRole).isValid());
}

TEST(HotTipLists, ChoicesShowTheirTextsWithTheirValues)
{
    ChoiceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    // Each row pairs a shown text with a value of its own, here a 64-bit number.
    model.setRows({{QStringLiteral("Outage notice"), qint64(12)}, {QStringLiteral("Reprint"), qint64(40)}});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Outage notice"));
    EXPECT_EQ(model.index(0, 0).data(ChoiceValueRole).toLongLong(), 12);
    EXPECT_EQ(model.index(1, 0).data(ChoiceValueRole).toLongLong(), 40);

    // Replaces the earlier rows instead of adding to them, so the count stays at two. Each text
    // also serves as its own value.
    model.setTexts({QStringLiteral("INVOICE"), QStringLiteral("REPRINT")});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("REPRINT"));
    EXPECT_EQ(model.index(1, 0).data(ChoiceValueRole).toString(), QStringLiteral("REPRINT"));
    model.setTexts({});
    EXPECT_EQ(model.rowCount(), 0);
}
