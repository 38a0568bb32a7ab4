/*
 * Presents the result fields of a selection object as a read-only table with the caption in column
 * 0 and the selected record's value in column 1. The model keeps only a row count of its own. Each
 * cell is read from the selection when a view asks for it, so reload() has to be called after the
 * selection changes.
 */
#include "altcontactfieldsmodel.h"

namespace kv::client {

AltContactFieldsModel::AltContactFieldsModel(const AltContactSelection &selection, QObject *parent)
    : QAbstractTableModel(parent), m_selection(selection), m_rows(int(selection.resultFields().size()))
{
}

void AltContactFieldsModel::reload()
{
    const int rows = int(m_selection.resultFields().size());
    // A different field count needs a full reset. With the same count the rows stay and only their
    // contents are announced, so views keep their place.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    if (rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, 1));
}

int AltContactFieldsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int AltContactFieldsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant AltContactFieldsModel::data(const QModelIndex &index, int role) const
{
    // Until reload() runs, the selection may already hold fewer fields than m_rows, so the row is
    // also checked against the current list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || index.row() >= m_selection.resultFields().size())
        return {};
    const AltContactSelection::ResultField &field = m_selection.resultFields().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? field.caption : m_selection.value(index.row());
    case int(AltContactFieldRole::FieldId):
        return field.fieldId;
    case int(AltContactFieldRole::Live):
        return field.live;
    default:
        return {};
    }
}

} // namespace kv::client
