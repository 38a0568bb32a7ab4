/*
 * Feeds two Qt item views from models it only reads: a flat grid over the lookup's result rows and
 * a two-level tree over the refer model's departments and users. Both keep a reference to their
 * source, which must outlive them. The grid takes its columns at construction and keeps its own
 * row count, so reload() has to follow a search. The tree works out its nodes once, in its
 * constructor, and m_paths then leads from a node number back to the source's indexes.
 */
#include "dialoglists.h"

#include <QDateTime>

namespace kv::inquiry {

LookupResultsModel::LookupResultsModel(const InquiryLookupModel &lookup, QObject *parent)
    : QAbstractTableModel(parent), m_lookup(lookup)
{
    // Each entry reads NAME=caption;width;more, so "INQNO=Inquiry Number;100;String;1" gives the
    // name INQNO and the caption "Inquiry Number".
    for (const QString &column : InquiryLookupModel::gridColumns()) {
        m_names << column.section(QLatin1Char('='), 0, 0);
        m_captions << column.section(QLatin1Char('='), 1).split(QLatin1Char(';')).value(0);
    }
    m_rows = m_lookup.rowCount();
}

void LookupResultsModel::reload()
{
    // m_rows changes only between the two reset calls, so views drop their old indexes before they
    // see the new count.
    beginResetModel();
    m_rows = m_lookup.rowCount();
    endResetModel();
}

QList<int> LookupResultsModel::columnWidths()
{
    QList<int> widths;
    for (const QString &column : InquiryLookupModel::gridColumns())
        widths << column.section(QLatin1Char('='), 1).split(QLatin1Char(';')).value(1).toInt();
    return widths;
}

int LookupResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int LookupResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant LookupResultsModel::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away indexes of other models or outside the current rows and columns, which
    // keeps m_names.at() in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &name = m_names.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant value = m_lookup.value(index.row(), name);
        if (name == QLatin1String("FINISHED"))
            return value.toInt() != 0 ? QStringLiteral("Yes") : QString();
        if (value.metaType().id() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        return value.toString();
    }
    case int(LookupResultRole::InquiryId):
        return m_lookup.GetSelectedInquiryId(index.row());
    case int(LookupResultRole::Value):
        return m_lookup.value(index.row(), name);
    default:
        return {};
    }
}

QVariant LookupResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
        return m_captions.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

ReferTreeModel::ReferTreeModel(const ReferModel &refer, QObject *parent) : NodeTreeModel({}, parent), m_refer(refer)
{
    QList<int> parents;
    QList<ReferNodePath> paths;
    // Parent and path are appended together, so a node's number is its place in both lists. With
    // online-only set, department 0 off line, and department 1 on line with only user 1 on line,
    // parents become {-1, 0} and paths {1, -1} and {1, 1}.
    for (int d = 0; d < m_refer.departments().size(); ++d) {
        const ReferDepartment &dept = m_refer.departments().at(d);
        // An off-line department takes its users with it, whatever their own state.
        if (m_refer.onlineOnly() && !dept.node.online)
            continue;
        const int deptNode = int(parents.size());
        parents << -1;
        paths << ReferNodePath{d, -1};
        for (int u = 0; u < dept.users.size(); ++u) {
            if (m_refer.onlineOnly() && !dept.users.at(u).online)
                continue;
            parents << deptNode;
            paths << ReferNodePath{d, u};
        }
    }
    resetNodes(parents, [&] { m_paths = paths; });
}

ReferNodePath ReferTreeModel::path(const QModelIndex &index) const
{
    const int node = nodeOf(index);
    return node < 0 ? ReferNodePath{} : m_paths.at(node);
}

QModelIndex ReferTreeModel::indexOf(const ReferNodePath &path) const
{
    const int node = int(m_paths.indexOf(path));
    return node < 0 ? QModelIndex() : indexOfNode(node);
}

QVariant ReferTreeModel::nodeData(int node, int column, int role) const
{
    const ReferNode *n = column == 0 ? m_refer.node(m_paths.at(node)) : nullptr;
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return n->name;
    case int(ReferTreeRole::Kind):
        return int(n->kind);
    case int(ReferTreeRole::Online):
        return n->online;
    case int(ReferTreeRole::Id):
        return n->id;
    case int(ReferTreeRole::Department):
        return m_paths.at(node).department;
    case int(ReferTreeRole::User):
        return m_paths.at(node).user;
    default:
        return {};
    }
}

} // namespace kv::inquiry
