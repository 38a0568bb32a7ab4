/*
 * Turns one criterion into the state of an editor and back. The field list is parsed first;
 * choosing a field then rebuilds what depends on it: operations, value page and pick list. Loading
 * finds the criterion's field by name, runs that same choice and only then sets the stored values,
 * because the choice resets the operation and the pick selection. Writing goes the other way and
 * takes the value from the text, the date or the pick list. Listeners follow through one signal
 * that carries no details.
 */
#include "criterionmodel.h"

#include "filtertypes.h"

#include <foundation/dateconvert.h>
#include <foundation/localesettings.h>

namespace kv::filters {

CriterionModel::CriterionModel(QObject *parent) : QObject(parent), m_fs(CurrentFormatSettings()) {}

void CriterionModel::SetFields(const QString &setTitle, const QString &fieldList)
{
    m_fieldLabel = setTitle + QStringLiteral(" Field");
    m_fields = parseFieldList(fieldList);
    (void)selectField(m_fields.isEmpty() ? -1 : 0);
}

// Everything that hangs on the former field is dropped before the new field is read, so an index
// out of range ends as -1 with no operations, the standard page and no picks. The signal goes out
// on failure too, since the field itself has changed.
Result<void> CriterionModel::selectField(int index)
{
    m_field = index >= 0 && index < m_fields.size() ? index : -1;
    m_operations.clear();
    m_pick.clear();
    m_page = Page::Standard;
    Result<void> result;
    if (m_field >= 0) {
        const FilterField &f = m_fields.at(m_field);
        switch (fieldGroup(f.fieldType)) {
        case FieldGroup::Numeric:
            m_operations = {{QStringLiteral("Equals"), op::Equals},
                            {QStringLiteral("Does not Equal"), op::NotEqual},
                            {QStringLiteral("Less than"), op::Less},
                            {QStringLiteral("Less than or Equals"), op::LessOrEqual},
                            {QStringLiteral("Greater than"), op::Greater},
                            {QStringLiteral("Greater than or Equals"), op::GreaterOrEqual}};
            break;
        case FieldGroup::Date:
            m_operations = {{QStringLiteral("Equals"), op::Equals},
                            {QStringLiteral("On or Before"), op::LessOrEqual},
                            {QStringLiteral("On or After"), op::GreaterOrEqual}};
            m_page = Page::Date;
            break;
        case FieldGroup::Text:
            m_operations = {{QStringLiteral("Equals"), op::Equals},
                            {QStringLiteral("Does not Equal"), op::NotEqual},
                            {QStringLiteral("Begins With"), op::BeginsWith},
                            {QStringLiteral("Ends With"), op::EndsWith},
                            {QStringLiteral("Contains"), op::Contains},
                            {QStringLiteral("Is Empty"), op::IsEmpty},
                            {QStringLiteral("Is Not Empty"), op::IsNotEmpty}};
            break;
        }
        // The pick list is looked at after the type, so it overrides the page the type chose, even
        // for a date field.
        if (f.pick == FilterField::Pick::Lookup) {
            m_page = Page::PickList;
            for (const auto &[code, text] : f.lookupEntries())
                m_pick.append({text, code});
        } else if (f.pick == FilterField::Pick::DbPicklist) {
            m_page = Page::PickList;
            // Without a query function the field stays selected with an empty list, and the error
            // reaches the caller at the end.
            if (!m_query) {
                result = makeError(ErrorKind::NotConfigured, QStringLiteral("No database is open for the pick list."));
            } else {
                const auto rows = m_query(f.pickSource);
                if (rows) {
                    // These entries carry no separate code; the empty value tells write() to store
                    // the text.
                    for (const QString &text : *rows)
                        m_pick.append({text, QString()});
                } else {
                    result = rows.failure();
                }
            }
        }
        // A picked value is only compared as a whole, so the operations of the type give way to
        // these two.
        if (m_page == Page::PickList)
            m_operations = {{QStringLiteral("Equals"), op::Equals}, {QStringLiteral("Does not Equal"), op::NotEqual}};
    }
    m_operation = m_operations.isEmpty() ? -1 : 0;
    pickIndex = -1;
    Q_EMIT stateChanged();
    return result;
}

void CriterionModel::selectOperation(int index)
{
    m_operation = index >= 0 && index < m_operations.size() ? index : -1;
    Q_EMIT stateChanged();
}

// With no operation chosen the value stays visible.
bool CriterionModel::valueVisible() const
{
    return m_operation < 0 || m_operations.at(m_operation).code < 10;
}

// The date is taken at midnight and formatted with m_fs, the settings load() also parses with.
QString CriterionModel::dateText(const QDate &date) const
{
    return m_fs.formatDateTime(QStringLiteral("ddddd"), QDateTime(date, QTime(0, 0)));
}

// Even when the pick list query fails the rest of the criterion is loaded, and the failure is
// returned at the end. Listeners hear of it twice: once from selectField, when the values are not
// all set yet, and once when they are.
Result<void> CriterionModel::load(const TCriteriaItem &c)
{
    openParen = c.OpenParen;
    closeParen = c.CloseParen;
    int field = -1;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(c.FieldName, Qt::CaseInsensitive) == 0)
            field = i;
    Result<void> result = selectField(field);
    // selectField chose the first operation; a stored code this field does not offer must show as
    // no choice instead.
    m_operation = -1;
    for (int i = 0; i < m_operations.size(); ++i)
        if (m_operations.at(i).code == c.Operation)
            m_operation = i;
    const FieldGroup group = m_field >= 0 ? fieldGroup(m_fields.at(m_field).fieldType) : FieldGroup::Text;
    if (group != FieldGroup::Date) {
        valueText = c.ValueString;
    } else {
        variableDate = c.UseValueIndex;
        // An index outside 0 to VariableDateCount - 1 becomes -1, no choice.
        variableIndex = c.ValueIndex >= 0 && c.ValueIndex < VariableDateCount ? c.ValueIndex : -1;
        if (!c.ValueString.isEmpty()) {
            if (const auto d = TryLocaleStrToDateTime(c.ValueString, m_fs, QDateTime::currentDateTime()))
                specificDate = d->date();
        }
    }
    if (m_page == Page::PickList) {
        // A Lookup stores the code and a query list stores the text. With the entry O=Open the
        // stored value is "O", which is compared with the entry's value and not with "Open".
        const bool byText = m_fields.at(m_field).pick == FilterField::Pick::DbPicklist;
        for (int i = 0; i < m_pick.size(); ++i)
            if ((byText ? m_pick.at(i).text : m_pick.at(i).value) == c.ValueString)
                pickIndex = i;
        // A stored value that is not among the entries is kept as typed text, so write() can give
        // it back.
        if (pickIndex < 0)
            pickTyped = c.ValueString;
    }
    joinIndex = c.JoinType == 0 || c.JoinType == 1 ? c.JoinType : -1;
    Q_EMIT stateChanged();
    return result;
}

