// The archive windows' item models by role: the export tree over the
// exporter's nodes and the import list, whose check marks are the items'.

#include "archivefixture.h"

#include <reportarchive/archivemodels.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::reportarchive;

namespace kvtest {
namespace {

// Checks the export tree and the import list against a real exporter and importer working on the
// fixture's source and target folders. A test opens the exporter or importer first, then reads the
// model row by row through its roles, with QAbstractItemModelTester attached so that a broken
// index or parent relation stops the run. The export tree maps its two levels onto the exporter's
// flat node numbers, while the import list is flat and writes check marks back into the importer's
// items.
class ArchiveModels : public ArchiveTest {};

TEST_F(ArchiveModels, ExportTreeHoldsReportsUnderTheirSectionByNodeNumber)
{
    ReportExporter unopened(source);
    ExportTreeModel empty(unopened);
    EXPECT_EQ(empty.rowCount(), 0) << "nothing read, no rows";

    ReportExporter exporter(source);
    ASSERT_TRUE(exporter.open().ok());
    ExportTreeModel tree(exporter);
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(tree.rowCount(), 4);
    struct Row {
        int section, report; // report -1: the section itself
        const char *text;
        bool folder;
        int node;
    };
    // Nodes are numbered in one run through sections and reports: section 0 is node 0 and its two
    // reports are 1 and 2, so section 1 is node 3. Section 3 lands on 7 because 5 and 6 belong to
    // section 2, which the table leaves out.
    const Row rows[] = {
        {0, -1, "main-menu-reports", true, 0}, {0, 0, "Open work", false, 1},
        {1, -1, "inquiry-reports", true, 3},   {1, 0, "Inquiry sheet", false, 4},
        {3, -1, "known-issue-reports", true, 7}, {3, 0, "Known issue", false, 8},
    };
    for (const Row &r : rows) {
        const QModelIndex section = tree.index(r.section, 0);
        const QModelIndex index = r.report < 0 ? section : tree.index(r.report, 0, section);
        EXPECT_EQ(index.data().toString(), QLatin1String(r.text));
        EXPECT_EQ(index.data(int(ExportTreeRole::IsFolder)).toBool(), r.folder) << r.text;
        EXPECT_EQ(index.data(int(ExportTreeRole::Node)).toInt(), r.node) << r.text;
        EXPECT_EQ(tree.nodeOf(index), r.node) << r.text;
    }
    EXPECT_EQ(tree.rowCount(tree.index(0, 0)), 2);
}

TEST_F(ArchiveModels, ImportListChecksReportsButNotHeadings)
{
    ReportExporter exporter(source);
    ASSERT_TRUE(exporter.open().ok());
    const QString archive = dir.filePath(QStringLiteral("two.KVZ"));
    // Nodes 1 and 4 lie in different sections, so the import list needs two headings and two
    // reports, four rows.
    ASSERT_TRUE(exporter.exportTo({1, 4}, archive).ok());

    ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    ImportListModel list(importer);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list.rowCount(), 0) << "no archive, no rows";
    ASSERT_TRUE(importer.load(archive).ok());
    // The model was built before the archive was loaded, so it has to be told to take up the
    // importer's new items.
    list.reload();
    ASSERT_EQ(list.rowCount(), 4);
    struct Row {
        const char *text;
        bool heading;
        QVariant check;
        Qt::ItemFlags flags;
    };
    // A heading answers the check role with an invalid QVariant, which makes a view draw no box at
    // all rather than an empty one.
    const Row rows[] = {
        {"Main Menu Reports", true, QVariant(), Qt::ItemIsEnabled},
        {"Open work", false, Qt::Checked, Qt::ItemIsEnabled | Qt::ItemIsUserCheckable},
        {"Single Inquiry Reports", true, QVariant(), Qt::ItemIsEnabled},
        {"Inquiry sheet", false, Qt::Checked, Qt::ItemIsEnabled | Qt::ItemIsUserCheckable},
    };
    for (int i = 0; i < 4; ++i) {
        const QModelIndex index = list.index(i);
        EXPECT_EQ(index.data().toString(), QLatin1String(rows[i].text));
        EXPECT_EQ(index.data(int(ImportListRole::IsHeading)).toBool(), rows[i].heading) << i;
        EXPECT_EQ(index.data(Qt::CheckStateRole), rows[i].check) << i;
        EXPECT_EQ(index.flags(), rows[i].flags) << i;
    }
    EXPECT_FALSE(list.setData(list.index(0), Qt::Unchecked, Qt::CheckStateRole)) << "a heading has no mark";
    // Row 1 is a report and could take a mark; the edit role is what gets refused here.
    EXPECT_FALSE(list.setData(list.index(1), QStringLiteral("x"), Qt::EditRole));
    EXPECT_TRUE(list.setData(list.index(3), Qt::Unchecked, Qt::CheckStateRole));
    // Asked of the importer, not the model, because a mark kept only in the list would not reach
    // the installation.
    EXPECT_FALSE(importer.items()[3].checked) << "the mark is the item's own";
    EXPECT_EQ(list.index(3).data(Qt::CheckStateRole), Qt::Unchecked);
}

} // namespace
} // namespace kvtest
