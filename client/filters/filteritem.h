#pragma once
// One saved filter and its criteria as the filter editors change them. Both
// are plain values: a copy is a full copy (criteria included), so a dialog
// may work on its own copy and hand it back on OK.
#include <QList>
#include <QString>

namespace kv::filters {

// One criterion: "<field> <operation> <value>", with optional parentheses
// around it and the join to the next criterion.
struct TCriteriaItem {
    bool OpenParen = false;
    bool UseValueIndex = false; // date fields: a variable date (ValueIndex) instead of ValueString
    bool CloseParen = false;
    int ValueIndex = 0;         // variable date 0-14
    int JoinType = 0;           // to the next criterion: 0 "And", 1 "Or"
    int Operation = 0;          // operation code (filtertypes.h); -1 when none was chosen
    QString ValueString;        // the value as typed or picked (a fixed date as the date editor shows it)
    int FieldType = 0;          // field type code; only its low byte counts
    QString FieldName;          // the column name

    bool operator==(const TCriteriaItem &) const = default;
};

// One named filter with its criteria in list order.
class TFilterItem {
public:
    TFilterItem() = default; // no name, no quick filter, no criteria

    // "Copy of " + the source's name, its quick-filter flag and a copy of
    // every criterion. The filter text is not copied: it is built again when
    // the copy is confirmed in the editor.
    static TFilterItem CreateCopy(const TFilterItem &source);

    QString FilterName;
    bool UseQuickFilter = false;
    QString FilterString; // the filter text as last built (filtertext.h)

    int CriteriaCount() const { return int(m_criteria.size()); }
    TCriteriaItem &GetCriteria(int index) { return m_criteria[index]; }
    const TCriteriaItem &GetCriteria(int index) const { return m_criteria.at(index); }
    const QList<TCriteriaItem> &Criteria() const { return m_criteria; }
    void AddCriteria(const TCriteriaItem &item) { m_criteria.append(item); }
    // Out-of-range indexes are ignored.
    void DeleteCriteria(int index);
    void SetCriteria(QList<TCriteriaItem> criteria) { m_criteria = std::move(criteria); }

    // Builds FilterString from the current criteria (filtertext.h).
    void RebuildFilterString();

    bool operator==(const TFilterItem &) const = default;

private:
    QList<TCriteriaItem> m_criteria;
};

} // namespace kv::filters