void CriterionModel::write(TCriteriaItem &c) const
{
    c.OpenParen = openParen;
    c.CloseParen = closeParen;
    // Without a field the name is written empty and the type as 1.
    const FilterField *f = m_field >= 0 ? &m_fields.at(m_field) : nullptr;
    c.FieldName = f ? f->name : QString();
    c.Operation = m_operation >= 0 ? m_operations.at(m_operation).code : op::None;
    c.FieldType = f ? f->fieldType : 1;
    if (fieldGroup(c.FieldType) != FieldGroup::Date) {
        c.ValueString = valueText;
    } else {
        c.UseValueIndex = variableDate;
        // Only the value in use is written; the other one keeps what the criterion held before.
        if (variableDate)
            c.ValueIndex = variableIndex;
        else
            c.ValueString = specificDate.isValid() ? dateText(specificDate) : QString();
    }
    // This comes after the type's own value and replaces the ValueString set above. A selected
    // entry gives its code, or its text when it has no code; without a selection the typed text
    // counts.
    if (m_page == Page::PickList) {
        if (pickIndex >= 0 && pickIndex < m_pick.size() && !m_pick.at(pickIndex).value.isEmpty())
            c.ValueString = m_pick.at(pickIndex).value;
        else if (pickIndex >= 0 && pickIndex < m_pick.size())
            c.ValueString = m_pick.at(pickIndex).text;
        else
            c.ValueString = pickTyped;
    }
    // No join choice is written as 1, "Or".
    c.JoinType = joinIndex >= 0 ? joinIndex : 1;
}

} // namespace kv::filters
