// The publisher's item models by role on both engines: the tip list with its
// tags and sorting, the focused tip's attachments, and the creation window's
// tree and report.
#include "publisherfixture.h"

#include <tippublisher/publishermodels.h>

#include <QAbstractItemModelTester>

using namespace kv::tippublisher;

namespace kvtest {
namespace {

// The tips are inserted with their Tip IDs out of order, 2, 1, 3, so a list in Tip ID order shows
// that it was sorted and not just read in row order.
class PublisherModelsTest : public PublisherTest {
protected:
    void SetUp() override
    {
        PublisherTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // An attachment memo holds one entry per line, name and target parted by a bar, with CR LF
        // between lines. This one mixes a file path and a web address.
        addTip(1, "TIP0000002", "Paper jams", "Open the tray.", {"PRINTER", "PAPER"}, "Guide|C:\\Docs\\guide.pdf\r\nSite|http://example.test/x");
        addTip(2, "TIP0000001", "Toner", "Shake it.", {"PRINTER", "TONER"});
        // The apostrophes in description and keyword would break SQL put together without
        // parameters. Product 0 has no row in PROD, so this tip also shows that a tip without a
        // matching product is still listed.
        addTip(3, "TIP0000003", "Mr O'Brien's mail", "Ask him.", {"O'BRIEN"}, "Note|\\\\srv\\notes.txt", 0);
    }
    // Reads the display text of one column from top to bottom, so order and content are compared
    // in one step.
    static QStringList column(const QAbstractItemModel &model, int column)
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, column).data().toString();
        return out;
    }
};

