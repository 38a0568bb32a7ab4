#pragma once

// The base of every table module: turns records into SQL and rows back into
// records over the program's database connection.

#include "orvrecord.h"

#include <db/sqldialect.h>

#include <QHash>

#include <memory>
#include <vector>

namespace kv::db {
class Connection;
class RecordSet;
} // namespace kv::db

namespace kv::data {

// One name/value pair of the working row through which every value passes
// between a record and the database.
class TAdoDMField {
public:
    explicit TAdoDMField(QString fieldName) : m_fieldName(std::move(fieldName)) {}
    const QString &FieldName() const { return m_fieldName; }
    bool Loaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    const QVariant &Value() const { return m_value; }
    void SetValue(const QVariant &value) { m_value = value; }

private:
    QString m_fieldName;
    bool m_loaded = false;
    bool m_modified = false;
    QVariant m_value;
};

// Same variant kind and equal value.
bool VariantsEqual(const QVariant &a, const QVariant &b);

// Converts a value read from a row to the kind its declared column type reads
// as: yes/no stored as 0/1 becomes Boolean, date-time text becomes a date-time,
// NULL stays NULL.
QVariant valueForColumnType(const QVariant &stored, TFieldType type);
// The same for a value that is not needed afterwards: moved when it already
// has the right kind.
QVariant valueForColumnType(QVariant &&stored, TFieldType type);

// The statement texts of the module in a given dialect; the module runs them
// through the dialect of its connection, tests read them in any mode.
namespace statements {
QString count(const db::SqlDialect &dialect, const QString &table, const QString &where, const QString &expr);
QString select(const db::SqlDialect &dialect, const QString &table, const QString &where, const QString &orderBy,
               int top, bool distinct, const QString &fields);
QString load(const QString &table, const QString &key, int keyValue);
QString remove(const QString &table, const QString &key, int keyValue);
} // namespace statements

class TAdoRootDM : public IOrvRootDM, public std::enable_shared_from_this<TAdoRootDM> {
public:
    explicit TAdoRootDM(std::shared_ptr<db::Connection> connection);
    ~TAdoRootDM() override;

    int Count(const QString &where, const QString &expr) override;
    IInterfacePtr CreateObjectFromDS(const db::RecordSet &ds, const QString &dsName = QStringLiteral("ADOQuery")) override;
    void Delete(const IInterfacePtr &obj) override;
    IInterfaceList Select(const QString &where, const QString &orderBy, int top, bool distinct,
                          const QString &fields) override;
    IInterfaceList SelectByField(const QString &fieldName, int value, const QString &orderBy) override;
    IInterfaceList SelectWithParams(const QString &where, const db::Params &params, const QString &orderBy = QString(),
                                    int top = 0, bool distinct = false,
                                    const QString &fields = QStringLiteral("*")) override;
    int CountWithParams(const QString &where, const db::Params &params, const QString &expr = QStringLiteral("*")) override;
    IInterfacePtr Load(int key) override;
    // Runs a statement of the program's own that returns whole rows of this
    // module's table (a SELECT, or an UPDATE ... RETURNING * that changes and
    // reads a row in one round trip) and makes them records, read as loaded.
    IInterfaceList SelectStatement(const QString &sql, const db::Params &params);
    void Save(const IInterfacePtr &obj) override;
    bool Validate(const IInterfacePtr &obj) override;

    // The working row, by column name.
    TAdoDMField &DMField(const QString &name) { return GetDMField(name); }
    // The last statement text this module sent, as sent.
    const QString &LastStatement() const { return m_lastStatement; }
    const db::SqlDialect &Dialect() const { return m_dialect; }
    const std::shared_ptr<db::Connection> &Connection() const { return m_connection; }

    virtual int GetKeyValue(const IInterfacePtr &obj) = 0;
    IInterfacePtr CreateObject() override = 0;
    virtual void ObjectToFields(const IInterfacePtr &obj) = 0;
    virtual void FieldsToObject(const IInterfacePtr &obj) = 0;
    virtual QString GetKeyFieldName() const = 0;
    virtual void SetKeyValue(const IInterfacePtr &obj, int value) = 0;
    virtual QString GetTableName() const = 0;

protected:
    // Runs one statement: a text starting with SELECT opens a result set that
    // stays open for the caller, anything else is executed.
    void ExecuteSQL(const QString &sql, const db::Params &params = {});
    // The column metadata of this module's records, when it has them: rows
    // then go straight into the record's fields without the working row.
    virtual const TTableMeta *RecordMeta() const { return nullptr; }
    // A new record of this module together with its fields in column order
    // (empty when the record is not made from RecordMeta(): then it is filled
    // through IMetaData).
    virtual IInterfacePtr CreateRecord(std::span<TPDField> &fields);
    // True when CreateRecord touches nothing shared but the connection's
    // reference count, so that a large result may be made into records on
    // several threads at once.
    virtual bool CreatesRecordsOnAnyThread() const { return false; }
    // Fills `obj` from the current row of `ds`: straight into the fields when
    // RecordMeta() is known (`positions` from RowPositions), else through the
    // working row (LoadDMFields, FieldsToObject).
    void RowToObject(const db::RecordSet &ds, const std::vector<int> &positions, const IInterfacePtr &obj);
    // Where each column of `meta` stands in `ds`, by GetDMField's rule (the
    // first field named COLUMN or TABLE.COLUMN; -1 when there is none).
    std::vector<int> RowPositions(const db::RecordSet &ds, const TTableMeta &meta) const;
    const db::RecordSet *OpenResult() const { return m_result.get(); }
    void CloseResult();

