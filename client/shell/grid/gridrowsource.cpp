/*
 * Reads the current record of a record set, or the current row of a streamed statement, and
 * converts each value to the type the schema declares for its column. Both row classes look up the
 * declared types once, on construction, into a vector indexed by field, so reading a cell needs no
 * schema search. A field the schema does not know keeps its value as delivered. Both classes hold
 * a reference to the record set they were built from, so it must outlive them, and TStreamRows has
 * values to give only after setCurrent().
 */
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
        // The loop runs on after a match, so if two names differ only in case the later column
        // counts.
        for (const schema::Column &c : v->columns)
            if (QAnyStringView::compare(column, QLatin1StringView(c.name), Qt::CaseInsensitive) == 0)
                found = &c;
    }
    if (!found)
        return std::nullopt;
    return data::TFieldType(found->fieldType);
}

namespace {

// The schema's type of each field of `ds`, by the field's table and column.
std::vector<std::optional<data::TFieldType>> declaredTypes(const db::RecordSet &ds)
{
    std::vector<std::optional<data::TFieldType>> declared;
    declared.reserve(size_t(ds.fieldCount()));
    for (int i = 0; i < ds.fieldCount(); ++i) {
        QString column = ds.fieldName(i);
        // The schema lists bare column names, so a qualified field name is cut after its last dot:
        // orders.id is looked up as id.
        if (const qsizetype dot = column.lastIndexOf(QLatin1Char('.')); dot >= 0)
            column = column.mid(dot + 1);
        declared.push_back(declaredColumnType(ds.tableName(i), column));
    }
    return declared;
}

} // namespace

TRecordSetRows::TRecordSetRows(const db::RecordSet &ds) : m_ds(ds), m_declared(declaredTypes(ds)) {}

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

namespace kv::grid {

TStreamRows::TStreamRows(const db::RecordSet &shape) : m_shape(shape), m_declared(declaredTypes(shape)) {}

int TStreamRows::indexOf(const QString &name) const
{
    return m_shape.indexOf(name);
}

QVariant TStreamRows::value(int column) const
{
    // Before setCurrent() has supplied a row, every column reads as an invalid QVariant.
    if (!m_values || column < 0 || size_t(column) >= m_declared.size())
        return {};
    if (!m_declared[size_t(column)])
        return m_values->value(column);
    return data::valueForColumnType(m_values->value(column), *m_declared[size_t(column)]);
}

} // namespace kv::grid

namespace kv::grid {

db::RawValue TStreamRows::raw(int column) const
{
    if (!m_values || column < 0 || size_t(column) >= m_declared.size())
        return {};
    db::RawValue v = m_values->raw(column);
    if (v.kind == db::RawValue::Kind::None || !m_declared[size_t(column)])
        return v;
    // What valueForColumnType would make of it, where that is a plain
    // number or text; anything else is read through value().
    using enum data::TFieldType;
    switch (*m_declared[size_t(column)]) {
    case ftString:
    case ftWideString:
    case ftMemo:
        // A text column holding something other than text reports None, because value() would have
        // to convert it.
        return v.kind == db::RawValue::Kind::Text ? v : db::RawValue{};
    case ftInteger:
    case ftSmallint:
    case ftWord:
        if (v.kind != db::RawValue::Kind::Integer)
            return {};
        v.integer = int(v.integer);
        return v;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        // An integer delivered for a float column goes out as a double, so 3 becomes 3.0 and the
        // kind matches the declared type.
        if (v.kind == db::RawValue::Kind::Integer) {
            v.kind = db::RawValue::Kind::Double;
            v.real = double(v.integer);
        }
        return v.kind == db::RawValue::Kind::Double ? v : db::RawValue{};
    // Dates, Booleans and the remaining types have no plain raw form here; kind None sends the
    // caller to value().
    default:
        return {};
    }
}

} // namespace kv::grid
