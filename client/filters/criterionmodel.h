#pragma once
// The editor of one criterion without widgets. Choosing a field picks the
// operations and the value page from its type (text, number, date) and its
// pick list; loading and writing follow the stored fields of TCriteriaItem.
#include "fieldlist.h"
#include "filteritem.h"

#include <core/formatsettings.h>
#include <core/result.h>

#include <QDate>
#include <QObject>
#include <QStringList>

#include <functional>
#include <utility>

namespace kv::filters {

class CriterionModel : public QObject {
    Q_OBJECT
public:
    enum class Page { Standard, Date, PickList };
    // Runs a pick list's query and gives the first column of every row.
    using PickListQuery = std::function<Result<QStringList>(const QString &sql)>;
    struct Operation {
        QString text;
        int code;
    };
    struct PickEntry {
        QString text;
        QString value;
    };

    explicit CriterionModel(QObject *parent = nullptr);

    void setPickListQuery(PickListQuery query) { m_query = std::move(query); }
    void setFormatSettings(const FormatSettings &fs) { m_fs = fs; }
    const FormatSettings &formatSettings() const { return m_fs; }

    // Fills the field choice (captions) and selects the first field.
    void SetFields(const QString &setTitle, const QString &fieldList);
    QString fieldLabel() const { return m_fieldLabel; }
    const QList<FilterField> &fields() const { return m_fields; }

    // Choosing a field: operations, value page and pick list. A failing pick
    // list query leaves the list empty and is returned.
    [[nodiscard]] Result<void> selectField(int index);
    int fieldIndex() const { return m_field; }
    const QList<Operation> &operations() const { return m_operations; }
    Page page() const { return m_page; }
    const QList<PickEntry> &pickEntries() const { return m_pick; }

    void selectOperation(int index);
    int operationIndex() const { return m_operation; }
    // The value edit and its label show only for codes below 10.
    bool valueVisible() const;

    // The controls' values.
    bool openParen = false;
    bool closeParen = false;
    QString valueText;          // the standard page's edit
    bool variableDate = true;   // "Variable Date" checked (else "Specific Date")
    int variableIndex = 0;      // the variable-date combo (-1: none)
    QDate specificDate;         // the date editor
    int pickIndex = -1;         // the pick list's selection
    QString pickTyped;          // text typed into the pick list
    int joinIndex = 0;          // "And" 0, "Or" 1 (-1: none)

    // Loads a criterion into the controls; a failing pick list query is returned.
    [[nodiscard]] Result<void> load(const TCriteriaItem &criterion);
    // Writes the controls into `criterion` (what OK does).
    void write(TCriteriaItem &criterion) const;

    // The date editor's text as the criterion stores it (the short date).
    QString dateText(const QDate &date) const;

Q_SIGNALS:
    void stateChanged();

private:
    QList<FilterField> m_fields;
    QString m_fieldLabel;
    int m_field = -1;
    QList<Operation> m_operations;
    int m_operation = -1;
    Page m_page = Page::Standard;
    QList<PickEntry> m_pick;
    PickListQuery m_query;
    FormatSettings m_fs;
};

} // namespace kv::filters
