/*
 * Answers a view's requests for the picker's rows: the display role gives one text per column,
 * while the picker's own roles give the same value whichever column is asked.
 */
#include "fieldpickerlist.h"

namespace kv::cmlinks {

FieldPickerListModel::FieldPickerListModel(QObject *parent)
    : RowTableModel({QStringLiteral("Field Prompt"), QStringLiteral("Field Name"), QStringLiteral("Table Name")}, parent)
{
}

int FieldPickerListModel::rowOfField(const QString &fieldName) const
{
    // Two tables can hold a field of the same name; the earlier row wins.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant FieldPickerListModel::cell(const PickerRow &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? row.prompt : column == 1 ? row.fieldName : column == 2 ? row.tableName : QVariant();
    case int(FieldPickerRole::Prompt): return row.prompt;
    case int(FieldPickerRole::FieldName): return row.fieldName;
    case int(FieldPickerRole::TableName): return row.tableName;
    // For example "Inquiry.USERFLD_TEXT01", the form FieldPickerModel::SelectedField also gives.
    case int(FieldPickerRole::SelectedField): return row.tableName + QLatin1Char('.') + row.fieldName;
    default: return {};
    }
}

} // namespace kv::cmlinks