    TAdoDMField &GetDMField(const QString &name);
    void LoadDMFields(const db::RecordSet &ds);
    // Where each column of `meta` stands in the working row, by GetDMField's
    // rule (-1: the row lacks it); worked out once per row layout, so reading
    // many rows of one result costs no name look-ups.
    const std::vector<int> &ColumnPositions(const TTableMeta &meta);
    // The entry at a position of ColumnPositions; for -1 an entry that is not
    // loaded and unassigned, as GetDMField would append for an absent column.
    const TAdoDMField &DMFieldAt(int position) const;
    static void CopyToDMField(const TPDField &field, TAdoDMField &dmField);
    static void CopyFromDMField(TPDField &field, const TAdoDMField &dmField, TFieldType type);

private:
    void appendDMField(TAdoDMField entry);
    void clearDMFields();
    int findDMField(const QString &name) const;
    // Refills the working row from the next row of the result whose names it
    // already holds (LoadDMFields read the first row of the same result).
    void loadRowValues(const db::RecordSet &ds);
    IInterfaceList selectRows(const QString &sql, const db::Params &params);
    void insertRecord(const IInterfacePtr &obj);
    void updateRecord(const IInterfacePtr &obj, int key);
    [[noreturn]] void raise(const QString &message) const;
    // Raises when a value to be written lies outside its integer column's
    // range (smallint, word, integer), on both engines alike.
    void checkColumnRange(const IInterfacePtr &obj, const TAdoDMField &entry) const;

    std::shared_ptr<db::Connection> m_connection;
    db::SqlDialect m_dialect;
    std::unique_ptr<db::RecordSet> m_result;
    std::vector<TAdoDMField> m_fields;
    // Lower-cased name -> position of its first entry in m_fields.
    QHash<QString, int> m_fieldIndex;
    quint64 m_layout = 0; // changes whenever the names of the working row change
    const TTableMeta *m_positionsMeta = nullptr;
    quint64 m_positionsLayout = 0;
    std::vector<int> m_positions;
    QString m_lastStatement;
};

// The module of one generated table or view: the seven table-specific
// operations follow from the record class's metadata. `IRecord` is the
// per-table interface that a record passed in must offer.
template <class TRecord, class IRecord>
class TGeneratedDM : public TAdoRootDM {
public:
    using TAdoRootDM::TAdoRootDM;

    static IOrvRootDMPtr Create(const std::shared_ptr<db::Connection> &connection)
    {
        return std::make_shared<TGeneratedDM>(connection);
    }

    int GetKeyValue(const IInterfacePtr &obj) override { return record(obj).KeyField().AsInteger(); }
    // Final: CreateRecord makes the same records without calling it.
    IInterfacePtr CreateObject() final { return std::make_shared<TRecord>(Connection()); }
    void ObjectToFields(const IInterfacePtr &obj) override
    {
        TOrvRecord &rec = record(obj);
        for (int i = 0; i < rec.FieldCount(); ++i)
            CopyToDMField(rec.FieldByIndex(i), GetDMField(QString::fromLatin1(TRecord::Meta_.columns[size_t(i)].name)));
    }
    void FieldsToObject(const IInterfacePtr &obj) override
    {
        TOrvRecord &rec = record(obj);
        const std::vector<int> &positions = ColumnPositions(TRecord::Meta_);
        for (int i = 0; i < rec.FieldCount(); ++i) {
            const TColumnMeta &column = TRecord::Meta_.columns[size_t(i)];
            CopyFromDMField(rec.FieldByIndex(i), DMFieldAt(positions[size_t(i)]), column.type);
        }
    }
    QString GetKeyFieldName() const override { return QString::fromLatin1(TRecord::Meta_.keyFieldName); }
    const TTableMeta *RecordMeta() const override { return &TRecord::Meta_; }
    IInterfacePtr CreateRecord(std::span<TPDField> &fields) final
    {
        auto record = std::make_shared<TRecord>(Connection());
        fields = record->Fields();
        return record;
    }
    bool CreatesRecordsOnAnyThread() const final { return true; }
    void SetKeyValue(const IInterfacePtr &obj, int value) override { record(obj).KeyField().SetAsInteger(value); }
    QString GetTableName() const override { return QString::fromLatin1(TRecord::Meta_.tableName); }

private:
    static TOrvRecord &record(const IInterfacePtr &obj)
    {
        As<IRecord>(obj); // a record of another table fails here
        return *As<TRecord>(obj);
    }
};

} // namespace kv::data
