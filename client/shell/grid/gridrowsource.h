#pragma once

// The rows a grid loads from: a dataset's current record, seen through two
// operations, so the same factories read an in-memory record set or a
// forward-only query that streams its rows (no copy of the whole result).

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace kv::db {
class RecordSet;
}

namespace kv::grid {

class IGridRowSource {
public:
    virtual ~IGridRowSource() = default;
    // Column index of a name (case ignored); -1 when absent.
    virtual int indexOf(const QString &name) const = 0;
    // The current record's value of a column (invalid when out of range).
    virtual QVariant value(int column) const = 0;
};

class TRecordSetRows : public IGridRowSource {
public:
    explicit TRecordSetRows(const db::RecordSet &ds) : m_ds(ds) {}
    int indexOf(const QString &name) const override;
    QVariant value(int column) const override;

private:
    const db::RecordSet &m_ds;
};

// An executed query positioned by the caller with next().
class TQueryRows : public IGridRowSource {
public:
    explicit TQueryRows(QSqlQuery &query) : m_query(query), m_record(query.record()) {}
    int indexOf(const QString &name) const override { return name.isEmpty() ? -1 : m_record.indexOf(name); }
    QVariant value(int column) const override { return m_query.value(column); }

private:
    QSqlQuery &m_query;
    QSqlRecord m_record;
};

} // namespace kv::grid
