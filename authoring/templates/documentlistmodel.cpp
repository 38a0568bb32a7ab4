/*
 * Presents the manager's rows as a flat, read-only table and stores none itself. Each call reads
 * the manager by reference, so the manager must outlive the model, and reload() has to follow a
 * change of its rows for attached views to notice.
 */
#include "documentlistmodel.h"

namespace kv::authoring {

DocumentListModel::DocumentListModel(const TemplateManager &manager, QObject *parent)
    : QAbstractTableModel(parent), m_manager(manager)
{
}

void DocumentListModel::reload()
{
    beginResetModel();
    endResetModel();
}

int DocumentListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_manager.rows().size());
}

int DocumentListModel::columnCount(const QModelIndex &parent) const
{
    // ModifiedOn is the last column, so its value plus one is the count.
    return parent.isValid() ? 0 : int(ManagerColumn::ModifiedOn) + 1;
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DocumentRow &row = m_manager.rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_manager.cellText(row, ManagerColumn(index.column()));
    case int(DocumentListRole::Id):
        return row.id;
    case int(DocumentListRole::Name):
        return row.name;
    default:
        return {};
    }
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return TemplateManager::columnCaptions().value(section);
        if (role == Qt::ToolTipRole)
            return m_manager.columnHints().value(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kv::authoring
