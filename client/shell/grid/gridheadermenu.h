#pragma once

// The header-menu part of tGridSupport: which column the menu was opened on,
// which items it offers, the column grouped through it, and what its
// grouping items reload (a dataset, or the last query run again).

#include <QString>

#include <utility>
#include <vector>

namespace kv::db {
class RecordSet;
}

namespace kv::grid {

class TGridColumnSet;
class TGridGrouping;
class TGridModel;

// Which header-menu items are enabled/visible for a right click on a column.
struct TGridHeaderMenuState {
    bool sortEnabled = false; // Sort Ascending, Sort Decending, Remove This Column
    bool groupByEnabled = false;
    bool ungroupEnabled = false; // Un-Group, Expand All, Collapse All
    bool groupItemsVisible = false;
    bool setAsDefaultVisible = false;
    std::vector<std::pair<QString, bool>> addColumnItems; // caption, enabled (by line index)
};

class TGridHeaderMenu {
public:
    // What the grouping items reload.
    enum class ReloadSource { None, Dataset, LastQuery };

    // The menu opened on header column `column` (-1: beside the columns).
    TGridHeaderMenuState open(int column, const TGridColumnSet &columns, const TGridGrouping &grouping,
                              bool setAsDefaultVisible);
    // The column the items act on.
    int currentColumn() const { return m_currentColumn; }
    // True when Group By on the current column ungroups instead: the rows are
    // grouped and the current column is the one the menu last grouped by.
    bool groupByUndoes(const TGridGrouping &grouping) const;
    // Group By made a grouping by the current column.
    void grouped() { m_groupedColumn = m_currentColumn; }
    void ungrouped() { m_groupedColumn = 0; }

    void enableForDataset(db::RecordSet *dataset, const QString &primaryKey);
    void enableForQuery(const QString &primaryKey);
    ReloadSource reloadSource() const { return m_source; }
    db::RecordSet *dataset() const { return m_dataset; }
    const QString &primaryKey() const { return m_primaryKey; }

private:
    int m_currentColumn = -1;
    int m_groupedColumn = 0;
    bool m_groupItems = false;
    ReloadSource m_source = ReloadSource::None;
    db::RecordSet *m_dataset = nullptr; // not owned
    QString m_primaryKey;
};

} // namespace kv::grid
