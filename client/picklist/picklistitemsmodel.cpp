/*
 * Presents pick-list items as table cells: setItems() hands over the rows and the marking choice,
 * and cell() answers each role from them.
 */
#include "picklistitemsmodel.h"

namespace kv::picklist {

PickListItemsModel::PickListItemsModel(const QString &valueHeader, const QString &descriptionHeader, QObject *parent)
    : RowTableModel({valueHeader, descriptionHeader}, parent)
{
}

void PickListItemsModel::setItems(const QList<PickListItem> &items, bool markDefault)
{
    // Set before the rows, so cells read during the change already use the new choice.
    m_markDefault = markDefault;
    setRows(items);
}

QVariant PickListItemsModel::cell(const PickListItem &item, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? item.value : item.description;
    case int(PickListRole::Id):
        return item.id;
    case int(PickListRole::Value):
        return item.value;
    case int(PickListRole::IsDefault):
        return item.isDefault;
    // IsDefault tells the stored flag; this role is true only where setItems() also asked for
    // marking.
    case int(PickListRole::DefaultMark):
        return item.isDefault && m_markDefault;
    default:
        return {};
    }
}

} // namespace kv::picklist
