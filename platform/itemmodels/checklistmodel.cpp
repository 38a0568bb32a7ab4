/*
 * Keeps a flat list of rows, some of them headings, and passes checks between a view and the
 * owner. A view's check enters through setData, which stores it, signals it and then calls the
 * owner. The owner's answer comes back through setRows, which leaves equal rows alone.
 */
#include "checklistmodel.h"

namespace kv::models {

CheckListModel::CheckListModel(std::function<void(int, bool)> changed, QObject *parent)
    : QAbstractListModel(parent), m_changed(std::move(changed))
{
}

void CheckListModel::setRows(const QList<Row> &rows)
{
    // Rows are matched by position, so a new count means a full reset. With an equal count views
    // keep their selection and scroll position.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        Q_EMIT dataChanged(index(i), index(i));
    }
}

int CheckListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CheckListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::CheckStateRole:
        // An empty value, unlike Unchecked, makes the view draw no check box.
        if (row.heading)
            return {};
        return row.checked ? Qt::Checked : Qt::Unchecked;
    case CheckHeadingRole:
        return row.heading;
    default:
        return {};
    }
}

bool CheckListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || m_rows.at(index.row()).heading)
        return false;
    // A partial check counts as unchecked.
    const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
    m_rows[index.row()].checked = checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // Called last, so an owner that calls setRows from here with the same state finds no
    // difference and causes no second signal.
    if (m_changed)
        m_changed(index.row(), checked);
    return true;
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    if (m_rows.at(index.row()).heading)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace kv::models
