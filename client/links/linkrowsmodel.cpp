/*
 * Presents a list of links to Qt views as a flat, read-only table. The list belongs to someone
 * else and must outlive its use here. The row count is a snapshot taken on reload, while cell
 * texts and sort marks are read from the list on demand, so reload has to follow every change to
 * the list.
 */
#include "linkrowsmodel.h"

namespace kv::links {

LinkRowsModel::LinkRowsModel(QStringList titles, QObject *parent) : QAbstractTableModel(parent), m_titles(std::move(titles))
{
}

void LinkRowsModel::reload(const LinkRowList *rows)
{
    beginResetModel();
    m_list = rows;
    m_rows = rows ? rows->RowCount() : 0;
    endResetModel();
    // The sort marks shown in the header may have moved with the new rows. The last section is
    // inclusive, so three titles give 0 to 2, and no titles would give an invalid -1.
    if (!m_titles.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_titles.size()) - 1);
}

int LinkRowsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : m_rows;
}

int LinkRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant LinkRowsModel::sortRole(int column, int role) const
{
    const bool sorted = m_list && column == m_list->SortColumn();
    if (role == int(LinkRowRole::Sorted))
        return sorted;
    // Without a list, sorted is already false, so m_list is not dereferenced.
    return sorted && m_list->SortDescending();
}

QVariant LinkRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_list)
        return {};
    const LinkRow *row = m_list->RowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->cells.value(index.column());
    case int(LinkRowRole::Date):
        return row->date;
    case int(LinkRowRole::HasType):
        return bool(row->type);
    case int(LinkRowRole::Sorted):
    case int(LinkRowRole::Descending):
        return sortRole(index.column(), role);
    default:
        return {};
    }
}

QVariant LinkRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_titles.at(section);
    // Uses the same helper as the cells, so header and column agree on the sort marks.
    if (role == int(LinkRowRole::Sorted) || role == int(LinkRowRole::Descending))
        return sortRole(section, role);
    return {};
}

} // namespace kv::links
