/*
 * Presents the counters as a two-column table and writes an edit through the UniqueNumbers tool
 * before the table shows it. load() fills the rows, cell() answers the view from them, and
 * setData() either saves and updates one row or reports the failure and reads everything again.
 */
#include "uniquenumbersmodel.h"

namespace kv::dbutil {

UniqueNumbersModel::UniqueNumbersModel(TMaindata &data, QObject *parent)
    : RowTableModel({QStringLiteral("Unique Number Table"), QStringLiteral("Next Number")}, parent), m_tool(data)
{
}

Result<void> UniqueNumbersModel::load()
{
    auto rows = m_tool.load();
    if (!rows) {
        Q_EMIT failed(rows.error());
        return rows.failure();
    }
    setRows(std::move(*rows));
    return {};
}

QVariant UniqueNumbersModel::cell(const UniqueNumber &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return column == 0 ? row.table : QString::number(row.next);
    case Qt::TextAlignmentRole:
        return column == 1 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case int(UniqueNumberRole::Table):
        return row.table;
    case int(UniqueNumberRole::Next):
        return row.next;
    default:
        return {};
    }
}

bool UniqueNumbersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != 1
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const QString text = value.toString();
    bool ok = false;
    // The whole text must be a number: "12x" or an empty cell leaves ok false, and setNext() isn't
    // called.
    const qint64 next = text.toLongLong(&ok);
    UniqueNumber changed = row(index.row());
    Result<void> saved = ok ? m_tool.setNext(changed.table, next)
                            : Result<void>(makeError(ErrorKind::InvalidInput, QStringLiteral("'%1' is not a valid integer value").arg(text)));
    if (!saved) {
        // The signal goes out before the reload, which can emit it a second time if reading fails
        // too.
        Q_EMIT failed(saved.error());
        (void)load();
        return false;
    }
    // The row changes only after the save succeeded, so the table doesn't show a number that
    // wasn't stored.
    changed.next = next;
    setRow(index.row(), changed);
    return true;
}

Qt::ItemFlags UniqueNumbersModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return index.column() == 1 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                               : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace kv::dbutil
