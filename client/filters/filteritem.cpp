/*
 * Copies a filter under a new name, removes single criteria and rebuilds the filter text from
 * those that remain.
 */
#include "filteritem.h"

#include "filtertext.h"

namespace kv::filters {

TFilterItem TFilterItem::CreateCopy(const TFilterItem &source)
{
    TFilterItem copy;
    copy.FilterName = QStringLiteral("Copy of ") + source.FilterName;
    copy.UseQuickFilter = source.UseQuickFilter;
    copy.m_criteria = source.m_criteria;
    return copy;
}

void TFilterItem::DeleteCriteria(int index)
{
    // removeAt needs a valid position, so -1 does nothing here.
    if (index >= 0 && index < m_criteria.size())
        m_criteria.removeAt(index);
}

void TFilterItem::RebuildFilterString() { FilterString = BuildFilterString(m_criteria); }

} // namespace kv::filters
