#pragma once

// The record object shared by every generated table and view class: one
// TPDField per column, the column metadata of its class, and a new table module
// of its own table on request.

#include "orvdmframework.h"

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
    // The fields in `storage`, one per column, which the derived record holds
    // (not yet constructed here: only its place is kept), so that a record
    // with its fields is one block.
    TOrvRecord(const TTableMeta &meta, TADORootDMClass dmClass, std::shared_ptr<db::Connection> connection,
               std::span<TPDField> storage);
    // A copy would keep pointing at the other record's fields.
    TOrvRecord(const TOrvRecord &) = delete;
    TOrvRecord &operator=(const TOrvRecord &) = delete;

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
    // Every field, in column order (what a reader fills without a look-up).
    std::span<TPDField> Fields() { return m_fields; }
    TPDField &KeyField() { return m_fields[size_t(m_meta.keyIndex)]; }
    const std::shared_ptr<db::Connection> &Connection() const { return m_connection; }

protected:
    TPDField &field(int index) { return m_fields[size_t(index)]; }

private:
    const TTableMeta &m_meta;
    TADORootDMClass m_dmClass;
    std::shared_ptr<db::Connection> m_connection;
    std::vector<TPDField> m_ownFields; // when no storage was given
    std::span<TPDField> m_fields;
};

// Constant display metadata of one view: one entry per column (IMetaData
// order) and the default column set as column indexes.
struct TJoinColumnMeta {
    bool flag;
    const char *caption;
    const char *hint;
    const char *render;
    const char *sortField;
    int width;
    int width2;
};

struct TViewMeta {
    std::span<const TJoinColumnMeta> columns;
    std::span<const int> defaults;
};

// A record of a view: a record object that also answers the view's display
// metadata. An index out of range answers an empty value (and trips a soft
// assertion): callers pass indexes they got from the same metadata.
class TOrvViewRecord : public TOrvRecord, public IViewData, public IJoinData {
public:
    TOrvViewRecord(const TTableMeta &meta, const TViewMeta &view, TADORootDMClass dmClass,
                   std::shared_ptr<db::Connection> connection);
    TOrvViewRecord(const TTableMeta &meta, const TViewMeta &view, TADORootDMClass dmClass,
                   std::shared_ptr<db::Connection> connection, std::span<TPDField> storage);

    bool FieldFlag(int index) const override;
    QString FieldCaption(int index) const override;
    QString FieldHint(int index) const override;
    QString FieldRender(int index) const override;
    QString FieldSortField(int index) const override;
    int FieldWidth(int index) const override;
    int FieldWidth2(int index) const override;

    QString DefaultCaption(int k) const override { return FieldCaption(DefaultFieldIndex(k)); }
    int DefaultCount() const override { return int(m_view.defaults.size()); }
    int DefaultFieldIndex(int k) const override;
    int DefaultWidth2(int k) const override { return FieldWidth2(DefaultFieldIndex(k)); }
    int DefaultWidth(int k) const override { return FieldWidth(DefaultFieldIndex(k)); }
    QString DefaultRender(int k) const override { return FieldRender(DefaultFieldIndex(k)); }
    QString DefaultSortField(int k) const override { return FieldSortField(DefaultFieldIndex(k)); }

    const TViewMeta &View() const { return m_view; }

private:
    const TJoinColumnMeta *column(int index) const;

    const TViewMeta &m_view;
};

// Checks the rules a view's metadata must keep (one entry per column, default
// set within range, flagged, without repeats); the message names the first
// broken rule, empty when all hold.
QString checkViewMeta(const TTableMeta &meta, const TViewMeta &view);

} // namespace kv::data
