#include "gridrowsource.h"

#include <db/recordset.h>
#include <framework/adorootdm.h>
#include <schema/catalog.h>

namespace kv::grid {

std::optional<data::TFieldType> declaredColumnType(const QString &table, const QString &column)
{
    if (table.isEmpty() || column.isEmpty())
        return std::nullopt;
    const schema::Column *found = nullptr;
    if (const schema::Table *t = schema::findTable(table)) {
        found = t->column(column);
    } else if (const schema::View *v = schema::findView(table)) {
        for (const schema::Column &c : v->columns)
            if (QAnyStringView::compare(column, QLatin1StringView(c.name), Qt::CaseInsensitive) == 0)
                found = &c;
    }
    if (!found)
        return std::nullopt;
    return data::TFieldType(found->fieldType);
}

TRecordSetRows::TRecordSetRows(const db::RecordSet &ds) : m_ds(ds)
{
    m_declared.reserve(size_t(ds.fieldCount()));
    for (int i = 0; i < ds.fieldCount(); ++i) {
        QString column = ds.fieldName(i);
        if (const qsizetype dot = column.lastIndexOf(QLatin1Char('.')); dot >= 0)
            column = column.mid(dot + 1);
        m_declared.push_back(declaredColumnType(ds.tableName(i), column));
    }
}

int TRecordSetRows::indexOf(const QString &name) const
{
    return m_ds.indexOf(name);
}

QVariant TRecordSetRows::value(int column) const
{
    if (column < 0 || size_t(column) >= m_declared.size() || !m_declared[size_t(column)])
        return m_ds.value(column);
    return data::valueForColumnType(m_ds.value(column), *m_declared[size_t(column)]);
}

} // namespace kv::grid
