/*
 * Checks a tree model that is built from a flat list giving the parent of each node. NamedTree
 * supplies the texts and passes the parents to resetNodes; paths then walks the result through the
 * ordinary model calls, so the shape is judged as a view would see it. The other checks convert
 * between node numbers and indexes, including numbers and indexes that do not belong to the tree.
 */
#include <itemmodels/nodetreemodel.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using kv::models::NodeTreeModel;

namespace {

// Nodes named by their text; the parent list is what a subclass hands over.
class NamedTree : public NodeTreeModel {
public:
    NamedTree() : NodeTreeModel({QStringLiteral("Name"), QStringLiteral("Node")}) {}
    void set(const QList<std::pair<QString, int>> &nodes)
    {
        QList<int> parents;
        QStringList names;
        for (const auto &[name, parent] : nodes) {
            names << name;
            parents << parent;
        }
        // The names change inside the callback, so resetNodes decides when. The lambda refers to a
        // local list and must therefore run before set returns. Both lists are indexed by node
        // number and need the same length.
        resetNodes(parents, [&] { m_names = names; });
    }

protected:
    QVariant nodeData(int node, int column, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Column 1 shows the node number itself, which lets a test tell from the data alone which
        // node an index leads to.
        return column == 0 ? QVariant(m_names.at(node)) : QVariant(node);
    }

private:
    QStringList m_names;
};

// "a/b" for a node b under a, row by row.
QStringList paths(const QAbstractItemModel &model, const QModelIndex &parent = {}, const QString &prefix = {})
{
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        const QString path = prefix + index.data().toString();
        out << path;
        // Children follow their parent directly, before its next sibling: parents -1, 0, 1, 0 for
        // a, b, c, d give a, a/b, a/b/c, a/d.
        out << paths(model, index, path + QLatin1Char('/'));
    }
    return out;
}

} // namespace

TEST(NodeTreeModel, ShapesFromParentLists)
{
    struct Case {
        const char *name;
        QList<std::pair<QString, int>> nodes;
        QStringList paths;
    };
    const QList<Case> cases = {
        {"empty", {}, {}},
        {"flat", {{"a", -1}, {"b", -1}}, {"a", "b"}},
        {"two levels", {{"g1", -1}, {"r1", 0}, {"r2", 0}, {"g2", -1}, {"r3", 3}}, {"g1", "g1/r1", "g1/r2", "g2", "g2/r3"}},
        {"deep", {{"a", -1}, {"b", 0}, {"c", 1}, {"d", 0}}, {"a", "a/b", "a/b/c", "a/d"}},
        // A parent that does not come first, or does not exist, makes a top-level node.
        {"forward parent", {{"a", 1}, {"b", -1}}, {"a", "b"}},
        {"missing parent", {{"a", -1}, {"b", 7}}, {"a", "b"}},
    };
    for (const Case &c : cases) {
        NamedTree tree;
        QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
        tree.set(c.nodes);
        EXPECT_EQ(paths(tree), c.paths) << c.name;
        EXPECT_EQ(tree.nodeCount(), c.nodes.size()) << c.name;
        for (int node = 0; node < tree.nodeCount(); ++node) {
            // Column 1 is used on purpose: nodeOf and parent must work from any cell of the row.
            // For a top-level node both sides of the last check are -1, even where the list named
            // a missing parent such as 7.
            const QModelIndex index = tree.indexOfNode(node, 1);
            EXPECT_EQ(tree.nodeOf(index), node) << c.name;
            EXPECT_EQ(index.data().toInt(), node) << c.name;
            EXPECT_EQ(tree.nodeOf(tree.parent(index)), tree.parentOf(node)) << c.name;
        }
    }
}

TEST(NodeTreeModel, HandlesOutsideTheTreeAreRefused)
{
    NamedTree tree;
    tree.set({{"a", -1}, {"b", 0}});
    NamedTree other;
    other.set({{"x", -1}});
    EXPECT_EQ(tree.nodeOf(QModelIndex()), -1);
    // Row 0 and column 0 exist in this tree too, so only the model that the index belongs to can
    // rule it out.
    EXPECT_EQ(tree.nodeOf(other.index(0, 0)), -1);
    EXPECT_FALSE(tree.indexOfNode(2).isValid());
    EXPECT_FALSE(tree.indexOfNode(-1).isValid());
    EXPECT_FALSE(tree.indexOfNode(0, 2).isValid());
    EXPECT_EQ(tree.childrenOf(-1), QList<int>{0});
    EXPECT_EQ(tree.childrenOf(0), QList<int>{1});
    EXPECT_TRUE(tree.childrenOf(5).isEmpty());
    EXPECT_EQ(tree.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Node a does have a child, b, but asking through its second column must give 0.
    EXPECT_EQ(tree.rowCount(tree.index(0, 1)), 0) << "only the first column has children";
    EXPECT_FALSE(tree.setData(tree.index(0, 0), QStringLiteral("z"))) << "read-only unless a subclass allows";
}
