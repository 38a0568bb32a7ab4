#pragma once

// The field descriptor, the record interfaces and the table-module interface
// through which every program reads and writes rows as typed records.

#include <core/exception.h>
#include <db/connection.h>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace kv::data {

// Days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;
TDateTime toTDateTime(const QDateTime &value);
QDateTime fromTDateTime(TDateTime value);

// Field-type codes recorded in the column metadata (the values are stored
// elsewhere, so they keep their numbers).
enum class TFieldType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftMemo = 16,
    ftWideString = 24,
};

// The value of one column of one record and whether it came from a row.
// An invalid QVariant is "unassigned"; a valid QVariant whose isNull() is true
// is the database NULL. The read side never throws: a value of the wrong kind
// reads as the neutral value of the requested type.
//
// A plain value type without virtual functions: a record holds one per column
// in one block, and a list of records is read and freed field by field, so
// every byte and every indirect call of a field is paid tens of thousands of
// times per list.
class TPDField {
public:
    explicit TPDField(bool loaded = false) : m_loaded(loaded) {}

    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    double AsFloat() const;
    int AsInteger() const;
    QString AsString() const;
    bool Loaded() const { return m_loaded; }
    const QVariant &Value() const
    {
        settle();
        return m_value;
    }

    void SetAsBoolean(bool value);
    void SetAsDateTime(TDateTime value);
    void SetAsFloat(double value);
    void SetAsInteger(int value);
    void SetAsString(const QString &value);
    void SetValue(const QVariant &value);

    void Clear();
    void InitValue(const QVariant &newValue, bool isLoaded);
    void InitValue(QVariant &&newValue, bool isLoaded);
    // Filled from field i of a row as the engine read it, straight into this
    // field's value (loaded, not modified); false when it was NULL.
    bool InitFromRow(const db::RowValues &values, int i);
    // Filled with a date-time read from a row (loaded, not modified): the
    // QDateTime is made when the value is first asked for.
    void InitDateTime(const db::DateTimeParts &parts);

    bool IsUnassigned() const { return m_pending == Pending::None && !m_value.isValid(); }
    bool IsNull() const { return m_pending == Pending::Null || (m_value.isValid() && m_value.isNull()); }
    // True when a setter or Clear ran since the value was filled from a row:
    // an update writes only such columns, so a stale copy never reverts
    // another workstation's edit of a column this record did not touch.
    bool Modified() const { return m_modified; }

private:
    // Makes the value of a field filled in its short form: the QDateTime of
    // a date-time kept as its parts, the SQL NULL of a NULL read from a row.
    void settle() const
    {
        if (m_pending != Pending::None)
            settlePending();
    }
    void settlePending() const;

    // Date: m_value holds the packed parts of a date-time (a valid, non-null
    // value, as the QDateTime will be). Null: the field holds SQL NULL while
    // m_value is still unassigned (most fields of a wide row are NULL, and
    // making each one's value took a good part of a read). Records are used
    // by one thread at a time, so settling on a read is safe.
    enum class Pending : quint8 { None, Date, Null };
    mutable QVariant m_value;
    bool m_loaded = false;
    bool m_modified = false;
    mutable Pending m_pending = Pending::None;
};

// A SQL NULL as the field values carry it.
QVariant nullVariant();
bool isNullOrUnassigned(const QVariant &value);

// The root of every record and module interface. Records and modules are
// reference-counted through std::shared_ptr and handled only by interface.
class IInterface {
public:
    virtual ~IInterface() = default;
};
using IInterfacePtr = std::shared_ptr<IInterface>;
using IInterfaceList = std::vector<IInterfacePtr>;

// Raised by a checked cast of a record to an interface it does not offer.
class EIntfCastError : public kv::Exception {
public:
    EIntfCastError() : kv::Exception(QStringLiteral("Interface not supported")) {}
};

// Checked cast: the interface or EIntfCastError.
template <typename I>
std::shared_ptr<I> As(const std::shared_ptr<IInterface> &obj)
{
    auto result = std::dynamic_pointer_cast<I>(obj);
    if (!result)
        throw EIntfCastError();
    return result;
}

// Soft cast: the interface or an empty reference.
template <typename I>
std::shared_ptr<I> Supports(const std::shared_ptr<IInterface> &obj)
{
    return std::dynamic_pointer_cast<I>(obj);
}

// Column names, types and sizes of a record, and lookup by name.
class IMetaData : public virtual IInterface {
public:
    virtual TPDField &FieldByName(const QString &name) = 0;
    virtual TPDField &FieldByIndex(int index) = 0;
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int index) const = 0;
    virtual int IndexOfField(const QString &name) const = 0;
    virtual int FieldSize(int index) const = 0;
    virtual TFieldType FieldType(int index) const = 0;
    virtual QString KeyFieldName() const = 0;
    virtual QString TableName() const = 0;
};

// Display metadata of a view's columns, by IMetaData column index.
class IJoinData : public virtual IInterface {
public:
    virtual bool FieldFlag(int index) const = 0;
    virtual QString FieldCaption(int index) const = 0;
    virtual QString FieldHint(int index) const = 0;
    virtual QString FieldRender(int index) const = 0;
    virtual QString FieldSortField(int index) const = 0;
    virtual int FieldWidth(int index) const = 0;
    virtual int FieldWidth2(int index) const = 0;
};

// A view's default column set, by position K in that set.
class IViewData : public virtual IInterface {
public:
    virtual QString DefaultCaption(int k) const = 0;
    virtual int DefaultCount() const = 0;
    virtual int DefaultFieldIndex(int k) const = 0;
    virtual int DefaultWidth2(int k) const = 0;
    virtual int DefaultWidth(int k) const = 0;
    virtual QString DefaultRender(int k) const = 0;
    virtual QString DefaultSortField(int k) const = 0;
};

// The operations of a table module. Database errors are raised as
// kv::Exception whose message names the statement and the driver's text.
class IOrvRootDM : public virtual IInterface {
public:
    virtual int Count(const QString &where, const QString &expr) = 0;
    virtual IInterfacePtr CreateObjectFromDS(const db::RecordSet &ds, const QString &dsName = QStringLiteral("ADOQuery")) = 0;
    virtual void Delete(const IInterfacePtr &obj) = 0;
    virtual IInterfaceList Select(const QString &where, const QString &orderBy, int top, bool distinct,
                                  const QString &fields) = 0;
    virtual IInterfaceList SelectByField(const QString &fieldName, int value, const QString &orderBy) = 0;
    // Select and Count with the values of the WHERE text bound: write them as
    // ":name" in `where` and pass them in `params`, never spliced into the text.
    virtual IInterfaceList SelectWithParams(const QString &where, const db::Params &params,
                                            const QString &orderBy = QString(), int top = 0, bool distinct = false,
                                            const QString &fields = QStringLiteral("*")) = 0;
    virtual int CountWithParams(const QString &where, const db::Params &params,
                                const QString &expr = QStringLiteral("*")) = 0;
    virtual IInterfacePtr Load(int key) = 0;
    virtual IInterfacePtr CreateObject() = 0;
    virtual void Save(const IInterfacePtr &obj) = 0;
    virtual bool Validate(const IInterfacePtr &obj) = 0;
};
using IOrvRootDMPtr = std::shared_ptr<IOrvRootDM>;

// A record hands out a new table module of its own table on every request.
class IOrvRootDMProvider : public virtual IInterface {
public:
    virtual IOrvRootDMPtr OrvRootDM() const = 0;
};

} // namespace kv::data
