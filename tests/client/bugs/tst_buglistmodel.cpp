// The known-issue list's grid model by role: rows flat, or grouped by
// category and then product with the rows' order kept inside a group.
#include <bugs/buglistmodel.h>
#include <bugs/bugsroles.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::bugs;

namespace {

// Feeds five hand-made rows to a BugListTreeModel, first flat and then grouped, and reads the
// result back through indexes and roles as a view would. No database is needed, since a row is
// just a map of column names to values. The one model is filled twice, so the test also covers the
// change from a flat list to a tree of category, product and issue.
BugRow row(qint64 id, const char *name, const char *category, const char *product)
{
    return BugRow{{QStringLiteral("BUGS_ID"), id},
                  {QStringLiteral("BUGNAME"), QString::fromLatin1(name)},
                  {QStringLiteral("CATNAME"), QString::fromLatin1(category)},
                  {QStringLiteral("PRODDESC"), QString::fromLatin1(product)},
                  {QStringLiteral("ISSUETYPE"), 0}};
}

// Finds a column by its name, so the tests do not depend on the column order. An unknown name
// gives -1, which makes an invalid index and fails the check that uses it.
int column(const char *name)
{
    const auto &columns = BugListTreeModel::columns();
    for (int i = 0; i < columns.size(); ++i)
        if (qstrcmp(columns.at(i).name, name) == 0)
            return i;
    return -1;
}

} // namespace

TEST(BugListTreeModel, FlatAndGroupedRowsByRole)
{
    BugListTreeModel model;
    // Attached before the first setRows, the tester follows both fills and aborts the program at
    // the first breach of the model rules.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The rows hold the cases grouping must handle: Printers in two spellings, blank names in
    // KI-4, and KI-3 and KI-5 sharing one group.
    const QList<BugRow> rows = {row(3, "KI-3", "Printers", "Laser"), row(1, "KI-1", "Network", "Router"),
                                row(2, "KI-2", "printers", "Inkjet"), row(4, "KI-4", "", ""), row(5, "KI-5", "Printers", "Laser")};
    ASSERT_EQ(model.columnCount(), BugListTreeModel::columns().size());
    EXPECT_EQ(model.headerData(column("BUGNAME"), Qt::Horizontal).toString(), QStringLiteral("Issue #"));

    // Flat: the rows as given.
    EXPECT_EQ(model.setRows(rows, false), rows);
    ASSERT_EQ(model.rowCount(), 5);
    const QModelIndex first = model.index(0, column("BUGNAME"));
    EXPECT_EQ(first.data().toString(), QStringLiteral("KI-3"));
    EXPECT_EQ(first.data(BugKeyRole).toLongLong(), 3);
    EXPECT_FALSE(first.data(BugGroupRole).toBool());
    EXPECT_EQ(model.bugAt(first), 3);
    EXPECT_EQ(model.indexOfBug(2, 2).row(), 2);

    // Grouped: "(no category)" first, then Network, then Printers (either
    // case), its products in name order; KI-3 stays before KI-5.
    const QList<BugRow> shown = model.setRows(rows, true);
    QStringList order;
    for (const BugRow &r : shown)
        order << r.value(QStringLiteral("BUGNAME")).toString();
    EXPECT_EQ(order, (QStringList{"KI-4", "KI-1", "KI-2", "KI-3", "KI-5"}));
    // Only the categories are at the top now, so five issues give three rows.
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex none = model.index(0, 0);
    EXPECT_EQ(none.data().toString(), QStringLiteral("(no category)"));
    EXPECT_TRUE(none.data(BugGroupRole).toBool());
    // A group node stands for no issue and answers with key 0.
    EXPECT_EQ(model.bugAt(none), 0);
    EXPECT_EQ(model.index(0, 0, none).data().toString(), QStringLiteral("(no product)"));
    const QModelIndex printers = model.index(2, 0);
    ASSERT_EQ(model.rowCount(printers), 2) << "Inkjet and Laser under one category";
    const QModelIndex laser = model.index(1, 0, printers);
    EXPECT_EQ(laser.data().toString(), QStringLiteral("Laser"));
    ASSERT_EQ(model.rowCount(laser), 2);
    EXPECT_EQ(model.index(1, column("BUGNAME"), laser).data().toString(), QStringLiteral("KI-5"));
    // The search goes down through both group levels, and the index found has the product node as
    // its parent.
    EXPECT_EQ(model.indexOfBug(5).parent(), laser);
    EXPECT_FALSE(model.indexOfBug(99).isValid());
}
