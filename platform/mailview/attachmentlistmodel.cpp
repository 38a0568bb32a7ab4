/*
 * Maps one attachment to cell values: display text depends on the column, while size and source
 * come as numbers for every column, so callers need not parse the text.
 */
#include "attachmentlistmodel.h"

namespace kv::mailview {

AttachmentListModel::AttachmentListModel(QObject *parent)
    : RowTableModel({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type")}, parent)
{
}

QVariant AttachmentListModel::cell(const AttachmentRow &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? row.name : column == 1 ? QString::number(row.size) : row.type;
    case int(AttachmentRole::Size):
        return row.size;
    case int(AttachmentRole::Source):
        return int(row.source);
    default:
        return {};
    }
}

} // namespace kv::mailview
