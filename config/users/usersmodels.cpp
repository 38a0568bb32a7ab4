/*
 * Adapts two structures owned by the pages, the rows of the users and departments page and the
 * rights tree, to Qt item views. Each model gives its base class a list of parent numbers that
 * sets the tree's shape, then answers data requests by looking the node up in the source at that
 * moment. The sources are held by reference, so they must outlive the models.
 */
#include "usersmodels.h"

namespace kv::config {

namespace {
QList<int> rightsParents(const RightsTree &tree)
{
    QList<int> parents;
    for (int i = 0; i < tree.count(); ++i)
        parents << tree.node(i).parent;
    return parents;
}
} // namespace

UsersDeptsModel::UsersDeptsModel(const TUsersDeptsMain &page, QObject *parent)
    : NodeTreeModel({}, parent), m_page(page)
{
    reload();
}

// nodeData() reads the page's rows directly, so after the row list changes this must run before
// node numbers and rows agree again.
void UsersDeptsModel::reload()
{
    QList<int> parents;
    for (const auto &row : m_page.rows())
        parents << row.parent;
    resetNodes(parents);
}

QVariant UsersDeptsModel::nodeData(int node, int column, int role) const
{
    // A negative node becomes a huge size_t and fails the same test as one past the end, for
    // instance when the rows shrank before reload().
    if (column != 0 || size_t(node) >= m_page.rows().size())
        return {};
    const TUsersDeptsMain::Row &row = m_page.rows()[size_t(node)];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case int(UsersDeptsRole::Kind):
        return row.kind;
    case int(UsersDeptsRole::Id):
        return row.id;
    case int(UsersDeptsRole::Code):
        return row.code;
    case int(UsersDeptsRole::Enabled):
        return !row.disabled;
    case int(UsersDeptsRole::IsGroup):
        return row.kind == TUsersDeptsMain::Department || row.kind == TUsersDeptsMain::TemplateGroup
               || row.kind == TUsersDeptsMain::SalesGroup;
    default:
        return {};
    }
}

RightsTreeModel::RightsTreeModel(const RightsTree &tree, std::function<void(int)> toggle, QObject *parent)
    : NodeTreeModel({}, parent), m_tree(tree), m_toggle(std::move(toggle))
{
    resetNodes(rightsParents(m_tree));
}

void RightsTreeModel::toggle(const QModelIndex &index)
{
    const int node = nodeOf(index);
    if (node < 0)
        return;
    if (m_toggle)
        m_toggle(node);
    refresh();
}

// Announces every node, not just the toggled one, because a rule applied by the page may change
// the checks of other nodes too.
void RightsTreeModel::refresh()
{
    for (int i = 0; i < nodeCount(); ++i)
        nodeChanged(i);
}

QVariant RightsTreeModel::nodeData(int node, int column, int role) const
{
    if (column != 0 || node >= m_tree.count())
        return {};
    const RightsTree::Node &n = m_tree.node(node);
    switch (role) {
    case Qt::DisplayRole:
        return n.caption;
    case Qt::CheckStateRole:
        return n.state == RightsTree::State::Checked   ? Qt::Checked
               : n.state == RightsTree::State::Partial ? Qt::PartiallyChecked
                                                       : Qt::Unchecked;
    case int(RightsTreeRole::Column):
        return n.column;
    case int(RightsTreeRole::Level):
        return n.level;
    default:
        return {};
    }
}

} // namespace kv::config
