/*
 * Presents attachments as a one-column table and picker documents as a two-level tree. The tree
 * keeps its groups for good and describes a node by two indexes into them, so lookups and display
 * read the same lists.
 */
#include "composemodels.h"

#include "composeroles.h"

namespace kv::mail {

ComposerAttachmentsModel::ComposerAttachmentsModel(QObject *parent) : RowTableModel({QStringLiteral("Attachments")}, parent) {}

QVariant ComposerAttachmentsModel::cell(const AttachmentRow &row, int column, int role) const
{
    Q_UNUSED(column)
    if (role == Qt::DisplayRole)
        return row.caption;
    if (role == Qt::ToolTipRole)
        return row.path;
    return {};
}

PickerTreeModel::PickerTreeModel(QList<PickerGroup> groups, QObject *parent)
    : NodeTreeModel({QStringLiteral("Document")}, parent), m_groups(std::move(groups))
{
    QList<int> parents;
    QList<Node> nodes;
    for (int g = 0; g < m_groups.size(); ++g) {
        // A group's node number is noted before its documents follow, since they name it as
        // parent. Two groups with two and one documents give the parents -1, 0, 0, -1, 3.
        const int top = int(nodes.size());
        nodes.append({g, -1});
        parents.append(-1);
        for (int d = 0; d < m_groups.at(g).documents.size(); ++d) {
            nodes.append({g, d});
            parents.append(top);
        }
    }
    // The node list is swapped in through the callback so that it changes together with the tree's
    // structure.
    resetNodes(parents, [&] { m_nodes = std::move(nodes); });
}

std::optional<DocumentChoice> PickerTreeModel::documentAt(const QModelIndex &index) const
{
    const int node = nodeOf(index);
    // A negative node means the index stands for no node; a negative document means a group
    // heading.
    if (node < 0 || m_nodes.at(node).document < 0)
        return std::nullopt;
    return m_groups.at(m_nodes.at(node).group).documents.at(m_nodes.at(node).document);
}

QVariant PickerTreeModel::nodeData(int node, int column, int role) const
{
    if (column != 0)
        return {};
    const Node &n = m_nodes.at(node);
    switch (role) {
    case Qt::DisplayRole:
        return n.document < 0 ? m_groups.at(n.group).group : m_groups.at(n.group).documents.at(n.document).name;
    case PickerGroupRole:
        return n.document < 0 ? -1 : n.group;
    case PickerDocumentRole:
        return n.document;
    default:
        return {};
    }
}

} // namespace kv::mail
