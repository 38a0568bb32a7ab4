#pragma once

// The record object shared by every generated table and view class: one
// TPDField per column, the column metadata of its class, and a new table module
// of its own table on request.

#include "uIOrvDMFramework.h"

#include <memory>
#include <span>
#include <vector>

namespace kv::data {

struct TColumnMeta {
    const char *name;
    TFieldType type;
    int size;
};

// Constant metadata of one table or view, shared by all its records. Columns
// are sorted by the byte order of their lower-cased names (checked when the
// classes are generated), which is what IndexOfField's binary search needs.
struct TTableMeta {
    const char *tableName;
    const char *keyFieldName;
    std::span<const TColumnMeta> columns;
    int keyIndex;
};

// Compares two column names the way the metadata arrays are sorted.
int compareFieldNames(const QString &a, const char *b);
bool isSortedForLookup(const TTableMeta &meta);

// Creates a table module of a fixed class on a connection.
using TADORootDMClass = IOrvRootDMPtr (*)(const std::shared_ptr<db::Connection> &connection);

class TOrvRecord : public virtual IMetaData, public virtual IOrvRootDMProvider {
public:
    TOrvRecord(const TTableMeta &meta, TADORootDMClass dmClass, std::shared_ptr<db::Connection> connection);

    TPDField &FieldByName(const QString &name) override;
    TPDField &FieldByIndex(int index) override;
    int FieldCount() const override { return int(m_fields.size()); }
    QString FieldName(int index) const override;
    int IndexOfField(const QString &name) const override;
    int FieldSize(int index) const override;
    TFieldType FieldType(int index) const override;
    QString KeyFieldName() const override { return QString::fromLatin1(m_meta.keyFieldName); }
    QString TableName() const override { return QString::fromLatin1(m_meta.tableName); }

    IOrvRootDMPtr OrvRootDM() const override;

    const TTableMeta &Meta() const { return m_meta; }
    TPDField &KeyField() { return m_fields[size_t(m_meta.keyIndex)]; }
    const std::shared_ptr<db::Connection> &Connection() const { return m_connection; }

protected:
    TPDField &field(int index) { return m_fields[size_t(index)]; }

private:
    const TTableMeta &m_meta;
    TADORootDMClass m_dmClass;
    std::shared_ptr<db::Connection> m_connection;
    std::vector<TPDField> m_fields;
};

} // namespace kv::data
