/*
 * Shows the criteria of one filter as a table and edits them in place. The filter belongs to the
 * caller and must outlive its use here. Changes to criteria reach it at once, while the name and
 * the quick-filter flag wait in the model until accept() writes them. One current row is the
 * target of replacing and deleting, and -1 means there is none.
 */
#include "filtereditmodel.h"

#include "filtertypes.h"

namespace kv::filters {

FilterEditModel::FilterEditModel(QObject *parent) : QAbstractTableModel(parent) {}

void FilterEditModel::SetFields(const QString &setTitle, const QString &fieldList)
{
    beginResetModel();
    m_setTitle = setTitle;
    m_fieldList = fieldList;
    // The cells take their captions from these fields, so the change is wrapped in a model reset.
    m_fields = parseFieldList(fieldList);
    endResetModel();
}

void FilterEditModel::SetKind(FilterKind kind)
{
    m_kind = kind;
    Q_EMIT stateChanged();
}

QString FilterEditModel::caption() const
{
    return m_kind == FilterKind::KnownIssues ? QStringLiteral("Edit Known Issues Filter")
                                             : QStringLiteral("Edit Contacts Filter");
}

// Null is allowed and gives an empty table. The current row is dropped because it would point into
// the former filter.
void FilterEditModel::setFilter(TFilterItem *filter)
{
    beginResetModel();
    m_filter = filter;
    m_name = filter ? filter->FilterName : QString();
    m_quick = filter && filter->UseQuickFilter;
    m_current = -1;
    endResetModel();
    Q_EMIT stateChanged();
}

void FilterEditModel::setName(const QString &name)
{
    m_name = name;
    Q_EMIT stateChanged();
}

int FilterEditModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent counts 0.
    return parent.isValid() || !m_filter ? 0 : m_filter->CriteriaCount();
}

int FilterEditModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FilterEditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_filter || index.row() >= m_filter->CriteriaCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TCriteriaItem &c = m_filter->GetCriteria(index.row());
    const FilterField *field = findField(m_fields, c.FieldName);
    switch (index.column()) {
    case OpenColumn: return c.OpenParen ? QStringLiteral("(") : QString();
    // A field that is no longer in the list shows its stored name.
    case FieldColumn: return field ? field->caption : c.FieldName;
    case OperationColumn: return OperationText(c.Operation);
    case ValueColumn: return criterionValueText(c, field);
    case CloseColumn: return c.CloseParen ? QStringLiteral(")") : QString();
    case JoinColumn:
        // The join ties a row to the one before it, so the first row shows none, whatever it
        // stores.
        if (index.row() == 0)
            return QString();
        return c.JoinType != 0 ? QStringLiteral("Or") : QStringLiteral("And");
    default: return {};
    }
}

QVariant FilterEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *titles[] = {"(", "Contact Field", "Operation", "Value", ")", "And/Or"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

void FilterEditModel::setCurrent(int row)
{
    m_current = row >= 0 && row < rowCount() ? row : -1;
    Q_EMIT stateChanged();
}

// Without an editable row the caller gets a shared empty criterion, so the reference is valid
// either way.
const TCriteriaItem &FilterEditModel::currentCriteria() const
{
    static const TCriteriaItem none;
    return canEditCriteria() ? m_filter->GetCriteria(m_current) : none;
}

// Each row adds 1 for an opening and takes 1 for a closing parenthesis: "(A" and "B)" give 1 - 1 =
// 0. A result above 0 means more are opened than closed.
int FilterEditModel::parenthesesCount() const
{
    int count = 0;
    if (m_filter) {
        for (const TCriteriaItem &c : m_filter->Criteria())
            count += int(c.OpenParen) - int(c.CloseParen);
    }
    return count;
}

void FilterEditModel::addCriteria(const TCriteriaItem &criterion)
{
    if (!m_filter)
        return;
    // The row number is taken before the criterion is added, since the view must be told of the
    // insertion first.
    const int row = m_filter->CriteriaCount();
    beginInsertRows({}, row, row);
    m_filter->AddCriteria(criterion);
    endInsertRows();
    // The join column of the row before may change its meaning now.
    setCurrent(row);
}

void FilterEditModel::replaceCurrent(const TCriteriaItem &criterion)
{
    if (!canEditCriteria())
        return;
    m_filter->GetCriteria(m_current) = criterion;
    Q_EMIT dataChanged(index(m_current, 0), index(m_current, ColumnCount - 1));
    Q_EMIT stateChanged();
}

void FilterEditModel::deleteCurrent()
{
    if (!canEditCriteria())
        return;
    const int row = m_current;
    beginRemoveRows({}, row, row);
    m_filter->DeleteCriteria(row);
    endRemoveRows();
    // The former second row is now first and must lose its join text, so its cell is announced as
    // changed.
    if (row == 0 && rowCount() > 0)
        Q_EMIT dataChanged(index(0, JoinColumn), index(0, JoinColumn));
    // The selection stays at the same place or moves up at the end. Of three rows, deleting row 2
    // selects row 1; deleting the only row gives -1.
    setCurrent(row < rowCount() ? row : row - 1);
}

void FilterEditModel::accept()
{
    if (!m_filter)
        return;
    m_filter->FilterName = m_name;
    m_filter->UseQuickFilter = m_quick;
    // The model rebuilds the filter string only here, once for all the edits made to the criteria.
    m_filter->RebuildFilterString();
}

} // namespace kv::filters