TEST_P(PublisherModelsTest, TipListTagsAndSorts)
{
    TipSelection selection(db, program);
    ASSERT_TRUE(selection.loadTags().ok());
    TipListModel tips(selection);
    // The tester watches the model's signals during the whole test. In Fatal mode a broken rule,
    // such as rows changing without notice, ends the program at once.
    QAbstractItemModelTester tester(&tips, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(tips.rowCount(), 0) << "no tips read, no rows";
    ASSERT_TRUE(selection.loadTips().ok());
    // Loading fills the selection, not the model; reload makes the model take over the new rows,
    // so it has to follow loadTips.
    tips.reload();
    ASSERT_EQ(tips.rowCount(), 3);
    EXPECT_EQ(tips.columnCount(), 7);
    EXPECT_EQ(tips.headerData(TipListModel::Hits, Qt::Horizontal).toString(), "Hits");
    EXPECT_EQ(column(tips, TipListModel::TipIdColumn), QStringList({"TIP0000001", "TIP0000002", "TIP0000003"}));

    // Row 1 is TIP0000002, since the rows start in Tip ID order. The check box belongs to the Tag
    // column; the Description cell neither offers nor reports a check state.
    const QModelIndex tag = tips.index(1, TipListModel::Tag);
    EXPECT_EQ(tag.data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_TRUE(tag.flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(tips.index(1, TipListModel::Description).flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(tips.index(1, TipListModel::Description).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(tips.setData(tag, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(selection.isTagged("TIP0000002"));
    // setData puts the tag into the state given and does not flip it, so a repeated Checked is
    // accepted and changes nothing.
    EXPECT_TRUE(tips.setData(tag, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(selection.isTagged("TIP0000002")) << "checking a checked tip keeps it tagged";
    // Unlike setData, toggle flips the tag and takes an index of any column, here Hits, so it acts
    // on the whole row.
    tips.toggle(tips.index(1, TipListModel::Hits));
    EXPECT_FALSE(selection.isTagged("TIP0000002"));
    // The TipId role answers from other columns too, so a caller need not first move to the Tip ID
    // column.
    EXPECT_EQ(tips.index(1, TipListModel::Keywords).data(int(TipListRole::TipId)).toString(), "TIP0000002");
    EXPECT_EQ(tips.index(1, TipListModel::Keywords).data().toString(), "PRINTER, PAPER");

    // Sorting: by description down, by product up; other columns keep the order.
    struct Case {
        int column;
        Qt::SortOrder order;
        QStringList ids;
    };
    // The cases run one after another on the same model. The Hits case expects the order that the
    // ascending description case leaves behind, 3, 2, 1, so the cases cannot be reordered freely.
    const Case cases[] = {
        {TipListModel::Description, Qt::DescendingOrder, {"TIP0000001", "TIP0000002", "TIP0000003"}},
        {TipListModel::Description, Qt::AscendingOrder, {"TIP0000003", "TIP0000002", "TIP0000001"}},
        {TipListModel::Hits, Qt::DescendingOrder, {"TIP0000003", "TIP0000002", "TIP0000001"}},
        {TipListModel::TipIdColumn, Qt::DescendingOrder, {"TIP0000003", "TIP0000002", "TIP0000001"}},
    };
    for (const Case &c : cases) {
        tips.sort(c.column, c.order);
        EXPECT_EQ(column(tips, TipListModel::TipIdColumn), c.ids) << c.column;
        // The sort key is compared with the cell's own text, except for Hits, where the text is
        // turned into a number first, so an empty cell would count as 0.
        for (int r = 0; r < tips.rowCount(); ++r)
            EXPECT_EQ(tips.index(r, c.column).data(int(TipListRole::SortKey)).toString(),
                      c.column == TipListModel::Hits ? QString::number(tips.index(r, c.column).data().toInt())
                                                     : tips.index(r, c.column).data().toString());
    }
    // A reload drops the chosen sorting and returns to Tip ID order.
    tips.reload();
    EXPECT_EQ(column(tips, TipListModel::TipIdColumn), QStringList({"TIP0000001", "TIP0000002", "TIP0000003"}));
}

TEST_P(PublisherModelsTest, AttachmentsOfTheFocusedTipCarryTheirTags)
{
    TipSelection selection(db, program);
    ASSERT_TRUE(selection.loadTags().ok());
    ASSERT_TRUE(selection.loadTips().ok());
    TipAttachmentsModel attachments(selection);
    QAbstractItemModelTester tester(&attachments, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The model reads its rows from the selection, so tags and tips have to be loaded before a tip
    // is shown.
    attachments.showTip("TIP0000002");
    ASSERT_EQ(attachments.rowCount(), 2);
    // Rows follow the order of the lines in the tip's memo; column 0 is the name and column 1 the
    // target.
    EXPECT_EQ(column(attachments, 0), QStringList({"Guide", "Site"}));
    EXPECT_EQ(attachments.index(1, 1).data().toString(), "http://example.test/x");
    EXPECT_EQ(attachments.index(0, 0).data(int(TipAttachmentRole::FilePath)).toString(), "C:\\Docs\\guide.pdf");
    EXPECT_EQ(attachments.index(0, 0).data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_TRUE(attachments.setData(attachments.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // A tagged attachment is kept as Tip ID, name and target joined by bars, the same form as a
    // line of HTAttach.txt.
    EXPECT_EQ(selection.taggedAttachments().entries(), QStringList({"TIP0000002|Guide|C:\\Docs\\guide.pdf"}));
    EXPECT_FALSE(attachments.setData(attachments.index(0, 1), Qt::Checked, Qt::CheckStateRole)) << "only the name carries the check";
    // Moving to a tip without attachments and back rebuilds the rows, which shows that the check
    // state is not kept in the model.
    attachments.showTip("TIP0000001");
    EXPECT_EQ(attachments.rowCount(), 0);
    attachments.showTip("TIP0000002");
    EXPECT_EQ(attachments.index(0, 0).data(Qt::CheckStateRole), Qt::Checked) << "the tag is the selection's";
    // An empty Tip ID stands for no focused tip and clears the list.
    attachments.showTip(QString());
    EXPECT_EQ(attachments.rowCount(), 0);
}

TEST_P(PublisherModelsTest, CreationTreeAndReport)
{
    // The rows are deliberately not in Tip ID order, because the two models treat the same report
    // differently: the tree sorts it, the table leaves it alone.
    const QList<ReportRow> report = {{"TIP0000002", "Paper jams", {"Guide", "Site"}, 2}, {"TIP0000001", "Toner", {}, 0}};
    PublishTreeModel tree;
    QAbstractItemModelTester treeTester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    tree.setReport(report);
    ASSERT_EQ(tree.rowCount(), 2);
    EXPECT_EQ(tree.index(0, 0).data().toString(), "TIP0000001") << "tips by Tip ID";
    EXPECT_TRUE(tree.index(0, 0).data(int(PublishTreeRole::IsTip)).toBool());
    // After sorting, TIP0000002 is the second top row. Its attachments are its children, in the
    // order of the report, and answer false for IsTip.
    const QModelIndex paper = tree.index(1, 0);
    ASSERT_EQ(tree.rowCount(paper), 2);
    EXPECT_EQ(tree.index(1, 0, paper).data().toString(), "Site");
    EXPECT_FALSE(tree.index(1, 0, paper).data(int(PublishTreeRole::IsTip)).toBool());
    EXPECT_EQ(tree.headerData(0, Qt::Horizontal).toString(), "Hot Tips and attachments");

    PublishReportModel table;
    QAbstractItemModelTester tableTester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.setRows(report);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.index(0, 0).data().toString(), "TIP0000002") << "the report keeps its order";
    // The attachment names share one cell, parted by line breaks, so the report keeps one row per
    // tip.
    EXPECT_EQ(table.index(0, 1).data().toString(), "Guide\nSite");
    // The columns do not follow the fields of ReportRow: the number comes third and the
    // description last.
    EXPECT_EQ(table.index(0, 2).data().toString(), "2");
    EXPECT_EQ(table.index(1, 3).data().toString(), "Toner");
    EXPECT_EQ(table.headerData(1, Qt::Horizontal).toString(), "Attachments");
}

// Tests written with TEST_P need an instantiation to run, so this line has to stay with the
// fixture.
KV_DB_INSTANTIATE(PublisherModelsTest);

} // namespace
} // namespace kvtest
