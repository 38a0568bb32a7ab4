/*
 * Presents the rows of a ListPage to Qt views as a tree. The page keeps its rows in one flat list
 * where a row can name its parent by number; rebuild() turns that into child lists and positions,
 * and the index functions answer from those. An index carries the page row number as its internal
 * id, which is how data() and pageRow() find the row again. Texts, marks and colours are read from
 * the page at the time of the call; only the structure is cached here.
 */
#include "listrowsmodel.h"

#include "settingsform.h"
#include "settingsroles.h"

namespace kv::config {

ListRowsModel::ListRowsModel(ListPage &page, QObject *parent) : QAbstractItemModel(parent), m_page(page)
{
    rebuild();
    connect(&page, &WizardPage::changed, this, [this] {
        // A reset makes views drop their selection and expanded branches, so it is done only when
        // the version differs.
        if (m_page.rowsVersion() == m_version)
            return;
        beginResetModel();
        rebuild();
        endResetModel();
    });
}

void ListRowsModel::rebuild()
{
    m_version = m_page.rowsVersion();
    const auto &rows = m_page.rows();
    m_top.clear();
    m_children = QList<QList<int>>(rows.size());
    m_position = QList<int>(rows.size(), 0);
    // Rows with the parents -1, 0, 0, -1 give m_top {0, 3}, m_children[0] {1, 2} and the positions
    // 0, 0, 1, 1.
    for (int i = 0; i < rows.size(); ++i) {
        const int parent = rows.at(i).parent;
        QList<int> &siblings = parent >= 0 && parent < rows.size() ? m_children[parent] : m_top;
        m_position[i] = int(siblings.size());
        siblings << i;
    }
}

QModelIndex ListRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount())
        return {};
    const QList<int> &siblings = parent.isValid() ? m_children.at(int(parent.internalId())) : m_top;
    if (row < 0 || row >= siblings.size())
        return {};
    return createIndex(row, column, quintptr(siblings.at(row)));
}

QModelIndex ListRowsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int parent = m_page.rows().value(int(child.internalId())).parent;
    if (parent < 0)
        return {};
    return createIndex(m_position.at(parent), 0, quintptr(parent));
}

int ListRowsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    // Only column 0 has children, the usual Qt rule for trees; parent() returns column 0 to match.
    return parent.column() == 0 ? int(m_children.at(int(parent.internalId())).size()) : 0;
}

int ListRowsModel::columnCount(const QModelIndex &) const { return int(m_page.columns().size()); }

QVariant ListRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = int(index.internalId());
    const ListPage::Row &r = m_page.rows().at(row);
    switch (role) {
    case Qt::DisplayRole:
        return r.cells.value(index.column());
    case RowIdRole:
        return r.id;
    case RowIndexRole:
        return row;
    case RowBackColorRole:
        // -1 stands for no colour of its own and becomes an invalid QVariant.
        return r.background == -1 ? QVariant() : QVariant(r.background);
    case RowTextColorRole:
        return r.foreground == -1 ? QVariant() : QVariant(r.foreground);
    case RowMarkedRole:
        return r.marked;
    case RowExpandedRole:
        return r.expanded;
    default:
        return {};
    }
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_page.columns().value(section);
    return {};
}

QModelIndex ListRowsModel::indexOfRow(int pageRow) const
{
    if (pageRow < 0 || pageRow >= m_position.size())
        return {};
    return createIndex(m_position.at(pageRow), 0, quintptr(pageRow));
}

int ListRowsModel::pageRow(const QModelIndex &index) const { return index.isValid() ? int(index.internalId()) : -1; }

} // namespace kv::config
