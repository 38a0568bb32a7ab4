/*
 * Lays the keyword groups out as one flat run of tree nodes and answers the view's questions about
 * each of them. setGroups numbers the nodes and records, under the same numbers, which group and
 * keyword each stands for. nodeData looks a node up in that record, so the groups and the
 * positions must change together.
 */
#include "mergetreemodel.h"

namespace kv::authoring {

MergeTreeModel::MergeTreeModel(QObject *parent) : NodeTreeModel({}, parent) {}

void MergeTreeModel::setGroups(QList<MergeGroup> groups)
{
    QList<int> parents;
    QList<std::pair<int, int>> positions;
    // Each group is followed directly by its keywords. Two groups with two and one keywords give
    // the parents -1, 0, 0, -1, 3 and the positions (0,-1), (0,0), (0,1), (1,-1), (1,0).
    for (int g = 0; g < groups.size(); ++g) {
        const int groupNode = int(parents.size());
        parents.append(-1);
        positions.append({g, -1});
        for (int k = 0; k < groups[g].keywords.size(); ++k) {
            parents.append(groupNode);
            positions.append({g, k});
        }
    }
    // The loops above still read the groups, so they are moved only here, together with their
    // positions.
    resetNodes(parents, [&] {
        m_groups = std::move(groups);
        m_positions = std::move(positions);
    });
}

QVariant MergeTreeModel::nodeData(int node, int column, int role) const
{
    if (column != 0)
        return {};
    const auto [g, k] = m_positions.at(node);
    const MergeGroup &group = m_groups.at(g);
    if (k < 0) {
        switch (role) {
        case Qt::DisplayRole:
        case int(MergeTreeRole::Keyword):
            return group.group;
        case int(MergeTreeRole::IsGroup):
            return true;
        case int(MergeTreeRole::InsertText):
        case int(MergeTreeRole::Table):
        case int(MergeTreeRole::Field):
            return QString();
        case int(MergeTreeRole::KeywordId):
            return qint64(0);
        default:
            return {};
        }
    }
    const MergeKeyword &keyword = group.keywords.at(k);
    switch (role) {
    case Qt::DisplayRole:
    case int(MergeTreeRole::InsertText):
        return QStringLiteral("[%1]").arg(keyword.keyword);
    case int(MergeTreeRole::IsGroup):
        return false;
    case int(MergeTreeRole::Keyword):
        return keyword.keyword;
    case int(MergeTreeRole::Table):
        return keyword.table;
    case int(MergeTreeRole::Field):
        return keyword.field;
    case int(MergeTreeRole::KeywordId):
        return keyword.id;
    default:
        return {};
    }
}

} // namespace kv::authoring
