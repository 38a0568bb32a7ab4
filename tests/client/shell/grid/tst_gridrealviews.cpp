// The decorator over the system's own views: rows are named by the module's
// key, so two known issues of one priority (the known-issue view's key column)
// are told apart.

#include "realschema.h"

#include <grid/orvdecorator.h>

#include <gtest/gtest.h>

using namespace kv::grid;

namespace {

class GridRealViews : public gridtest::RenderedSchemaTest {};

} // namespace

TEST_P(GridRealViews, KnownIssuesOfOnePriorityAreToldApart)
{
    QList<int> ids;
    for (const char *title : {"First issue", "Second issue", "Third issue"}) {
        auto key = db->insert(QStringLiteral("BUGS"), QStringLiteral("BUGS_ID"),
                              {{QStringLiteral("PRICODE"), 1}, {QStringLiteral("BUGNAME"), QString::fromLatin1(title)}});
        ASSERT_TRUE(key.ok()) << key.error().toStdString();
        ids.append(int(key.value()));
    }
    TOrvRootDecorator d;
    d.SetJoinName(QStringLiteral("ViewBugs"));
    d.OpenView(QString());
    ASSERT_EQ(d.model()->rowCount(), 3);
    for (int id : ids) {
        d.SelectKey(id);
        EXPECT_EQ(d.SelectedKey(), id);
        ASSERT_TRUE(d.GetSelectedRow());
        EXPECT_EQ(d.GetSelectedRow()->FieldByName(QStringLiteral("BUGS_ID")).AsInteger(), id);
    }
}

KV_DB_INSTANTIATE(GridRealViews);
