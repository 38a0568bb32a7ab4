// The launch pad's item models by role: the launch-item manager's rows and a
// list's links with the caption the list gives its target column.
#include <launch/launchmodels.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::launchpad;

TEST(LaunchModels, LaunchItemsByColumnAndRole)
{
    LaunchItemsModel items;
    // Attached while the model is still empty, so it also watches the later setRows call. A wrong
    // index, or row signals that do not match the row count, ends the run in Fatal mode.
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(items.rowCount(), 0);
    EXPECT_EQ(items.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Launch Item"));
    const QDateTime made(QDate(2026, 3, 4), QTime(5, 6));
    // The two rows differ in every field the loop reads. The second has id 0, a null date and a
    // cleared inquiry flag, so a role that returned a constant would fail on one of them.
    items.setRows({{7, made, "Manual", "/srv/manual.pdf", "", "ADMIN", true}, {0, {}, "New", "/bin/tool", "-x", "", false}});
    ASSERT_EQ(items.rowCount(), 2);
    const struct {
        int row;
        const char *description, *file;
        int id;
        bool inquiry;
    } rows[] = {{0, "Manual", "/srv/manual.pdf", 7, true}, {1, "New", "/bin/tool", 0, false}};
    for (const auto &r : rows) {
        EXPECT_EQ(items.index(r.row, 0).data().toString(), QLatin1String(r.description));
        EXPECT_EQ(items.index(r.row, 1).data().toString(), QLatin1String(r.file));
        // Id is asked of column 1 and InquiryItem of column 0, so the custom roles are tried on
        // both columns.
        EXPECT_EQ(items.index(r.row, 1).data(int(LaunchItemRole::Id)).toInt(), r.id);
        EXPECT_EQ(items.index(r.row, 0).data(int(LaunchItemRole::InquiryItem)).toBool(), r.inquiry);
    }
    EXPECT_EQ(items.index(0, 0).data(int(LaunchItemRole::Created)).toDateTime(), made);
}

TEST(LaunchModels, LinksTakeTheirListsTargetCaption)
{
    LinkItemsModel links;
    QAbstractItemModelTester tester(&links, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Set before there are rows: the caption changes the header of column 1 only, and column 0
    // keeps its fixed text.
    links.setTargetCaption(QStringLiteral("Web Address"));
    EXPECT_EQ(links.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Link Description"));
    EXPECT_EQ(links.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Web Address"));
    links.setRows({{"Vendor", "HTTPS://vendor.example", "?a=1"}});
    ASSERT_EQ(links.rowCount(), 1);
    EXPECT_EQ(links.index(0, 1).data().toString(), QStringLiteral("HTTPS://vendor.example"));
    EXPECT_EQ(links.index(0, 0).data(int(LinkItemRole::Parameters)).toString(), QStringLiteral("?a=1"));
    // setRows replaces the earlier rows instead of appending, so an empty list clears the model,
    // again under the tester's eye.
    links.setRows({});
    EXPECT_EQ(links.rowCount(), 0);
}
