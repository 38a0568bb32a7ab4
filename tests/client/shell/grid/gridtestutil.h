/*
 * Builds grid input without a database: makeDataset wraps literal rows in a RecordSet, and record
 * creates a TestRecord that serves the IMetaData calls from two parallel vectors. Names and types
 * come from the columns and values from the fields, so an index found in one is used in the other.
 */
#pragma once

// Small row sources for grid tests: an in-memory dataset and a record object
// with any columns.

#include <db/recordset.h>
#include <framework/orvdmframework.h>

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

namespace gridtest {

inline kv::db::RecordSet makeDataset(const QStringList &names, const QList<QVariantList> &rows)
{
    QList<kv::db::RecordSet::Field> fields;
    for (const QString &n : names)
        fields.push_back({n, n, QString()});
    return kv::db::RecordSet(fields, rows);
}

// A record with the columns given (name, type, value), key column first.
class TestRecord : public kv::data::IMetaData {
public:
    struct Column {
        QString name;
        kv::data::TFieldType type;
        QVariant value;
    };
    explicit TestRecord(std::vector<Column> columns) : m_columns(std::move(columns))
    {
        // The parameter has been moved from by now, so sizes and values are read from m_columns.
        m_fields.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_fields[i].InitValue(m_columns[i].value, true);
    }
    // An unknown name becomes index -1, which FieldByIndex turns into an exception.
    kv::data::TPDField &FieldByName(const QString &name) override { return FieldByIndex(IndexOfField(name)); }
    kv::data::TPDField &FieldByIndex(int index) override
    {
        if (index < 0 || size_t(index) >= m_fields.size())
            throw kv::Exception(QStringLiteral("Unsupported field"));
        return m_fields[size_t(index)];
    }
    int FieldCount() const override { return int(m_fields.size()); }
    // The index is not checked here or in FieldType, so it must be from 0 to FieldCount() - 1.
    QString FieldName(int index) const override { return m_columns[size_t(index)].name; }
    // Case is ignored, and the first match wins if a name occurs twice.
    int IndexOfField(const QString &name) const override
    {
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    int FieldSize(int) const override { return 0; }
    kv::data::TFieldType FieldType(int index) const override { return m_columns[size_t(index)].type; }
    // Needs at least one column.
    QString KeyFieldName() const override { return m_columns.front().name; }
    QString TableName() const override { return QStringLiteral("TEST"); }

private:
    std::vector<Column> m_columns;
    std::vector<kv::data::TPDField> m_fields;
};

inline std::shared_ptr<TestRecord> record(std::vector<TestRecord::Column> columns)
{
    return std::make_shared<TestRecord>(std::move(columns));
}

} // namespace gridtest
