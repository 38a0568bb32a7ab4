#pragma once

// The layout part of tGridSupport: the layout lines, one cell factory per
// line, the calculated lines, the alternative sort fields, the header columns
// the lines make in the model, and the sort column. It reads and writes
// layout texts and never loads rows.
//
// Invariant: lines() and the factories have the same length and order; every
// header column's tag is a line index.

#include "gridcellfactory.h"
#include "gridlayout.h"
#include "gridmodel.h"

#include <QHash>
#include <QString>

#include <bitset>
#include <memory>
#include <vector>

namespace kv::grid {

class TGridColumnSet {
public:
    TGridColumnSet(TGridModel *model, TGridContextPtr context);
    ~TGridColumnSet();

    // A layout as construction applies it: every render kind, visible lines
    // in line order, then moved to their Position. Raises EConvertError for a
    // render argument that must be an integer.
    void construct(const QString &layout);
    // Columns from XML column definitions (<grid><column fieldname=.../>...</grid>);
    // raises "Invalid grid column definitions" for a text that is no XML.
    void constructFromXml(const QString &xml);
    // The layout as lines with the header's widths and positions (GetColumnSettings).
    QString layoutText();
    // Replaces the layout as SetColumnSettings does: image kinds only, columns
    // in Position order, no calculated lines.
    void applyLayout(const QString &layout);

    // New caption of the last line named `field` and of its header columns.
    void setCaption(const QString &field, const QString &caption);
    // Sort `field`'s column by the value of `sortField`.
    void setSortField(const QString &field, const QString &sortField);
    // The field a column of `field` sorts by.
    QString sortFieldOf(const QString &field) const { return m_sortMap.value(field.toUpper(), field); }

    // The last line named `field` (case ignored); -1 when none.
    int lastLineOf(const QString &field) const;
    // The (last) header column that shows `line`; -1 when none does.
    int headerColumnOf(int line) const;
    // Appends a header column for `line` (the Add Column menu).
    void appendColumn(int line);
    // Removes every header column of the line that header column `column`
    // shows; the sort column stays on its line when that line is still shown.
    void removeColumn(int column);

    const std::vector<TGridLayoutLine> &lines() const { return m_lines; }
    size_t lineCount() const { return m_lines.size(); }
    const tGridItemFactory &factory(size_t line) const { return *m_factories[line]; }
    tGridItemFactory &factory(size_t line) { return *m_factories[line]; }
    bool isCalculated(size_t line) const { return line < m_calculated.size() && m_calculated.test(line); }
    bool isXml() const { return m_xml; }
    const TGridContextPtr &context() const { return m_context; }

    // ---- sorting (header columns are model columns)
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSort(int column, Qt::SortOrder order);
    // A left click on header column `column`: the direction flips on the
    // sort column, another column sorts ascending.
    void clickSort(int column);

private:
    void setLines(std::vector<TGridLayoutLine> lines, TFactoryKinds kinds);
    TGridModel::HeaderColumn headerFor(int line, bool rightAlignCurrency) const;

    TGridModel *m_model; // not owned: the grid's model
    TGridContextPtr m_context;
    std::vector<TGridLayoutLine> m_lines;
    std::vector<std::unique_ptr<tGridItemFactory>> m_factories;
    std::bitset<256> m_calculated;
    QHash<QString, QString> m_sortMap; // upper-cased FIELD -> OTHERFIELD
    bool m_xml = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace kv::grid
