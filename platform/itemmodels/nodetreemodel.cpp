/*
 * Turns a flat list of parent numbers into the index structure Qt views walk. resetNodes builds
 * three tables together: each node's parent, its row and the child lists. Every index carries its
 * node number as internal id, so lookups in both directions need no search. Data, flags and edits
 * are passed on to the subclass by node number.
 */
#include "nodetreemodel.h"

namespace kv::models {

// One empty child list exists from the start, so the top level can be read before the first reset.
NodeTreeModel::NodeTreeModel(QStringList headers, QObject *parent)
    : QAbstractItemModel(parent), m_headers(std::move(headers)), m_children(1)
{
}

void NodeTreeModel::resetNodes(const QList<int> &parents, const std::function<void()> &change)
{
    // `change` has to run after this call, so that views let go of the old nodes before the
    // subclass's data is replaced.
    beginResetModel();
    if (change)
        change();
    m_parents.clear();
    m_rows.clear();
    // Slot 0 is the top level, hence the shift by one. Parents {-1, 0, 0, 1} give the child lists
    // [0], [1, 2], [3], [], [] and the rows 0, 0, 1, 0.
    m_children = QList<QList<int>>(parents.size() + 1);
    for (int node = 0; node < parents.size(); ++node) {
        // Accepting only smaller numbers as parents rules out cycles: in {1, -1} node 0 names a
        // later node and becomes top level.
        const int parent = parents.at(node) >= 0 && parents.at(node) < node ? parents.at(node) : -1;
        QList<int> &siblings = m_children[parent + 1];
        m_parents.append(parent);
        m_rows.append(int(siblings.size()));
        siblings.append(node);
    }
    endResetModel();
}

void NodeTreeModel::resetNodes(const QList<int> &parents, const QStringList &headers, const std::function<void()> &change)
{
    // Headers change inside the same reset, so views never see new columns with old nodes.
    resetNodes(parents, [&] {
        m_headers = headers;
        if (change)
            change();
    });
}

void NodeTreeModel::nodeChanged(int node)
{
    if (node < 0 || node >= nodeCount())
        return;
    Q_EMIT dataChanged(indexOfNode(node, 0), indexOfNode(node, columnCount() - 1));
}

// Does no range check of its own: `node` must lie between -1 and nodeCount() - 1.
const QList<int> &NodeTreeModel::children(int node) const
{
    return m_children.at(node + 1);
}

int NodeTreeModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const auto node = int(index.internalId());
    // An index kept from before a reset may carry a number that no longer exists.
    return node < nodeCount() ? node : -1;
}

QModelIndex NodeTreeModel::indexOfNode(int node, int column) const
{
    if (node < 0 || node >= nodeCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(m_rows.at(node), column, quintptr(node));
}

int NodeTreeModel::parentOf(int node) const
{
    return node >= 0 && node < nodeCount() ? m_parents.at(node) : -1;
}

QList<int> NodeTreeModel::childrenOf(int node) const
{
    return node >= -1 && node < nodeCount() ? children(node) : QList<int>();
}

QModelIndex NodeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const int parentNode = parent.isValid() ? nodeOf(parent) : -1;
    if (parent.isValid() && parentNode < 0)
        return {};
    const QList<int> &siblings = children(parentNode);
    if (row < 0 || row >= siblings.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, quintptr(siblings.at(row)));
}

QModelIndex NodeTreeModel::parent(const QModelIndex &child) const
{
    // For a top-level or invalid child, parentOf gives -1 and indexOfNode turns that into the
    // invalid root index. Parents are reported in column 0, where rowCount finds children.
    return indexOfNode(parentOf(nodeOf(child)));
}

int NodeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(children(-1).size());
    // By Qt's convention children hang under the first column only.
    if (parent.column() != 0)
        return 0;
    const int node = nodeOf(parent);
    return node < 0 ? 0 : int(children(node).size());
}

int NodeTreeModel::columnCount(const QModelIndex &) const
{
    // Without headers one column remains, or the tree would show nothing.
    return qMax(1, int(m_headers.size()));
}

QVariant NodeTreeModel::data(const QModelIndex &index, int role) const
{
    const int node = nodeOf(index);
    return node < 0 ? QVariant() : nodeData(node, index.column(), role);
}

bool NodeTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int node = nodeOf(index);
    if (node < 0 || !setNodeData(node, index.column(), value, role))
        return false;
    // Reached only once the subclass has taken the value, so views that read again get the new
    // one.
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

QVariant NodeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags NodeTreeModel::flags(const QModelIndex &index) const
{
    const int node = nodeOf(index);
    return node < 0 ? Qt::NoItemFlags : nodeFlags(node, index.column());
}

Qt::ItemFlags NodeTreeModel::nodeFlags(int, int) const
{
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Refuses edits by default. An editable subclass overrides this and also returns the editable flag
// from nodeFlags.
bool NodeTreeModel::setNodeData(int, int, const QVariant &, int)
{
    return false;
}

} // namespace kv::models
