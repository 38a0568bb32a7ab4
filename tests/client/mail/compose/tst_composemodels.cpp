// The composer's lists by role: the attachments with the file each one is,
// and the template picker's groups with their documents.
#include <compose/composemodels.h>
#include <compose/composeroles.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::mail;

// Fills the two models with fixed rows and reads them back through indexes and roles, the way a
// view would. Each model gets a QAbstractItemModelTester in Fatal mode, which aborts the run when
// the model breaks Qt's contract. The attachments tester is attached before setRows, so the change
// signals of the fill are checked too.
TEST(ComposeModels, AttachmentsAndThePickersDocumentsByRole)
{
    ComposerAttachmentsModel attachments;
    QAbstractItemModelTester attachmentsTester(&attachments, QAbstractItemModelTester::FailureReportingMode::Fatal);
    attachments.setRows({{QStringLiteral("report.pdf"), QStringLiteral("/tmp/report.pdf")},
                         {QStringLiteral("Help page"), QStringLiteral("/tmp/help.url"), true}});
    ASSERT_EQ(attachments.rowCount(), 2);
    EXPECT_EQ(attachments.index(1, 0).data().toString(), QStringLiteral("Help page"));
    EXPECT_EQ(attachments.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("/tmp/report.pdf"));

    // The empty group stands in the middle on purpose: it must still take a row, which puts Walks
    // at row 2 and not 1.
    const QList<PickerGroup> groups{{QStringLiteral("Billing"), {{4, QStringLiteral("Invoice copy"), QStringLiteral("<p>x</p>")}}},
                                    {QStringLiteral("Empty"), {}},
                                    {QStringLiteral("Walks"), {{7, QStringLiteral("Thanks"), {}}, {8, QStringLiteral("Closing"), {}}}}};
    PickerTreeModel picker(groups);
    QAbstractItemModelTester pickerTester(&picker, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(picker.rowCount(), 3);
    const QModelIndex walks = picker.index(2, 0);
    EXPECT_EQ(walks.data().toString(), QStringLiteral("Walks"));
    // A group row answers -1 here, while a document row answers with the row of its group, so the
    // role tells the two kinds apart.
    EXPECT_EQ(walks.data(PickerGroupRole).toInt(), -1);
    EXPECT_FALSE(picker.documentAt(walks)) << "a group is no document";
    EXPECT_EQ(picker.rowCount(picker.index(1, 0)), 0);
    ASSERT_EQ(picker.rowCount(walks), 2);
    const QModelIndex closing = picker.index(1, 0, walks);
    EXPECT_EQ(closing.data().toString(), QStringLiteral("Closing"));
    // Closing is row 1 below group row 2, so the roles give 2 and 1. Its id 8 is separate from
    // both positions.
    EXPECT_EQ(closing.data(PickerGroupRole).toInt(), 2);
    EXPECT_EQ(closing.data(PickerDocumentRole).toInt(), 1);
    ASSERT_TRUE(picker.documentAt(closing));
    EXPECT_EQ(picker.documentAt(closing)->id, 8);
    EXPECT_EQ(picker.documentAt(picker.index(0, 0, picker.index(0, 0)))->html, QStringLiteral("<p>x</p>"));
}
