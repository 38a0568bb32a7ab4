/*
 * Presents the report manager's groups and reports as a tree and its parameters as a table. The
 * tree model numbers groups and reports in one flat sequence and keeps, for each node, its pair of
 * group and report index; texts and flags are read from the manager at the time they are asked
 * for. After reports are added, removed or moved, reload must run so that the numbering matches
 * the manager's lists again.
 */
#include "reportmodels.h"

#include "reportmanager.h"

namespace kv::reports {

ReportTreeModel::ReportTreeModel(ReportManager &manager, QObject *parent)
    : NodeTreeModel({}, parent), m_manager(manager)
{
}

// Each group is followed directly by its reports. Two groups with two reports and one report give
// the parents -1, 0, 0, -1, 3 and the group nodes 0 and 3.
void ReportTreeModel::reload()
{
    QList<int> parents;
    QList<std::pair<int, int>> positions;
    QList<int> groupNodes;
    for (int g = 0; g < m_manager.groups().size(); ++g) {
        const int groupNode = int(parents.size());
        groupNodes.append(groupNode);
        parents.append(-1);
        positions.append({g, -1});
        const int reports = g < m_manager.reports().size() ? int(m_manager.reports()[g].size()) : 0;
        for (int r = 0; r < reports; ++r) {
            parents.append(groupNode);
            positions.append({g, r});
        }
    }
    // The new tables are handed over inside the callback, so the old ones stay in place until
    // resetNodes runs it.
    resetNodes(parents, [&] {
        m_positions = std::move(positions);
        m_groupNodes = std::move(groupNodes);
    });
}

std::pair<int, int> ReportTreeModel::position(const QModelIndex &index) const
{
    const int node = nodeOf(index);
    // An index without a node gives (-1, -1), the pair that buttons() takes as nothing focused.
    return node < 0 ? std::pair<int, int>{-1, -1} : m_positions.at(node);
}

// The reverse of position: a negative report means the group itself, and a group or report out of
// range gives an invalid index.
QModelIndex ReportTreeModel::indexOf(int group, int report) const
{
    if (group < 0 || group >= m_groupNodes.size())
        return {};
    const QList<int> children = childrenOf(m_groupNodes.at(group));
    if (report < 0)
        return indexOfNode(m_groupNodes.at(group));
    return report < children.size() ? indexOfNode(children.at(report)) : QModelIndex();
}

QVariant ReportTreeModel::nodeData(int node, int column, int role) const
{
    if (column != 0)
        return {};
    const auto [g, r] = m_positions.at(node);
    // The manager's lists can shrink before reload is called, so a node that no longer has an
    // entry yields no data instead of reading past the end.
    if (g >= m_manager.groups().size() || (r >= 0 && r >= m_manager.reports()[g].size()))
        return {};
    const ReportNode &n = r < 0 ? m_manager.groups()[g] : m_manager.reports()[g][r];
    switch (role) {
    case Qt::DisplayRole:
        return n.text;
    case int(ReportTreeRole::IsGroup):
        return r < 0;
    case int(ReportTreeRole::SectionType):
        return r < 0 ? n.type : m_manager.groups()[g].type;
    case int(ReportTreeRole::Enabled):
        // A group always counts as enabled; only reports carry the flag.
        return r < 0 || ReportCatalogue::isEnabled(n.element);
    case int(ReportTreeRole::GroupIndex):
        return g;
    case int(ReportTreeRole::ReportIndex):
        return r;
    default:
        return {};
    }
}

ParameterListModel::ParameterListModel(QObject *parent)
    : RowTableModel({QStringLiteral("Parameter"), QStringLiteral("Caption"), QStringLiteral("Data type"),
                     QStringLiteral("Default"), QStringLiteral("Fixed")},
                    parent)
{
}

// The display text is meant for reading and the roles for code: for "EndDate" the column shows
// "Date Ending", while the DataType role returns "EndDate". The roles ignore the column, so any
// cell of a row answers them.
QVariant ParameterListModel::cell(const ReportParameter &p, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return p.name;
        case 1: return p.caption;
        case 2: return ReportManager::dataTypeCaption(p.dataType);
        case 3: return p.defaultValue;
        case 4: return p.fixed ? QStringLiteral("True") : QStringLiteral("False");
        default: return {};
        }
    case int(ParameterListRole::Name):
        return p.name;
    case int(ParameterListRole::DataType):
        return p.dataType;
    case int(ParameterListRole::Fixed):
        return p.fixed;
    default:
        return {};
    }
}

} // namespace kv::reports
