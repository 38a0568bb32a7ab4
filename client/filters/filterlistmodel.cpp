/*
 * Keeps a working list of filters behind one fixed first row, so list row r shows m_filters[r - 1]
 * and row 0 has no filter. LoadFilters fills the list, the edit and move commands act on the
 * focused row m_current, and StoreFilters writes the result back. Changes to the rows or the focus
 * end in stateChanged, which lets a view refresh what the can... methods allow.
 */
#include "filterlistmodel.h"

#include "filterdata.h"

namespace kv::filters {

FilterListModel::FilterListModel(QObject *parent) : QAbstractListModel(parent) {}

void FilterListModel::LoadFilters(const QString &setTitle, const QString &fieldList, const TFilterData &data)
{
    beginResetModel();
    m_setTitle = setTitle;
    m_fieldList = fieldList;
    m_filters.clear();
    for (const TFilterRow &row : data.Filters())
        m_filters.append(row.Filter);
    // Set directly instead of through setCurrent, so that stateChanged goes out once, after the
    // reset has ended.
    m_current = -1;
    endResetModel();
    Q_EMIT stateChanged();
}

void FilterListModel::SetKind(FilterKind kind)
{
    m_kind = kind;
    // Row 0 is the one row whose text depends on the kind.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(0));
    Q_EMIT stateChanged();
}

QString FilterListModel::caption() const
{
    return m_kind == FilterKind::KnownIssues ? QStringLiteral("Known Issues List Filters")
                                             : QStringLiteral("Contact List Filters");
}

QString FilterListModel::placeholderText() const
{
    return m_kind == FilterKind::KnownIssues ? QStringLiteral("All Known Issues (no filtering)")
                                             : QStringLiteral("Quick Filter");
}

int FilterListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filters.size()) + 1;
}

QVariant FilterListModel::data(const QModelIndex &index, int role) const
{
    // A row equal to the filter count is valid, as the fixed row shifts the filters by one.
    if (!index.isValid() || index.row() > m_filters.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return index.row() == 0 ? placeholderText() : m_filters.at(index.row() - 1).FilterName;
    return {};
}

QVariant FilterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Filter Name");
    return {};
}

void FilterListModel::setCurrent(int row)
{
    m_current = row >= 0 && row < rowCount() ? row : -1;
    Q_EMIT stateChanged();
}

bool FilterListModel::canEdit() const { return m_current >= 1; }
// Row 1 stays put, because moving it up would swap it with the fixed row.
bool FilterListModel::canMoveUp() const { return m_current > 1; }
bool FilterListModel::canMoveDown() const { return m_current >= 1 && m_current < m_filters.size(); }

TFilterItem FilterListModel::newFilter() const
{
    TFilterItem f;
    f.UseQuickFilter = true;
    return f;
}

TFilterItem FilterListModel::copyOfCurrent() const { return TFilterItem::CreateCopy(currentFilter()); }

const TFilterItem &FilterListModel::currentFilter() const
{
    // Gives the returned reference something to refer to when no filter is focused; copyOfCurrent
    // then copies an empty filter.
    static const TFilterItem none;
    return canEdit() ? m_filters.at(m_current - 1) : none;
}

void FilterListModel::append(const TFilterItem &filter)
{
    // Taken before the insertion: with 2 filters in rows 1 and 2, the new one becomes row 3.
    const int row = int(m_filters.size()) + 1;
    beginInsertRows({}, row, row);
    m_filters.append(filter);
    endInsertRows();
    setCurrent(row);
}

void FilterListModel::replaceCurrent(const TFilterItem &filter)
{
    if (!canEdit())
        return;
    m_filters[m_current - 1] = filter;
    Q_EMIT dataChanged(index(m_current), index(m_current));
    Q_EMIT stateChanged();
}

void FilterListModel::deleteCurrent()
{
    if (!canEdit())
        return;
    const int row = m_current;
    beginRemoveRows({}, row, row);
    m_filters.removeAt(row - 1);
    endRemoveRows();
    // The filter after the deleted one moves into its row and gets the focus. Deleting row 3 of 3
    // filters leaves rows 0 to 2, so the focus goes to row 2; deleting the sole filter focuses row
    // 0.
    setCurrent(row < rowCount() ? row : row - 1);
}

void FilterListModel::swap(int a, int b)
{
    // a and b are list rows of at least 1, as the callers' checks ensure. The focus follows the
    // moved filter to b.
    m_filters.swapItemsAt(a - 1, b - 1);
    Q_EMIT dataChanged(index(qMin(a, b)), index(qMax(a, b)));
    setCurrent(b);
}

void FilterListModel::moveUp()
{
    if (canMoveUp())
        swap(m_current, m_current - 1);
}

void FilterListModel::moveDown()
{
    if (canMoveDown())
        swap(m_current, m_current + 1);
}

Result<void> FilterListModel::StoreFilters(TFilterData &data) const
{
    // Cleared first, since AppendFilter would otherwise add to the rows already held.
    data.ClearFilters();
    for (const TFilterItem &f : m_filters)
        data.AppendFilter(f);
    return data.SaveFilters();
}

} // namespace kv::filters
