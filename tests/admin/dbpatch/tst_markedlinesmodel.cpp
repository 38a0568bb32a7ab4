// The patcher's marked lists by role: new lines reset the list, the same
// lines change only the marks that changed, and the user cannot change a mark.
#include <dbpatch/markedlinesmodel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using kv::dbpatch::MarkedLineRole;
using kv::dbpatch::MarkedLinesModel;

// Feeds one model instance through update() and reads it back through the standard item-model
// interface. The table of cases shares that instance, so each case also replaces whatever the one
// before it left. The second test listens to modelReset and dataChanged to tell a rebuilt list
// from a changed mark.
TEST(MarkedLinesModel, MarksByRowAndRole)
{
    MarkedLinesModel model;
    // In Fatal mode the tester aborts the process on a broken model contract, such as a row count
    // that changes without its signals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);

    struct Case {
        const char *name;
        QStringList lines;
        QList<bool> marks;
        QList<bool> shown;
    };
    const QList<Case> cases = {
        {"no marks yet", {"a", "b", "c"}, {}, {false, false, false}},
        {"some done", {"a", "b", "c"}, {true, false}, {true, false, false}},
        {"more marks than lines", {"a"}, {true, true, true}, {true}},
        {"empty", {}, {true}, {}},
    };
    for (const Case &c : cases) {
        // Marks pair with lines by position: missing ones read as not done, surplus ones are
        // dropped, so {"a"} with three marks gives one row.
        model.update(c.lines, c.marks);
        ASSERT_EQ(model.rowCount(), c.lines.size()) << c.name;
        for (int i = 0; i < c.lines.size(); ++i) {
            const QModelIndex index = model.index(i);
            EXPECT_EQ(index.data().toString(), c.lines[i]) << c.name;
            EXPECT_EQ(index.data(int(MarkedLineRole::Done)).toBool(), c.shown[i]) << c.name;
            EXPECT_EQ(index.data(Qt::CheckStateRole), c.shown[i] ? Qt::Checked : Qt::Unchecked) << c.name;
            EXPECT_FALSE(index.flags() & Qt::ItemIsUserCheckable) << c.name;
        }
    }
}

TEST(MarkedLinesModel, SameLinesChangeOnlyTheirMarks)
{
    MarkedLinesModel model;
    model.update({"a", "b", "c"}, {});
    // The spies start after the first fill, so its reset is not counted.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.update({"a", "b", "c"}, {false, true, false});
    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(changed.size(), 1);
    // Missing marks count as false, so going from {} to {false, true, false} alters row 1 alone.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    model.update({"a", "b", "c"}, {false, true, false});
    EXPECT_EQ(changed.size(), 1) << "nothing changed, nothing told";
    model.update({"a", "b"}, {true, true});
    EXPECT_EQ(reset.size(), 1);
}
