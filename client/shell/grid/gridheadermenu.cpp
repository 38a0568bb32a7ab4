/*
 * Works out which header-menu items to offer and remembers what they act on. open() stores the
 * clicked column, which the item handlers read back through currentColumn(); the enableFor calls
 * set the reload source and make the grouping items visible.
 */
#include "gridheadermenu.h"

#include "gridcolumnset.h"
#include "gridgrouping.h"

namespace kv::grid {

TGridHeaderMenuState TGridHeaderMenu::open(int column, const TGridColumnSet &columns, const TGridGrouping &grouping,
                                           bool setAsDefaultVisible)
{
    TGridHeaderMenuState s;
    // A click beside the columns leaves the sort and Group By items disabled and the stored column
    // unchanged.
    if (column >= 0) {
        s.sortEnabled = true;
        m_currentColumn = column;
        // Group By stays available unless this column is the one grouped
        // through the menu right now.
        s.groupByEnabled = !(grouping.active() && grouping.currentId() == TGridGrouping::kMenuGrouping
                             && m_currentColumn == m_groupedColumn);
    }
    s.ungroupEnabled = grouping.active();
    s.groupItemsVisible = m_groupItems;
    s.setAsDefaultVisible = setAsDefaultVisible;
    // One entry per line, in line order, so an entry's index is its line index; lines already
    // shown are disabled.
    for (size_t i = 0; i < columns.lineCount(); ++i)
        s.addColumnItems.emplace_back(columns.lines()[i].menuCaption(), columns.headerColumnOf(int(i)) < 0);
    return s;
}

bool TGridHeaderMenu::groupByUndoes(const TGridGrouping &grouping) const
{
    return grouping.active() && m_currentColumn == m_groupedColumn;
}

void TGridHeaderMenu::enableForDataset(db::RecordSet *dataset, const QString &primaryKey)
{
    m_source = ReloadSource::Dataset;
    m_dataset = dataset;
    m_primaryKey = primaryKey;
    m_groupItems = true;
}

void TGridHeaderMenu::enableForQuery(const QString &primaryKey)
{
    m_source = ReloadSource::LastQuery;
    // Drops the dataset pointer, which is not owned and no longer the source.
    m_dataset = nullptr;
    m_primaryKey = primaryKey;
    m_groupItems = true;
}

} // namespace kv::grid
