/*
 * Supplies the cells, flags and check marks for two small list models, while the row storage comes
 * from RowTableModel. A click on a check box passes through setData(), which stores the changed
 * row and then announces it with checkChanged(). The choice list hands a view the text and its
 * callers the value behind it.
 */
#include "hottiplists.h"

#include <data/hottips/hottip.h>

namespace kv::hottips {

AttachmentListModel::AttachmentListModel(QStringList headers, QObject *parent) : RowTableModel(std::move(headers), parent) {}

void AttachmentListModel::setCheckable(bool on)
{
    if (on == m_checkable)
        return;
    m_checkable = on;
    // Turning check marks on or off alters column 0 alone, and an empty list has no last row to
    // name.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

Qt::ItemFlags AttachmentListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = RowTableModel::flags(index);
    if (m_checkable && index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool AttachmentListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_checkable || role != Qt::CheckStateRole || index.column() != 0
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    AttachmentRow row = m_rows.at(index.row());
    // Setting the state a row already has counts as success but sends no checkChanged(), so a
    // listener that writes the state back causes no loop.
    if (row.tagged == checked)
        return true;
    row.tagged = checked;
    // The edited copy is stored before the signal, so listeners that read the row see the new
    // state.
    setRow(index.row(), row);
    Q_EMIT checkChanged(index.row(), checked);
    return true;
}

QVariant AttachmentListModel::cell(const AttachmentRow &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? row.title : row.location;
    case Qt::ToolTipRole:
        return row.location;
    case Qt::CheckStateRole:
        if (!m_checkable || column != 0)
            return {};
        return row.tagged ? Qt::Checked : Qt::Unchecked;
    case AttachmentTitleRole:
        return row.title;
    case AttachmentLocationRole:
        return row.location;
    case AttachmentIsWebRole:
        return isWebLocation(row.location);
    default:
        return {};
    }
}

// The single empty caption is what gives the model its one column.
ChoiceListModel::ChoiceListModel(QObject *parent) : RowTableModel({QString()}, parent) {}

void ChoiceListModel::setTexts(const QStringList &texts)
{
    QList<Choice> rows;
    // Text and value are the same, so ChoiceValueRole returns exactly what is displayed.
    for (const QString &t : texts)
        rows.append({t, t});
    setRows(rows);
}

QVariant ChoiceListModel::cell(const Choice &row, int column, int role) const
{
    if (column != 0)
        return {};
    if (role == Qt::DisplayRole)
        return row.text;
    if (role == ChoiceValueRole)
        return row.value;
    return {};
}

} // namespace kv::hottips
