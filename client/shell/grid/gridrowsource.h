#pragma once

// The rows a grid loads from: a dataset's current record, seen through two
// operations, so the same factories read any record set.

#include <framework/orvdmframework.h>

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

#include <db/recordset.h>

namespace kv::grid {

class IGridRowSource {
public:
    virtual ~IGridRowSource() = default;
    // Column index of a name (case ignored); -1 when absent.
    virtual int indexOf(const QString &name) const = 0;
    // The current record's value of a column (invalid when out of range),
    // read by the column's declared type.
    virtual QVariant value(int column) const = 0;
    // The same value as the engine holds it, when value() would give it
    // unchanged as a qlonglong/int, double or text; kind None otherwise.
    virtual db::RawValue raw(int) const { return {}; }
};

// A record set's current record. Engines without a yes/no or date-time type
// (SQLite keeps them as integers and ISO text) may hand such values over as
// they are stored; a column whose table the schema knows is then read by its
// declared type, so a yes/no column reads as a Boolean and a date-time column
// as a date-time whichever engine and query produced it.
class TRecordSetRows : public IGridRowSource {
public:
    explicit TRecordSetRows(const db::RecordSet &ds);
    int indexOf(const QString &name) const override;
    QVariant value(int column) const override;

private:
    const db::RecordSet &m_ds;
    std::vector<std::optional<data::TFieldType>> m_declared; // by column; empty: as delivered
};

// The current row of a statement being read (db::Connection::read), named
// and typed as TRecordSetRows names and types a record set's: `shape` is a
// record set of the same fields without rows, which answers the names.
class TStreamRows : public IGridRowSource {
public:
    explicit TStreamRows(const db::RecordSet &shape);
    void setCurrent(const db::RowValues *values) { m_values = values; }
    int indexOf(const QString &name) const override;
    QVariant value(int column) const override;
    db::RawValue raw(int column) const override;

private:
    const db::RecordSet &m_shape;
    const db::RowValues *m_values = nullptr;
    std::vector<std::optional<data::TFieldType>> m_declared;
};

// The type the schema declares for a column of a table or view; nothing when
// the schema does not know the table or the column.
std::optional<data::TFieldType> declaredColumnType(const QString &table, const QString &column);

} // namespace kv::grid
