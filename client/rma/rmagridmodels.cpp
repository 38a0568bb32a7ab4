/*
 * Presents two RMA lists, RmaListModel and RmaTabModel, to Qt views as flat, read-only tables.
 * Each adapter takes cell text from its source on demand but keeps its own row count, which
 * changes only in reload, inside a model reset. The list adapter reloads itself on the refreshed
 * signal, while the tab adapter has to be told. Sort state reaches the views through the custom
 * roles, for cells and headers alike.
 */
#include "rmagridmodels.h"

#include <tables/kelvarodminterfaces.h>

namespace kv::rma {

RmaListGridModel::RmaListGridModel(const RmaListModel &list, QObject *parent) : QAbstractTableModel(parent), m_list(list)
{
    connect(&list, &RmaListModel::refreshed, this, &RmaListGridModel::reload);
    reload();
}

// The counts are copied between begin and end of the reset, so views never see a size change that
// was not announced. The list is held by reference and must outlive this model.
void RmaListGridModel::reload()
{
    beginResetModel();
    m_rows = m_list.RowCount();
    m_columns = int(m_list.Columns().size());
    endResetModel();
    // The sorted column may have moved without the count changing.
    if (m_columns > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

int RmaListGridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_rows;
}

int RmaListGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

// Only the sorted column reports a direction. With column 2 sorted descending, column 2 answers
// true to both roles and column 0 answers false to both.
QVariant RmaListGridModel::sortRole(int column, int role) const
{
    const bool sorted = column == m_list.SortedGridColumn();
    if (role == int(RmaGridRole::Sorted))
        return sorted;
    if (role == int(RmaGridRole::Descending))
        return sorted && m_list.Descending();
    return {};
}

QVariant RmaListGridModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, those of another model and those beyond the cached counts before
    // the source is asked for a row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_list.Cell(index.row(), index.column());
    case int(RmaGridRole::RmaId):
        return m_list.RmaId(index.row());
    case int(RmaGridRole::Sorted):
    case int(RmaGridRole::Descending):
        return sortRole(index.column(), role);
    default:
        return {};
    }
}

QVariant RmaListGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range go to the base class, which numbers sections from
    // 1 for display.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_list.Columns().at(section).title;
    if (role == int(RmaGridRole::Sorted) || role == int(RmaGridRole::Descending))
        return sortRole(section, role);
    return {};
}

// The titles are fixed at construction, so the column count does not change on reload.
RmaTabGridModel::RmaTabGridModel(const RmaTabModel &tab, QObject *parent)
    : QAbstractTableModel(parent), m_tab(tab), m_titles(RmaTabModel::ColumnTitles())
{
    reload();
}

// No signal is connected to this, so whoever changes the tab must call it for the new rows to
// appear. The header notice is sent as well, because a changed sort column alters header data even
// when the rows stay the same.
void RmaTabGridModel::reload()
{
    beginResetModel();
    m_rows = m_tab.RowCount();
    endResetModel();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_titles.size()) - 1);
}

int RmaTabGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RmaTabGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant RmaTabGridModel::sortRole(int column, int role) const
{
    const bool sorted = column == m_tab.SortColumn();
    if (role == int(RmaGridRole::Sorted))
        return sorted;
    if (role == int(RmaGridRole::Descending))
        return sorted && m_tab.SortDescending();
    return {};
}

QVariant RmaTabGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_tab.Cell(index.row(), index.column());
    case int(RmaGridRole::RmaId): {
        const auto rma = m_tab.RmaAt(index.row());
        // A row without an RMA object yields -1 instead of an id.
        return rma ? rma->RMA_ID().AsInteger() : -1;
    }
    case int(RmaGridRole::Sorted):
    case int(RmaGridRole::Descending):
        return sortRole(index.column(), role);
    default:
        return {};
    }
}

QVariant RmaTabGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_titles.at(section);
    // Headers and cells share sortRole, so both always show the same sort state.
    if (role == int(RmaGridRole::Sorted) || role == int(RmaGridRole::Descending))
        return sortRole(section, role);
    return {};
}

} // namespace kv::rma
