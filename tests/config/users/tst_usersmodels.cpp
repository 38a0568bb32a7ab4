// The users pages' item models by role: the users and departments tree over
// the page's rows (on both engines), the rights check tree and the check lists.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <users/usersmodels.h>

#include <QAbstractItemModelTester>

using namespace kv::config;
using kvtest::config::ConfigTest;

// Compares what each item model reports with the page or rights object it is built on, so the
// expected node is looked up there first and then read back through a model index. The node number
// is the shared key: findRow or find gives it, indexOfNode turns it into an index, and nodeOf
// turns an index back. The users tree runs on each database engine, while the rights tree needs no
// database and is a plain test. Both attach Qt's model tester in fatal mode, so an inconsistent
// model stops the run.
class UsersModelsTest : public ConfigTest {};

TEST_P(UsersModelsTest, UsersTreeHoldsUsersUnderTheirDepartmentByRole)
{
    ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help desk"));
    const qint64 zed = f->addUser(QStringLiteral("ZED"), QStringLiteral("Zed"), dept, true);
    const qint64 off = f->addUser(QStringLiteral("OFF"), QStringLiteral("Off"), dept, false);
    f->show<WizardPage>(pages::hub(), false);
    auto *page = f->show<TUsersDeptsMain>(pages::usersDepts(), true);
    ASSERT_NE(page, nullptr);
    page->setShowDisabled(true);
    UsersDeptsModel tree(*page);
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);

    struct Row {
        int kind;
        qint64 id;
        const char *text;
        bool enabled, group;
    };
    // The heading over the templates is looked up with id -1 and counts as an enabled group, like
    // a department. OFF is the only row expected to be disabled.
    const Row rows[] = {
        {TUsersDeptsMain::Department, dept, "Help desk", true, true},
        {TUsersDeptsMain::User, zed, "Zed (ZED)", true, false},
        {TUsersDeptsMain::User, off, "Off (OFF)", false, false},
        {TUsersDeptsMain::TemplateGroup, -1, "User Templates", true, true},
    };
    for (const Row &r : rows) {
        const int node = page->findRow(r.kind, r.id);
        ASSERT_GE(node, 0) << r.text;
        const QModelIndex index = tree.indexOfNode(node);
        EXPECT_EQ(index.data().toString(), QLatin1String(r.text));
        EXPECT_EQ(index.data(int(UsersDeptsRole::Kind)).toInt(), r.kind) << r.text;
        EXPECT_EQ(index.data(int(UsersDeptsRole::Id)).toLongLong(), r.id) << r.text;
        EXPECT_EQ(index.data(int(UsersDeptsRole::Enabled)).toBool(), r.enabled) << r.text;
        EXPECT_EQ(index.data(int(UsersDeptsRole::IsGroup)).toBool(), r.group) << r.text;
        // A page row number serves as a node number too, so the parent's node can be compared
        // directly with the department's row.
        if (r.kind == TUsersDeptsMain::User)
            EXPECT_EQ(tree.nodeOf(index.parent()), page->findRow(TUsersDeptsMain::Department, dept)) << r.text;
    }

    page->setShowDisabled(false);
    // The model is reloaded after the page's filter changes; its node count must then match the
    // page's rows again, without OFF.
    tree.reload();
    EXPECT_LT(page->findRow(TUsersDeptsMain::User, off), 0);
    EXPECT_EQ(tree.nodeCount(), int(page->rows().size()));
}

INSTANTIATE_TEST_SUITE_P(Engines, UsersModelsTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

TEST(RightsTreeModel, ChecksFollowTheTreeAndClicksGoThroughTheToggle)
{
    RightsTree rights;
    QList<int> asked;
    // The model hands over the clicked node and this callback changes the rights, recording the
    // node so the calls can be counted.
    RightsTreeModel model(rights, [&](int node) {
        asked << node;
        rights.toggle(node);
    });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.nodeCount(), rights.count());
    const int refer = rights.find(QStringLiteral("Refer Inquiry"));
    ASSERT_GE(refer, 0);
    const QModelIndex index = model.indexOfNode(refer);
    const QModelIndex parent = index.parent();
    EXPECT_EQ(index.data().toString(), QStringLiteral("Refer Inquiry"));
    EXPECT_EQ(index.data(int(RightsTreeRole::Column)).toString(), rights.node(refer).column);
    EXPECT_EQ(index.data(int(RightsTreeRole::Level)).toInt(), rights.node(refer).level);
    EXPECT_EQ(index.data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_FALSE(index.flags() & Qt::ItemIsUserCheckable) << "checks change only through the toggle";

    model.toggle(index);
    EXPECT_EQ(asked, QList<int>{refer});
    EXPECT_EQ(index.data(Qt::CheckStateRole), Qt::Checked);
    // With a single child the parent would have nothing left unchecked, so a partial check is
    // expected only from two children up.
    if (model.rowCount(parent) > 1)
        EXPECT_EQ(parent.data(Qt::CheckStateRole), Qt::PartiallyChecked);
    model.toggle(QModelIndex());
    EXPECT_EQ(asked.size(), 1) << "no node, no toggle";

    // Built over the same rights, so the node starts out checked by the toggle above and must stay
    // checked.
    RightsTreeModel refused(rights, {});
    refused.toggle(refused.indexOfNode(refer));
    EXPECT_EQ(refused.indexOfNode(refer).data(Qt::CheckStateRole), Qt::Checked) << "without a toggle nothing changes";
}
