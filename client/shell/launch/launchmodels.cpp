/*
 * Supplies headers and cell values for two list models built on RowTableModel. Column 0 shows the
 * description and the other column the file or target; the remaining values are reachable only
 * through the custom roles, which ignore the column.
 */
#include "launchmodels.h"

namespace kv::launchpad {

LaunchItemsModel::LaunchItemsModel(QObject *parent)
    : RowTableModel({QStringLiteral("Description"), QStringLiteral("Launch Item")}, parent)
{
}

QVariant LaunchItemsModel::cell(const LaunchRow &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? row.description : row.file;
    case int(LaunchItemRole::Id):
        return row.id;
    case int(LaunchItemRole::InquiryItem):
        return row.inquiryItem;
    case int(LaunchItemRole::Created):
        return row.created;
    default:
        return {};
    }
}

LinkItemsModel::LinkItemsModel(QObject *parent)
    : RowTableModel({QStringLiteral("Link Description"), QString()}, parent)
{
}

void LinkItemsModel::setTargetCaption(const QString &caption)
{
    // The headers are replaced as a whole, so the fixed one is passed again.
    setHeaders({QStringLiteral("Link Description"), caption});
}

QVariant LinkItemsModel::cell(const LinkItem &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? row.description : row.target;
    case int(LinkItemRole::Parameters):
        return row.parameters;
    default:
        return {};
    }
}

} // namespace kv::launchpad
