/*
 * Builds the SQL for one table, runs it over the connection and moves values between rows and
 * records. Reads take one of two paths: with RecordMeta() present, RecordSink or RowToObject fills
 * the record's fields directly from the row; without it, values pass through the working row
 * m_fields and FieldsToObject. Saves use the working row in either case: ObjectToFields fills it,
 * and the key then decides between insert and update. ExecuteSQL keeps at most one open result in
 * m_result, and a failed statement surfaces as kv::Exception.
 */
#include "adorootdm.h"

#include <core/softassert.h>
#include <db/connection.h>
#include <db/values.h>

#include <limits>

namespace kv::data {

namespace {

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace

// The type is part of the comparison, so an int 1 and a 64-bit 1 count as different. Two nulls of
// the same type are equal whatever they hold.
bool VariantsEqual(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId())
        return false;
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

QVariant valueForColumnType(const QVariant &stored, TFieldType type)
{
    if (!stored.isValid())
        return stored;
    // A typed null is replaced by the common null variant, so the column type makes no difference
    // to how NULL looks.
    if (stored.isNull())
        return nullVariant();
    switch (type) {
    case TFieldType::ftBoolean:
        if (stored.typeId() == QMetaType::Bool)
            return stored;
        if (stored.typeId() == QMetaType::QString) {
            const QString t = stored.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return QVariant(true);
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return QVariant(false);
        }
        // Anything but the two words is read as a number: text "1" gives true, while text that is
        // no number converts to 0 and gives false.
        return QVariant(stored.toLongLong() != 0);
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: {
        const QDateTime dt = db::toDateTime(stored);
        // A value that cannot be read as a date-time is passed on unchanged rather than lost.
        return dt.isValid() ? QVariant(dt) : stored;
    }
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord: {
        bool ok = false;
        const qlonglong v = stored.toLongLong(&ok);
        // The limits are those of int for all three integer types, so 40000 in a smallint column
        // still becomes an int here. 3000000000 does not fit and keeps its stored type.
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return stored;
        return QVariant(int(v));
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        bool ok = false;
        const double v = stored.toDouble(&ok);
        return ok ? QVariant(v) : stored;
    }
    case TFieldType::ftWideString:
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        return stored.typeId() == QMetaType::QString ? stored : QVariant(stored.toString());
    default:
        return stored;
    }
}

// Shortcuts for the common cases; whatever they do not cover falls through to the const overload,
// which holds the full rules. A shortcut added here must give the same answer as that overload.
QVariant valueForColumnType(QVariant &&stored, TFieldType type)
{
    if (!stored.isValid() || stored.isNull())
        return valueForColumnType(std::as_const(stored), type);
    const int id = stored.typeId();
    // The type check is what makes the cast of constData() below valid; the value is read in place
    // without a conversion call.
    if (id == QMetaType::LongLong) {
        // SQLite hands integers over as 64-bit values.
        const qlonglong v = *static_cast<const qlonglong *>(stored.constData());
        switch (type) {
        case TFieldType::ftInteger:
        case TFieldType::ftSmallint:
        case TFieldType::ftWord:
            // A value past int (SQLite keeps whatever was written) stays 64-bit
            // rather than being cut to a wrong number.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return std::move(stored);
            return QVariant(int(v));
        case TFieldType::ftBoolean: return QVariant(v != 0);
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD: return QVariant(double(v));
        // Text and date columns leave this switch and are handled by the general conversion at the
        // end.
        default: break;
        }
    }
    switch (type) {
    case TFieldType::ftBoolean:
        if (id == QMetaType::Bool)
            return std::move(stored);
        break;
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
        if (id == QMetaType::QDateTime)
            return std::move(stored);
        break;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
        if (id == QMetaType::Int)
            return std::move(stored);
        break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        if (id == QMetaType::Double)
            return std::move(stored);
        break;
    case TFieldType::ftWideString:
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        if (id == QMetaType::QString)
            return std::move(stored);
        break;
    default:
        return std::move(stored);
    }
    return valueForColumnType(std::as_const(stored), type);
}

namespace statements {

QString count(const db::SqlDialect &dialect, const QString &table, const QString &where, const QString &expr)
{
    QString aggregate = expr;
    // A bracket marks the expression as a complete aggregate: "*" becomes count(*), while "max(x)"
    // is used as it stands.
    if (!aggregate.contains(QLatin1Char('(')))
        aggregate = QStringLiteral("count(") + aggregate + QLatin1Char(')');
    QString sql = QStringLiteral("select ") + aggregate + QStringLiteral(" from ") + table;
    // A condition of spaces alone counts as none, since a bare "where" would be a syntax error.
    if (!isBlank(where))
        sql += QStringLiteral(" where ") + where;
    return dialect.rewrite(sql);
}

QString select(const db::SqlDialect &dialect, const QString &table, const QString &where, const QString &orderBy,
               int top, bool distinct, const QString &fields)
{
    // The row limit is offered to the dialect twice, at the head and at the tail, because
    // databases differ in where they put it. The tail must follow the order by clause.
    QString sql = QStringLiteral("select ") + dialect.selectHead(distinct, top) + fields + QStringLiteral(" from ") + table;
    if (!isBlank(where))
        sql += QStringLiteral(" where ") + where;
    if (!isBlank(orderBy))
        sql += QStringLiteral(" order by ") + orderBy;
    sql += dialect.selectTail(top);
    return dialect.rewrite(sql);
}

QString load(const QString &table, const QString &key, int keyValue)
{
    return QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + key + QLatin1Char('=') +
           QString::number(keyValue);
}

QString remove(const QString &table, const QString &key, int keyValue)
{
    return QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + key + QLatin1Char('=') +
           QString::number(keyValue);
}

} // namespace statements

// Members are initialised in the order they are declared, so m_connection is already set when
// m_dialect asks it for the SQL mode. The connection must not be null.
TAdoRootDM::TAdoRootDM(std::shared_ptr<db::Connection> connection)
    : m_connection(std::move(connection)), m_dialect(m_connection->sqlMode())
{
}

TAdoRootDM::~TAdoRootDM() = default;

void TAdoRootDM::raise(const QString &message) const { throw kv::Exception(message); }

void TAdoRootDM::ExecuteSQL(const QString &sql, const db::Params &params)
{
    // The previous result is closed before the new statement runs, so after a failure no old rows
    // remain that a caller could take for the new ones.
    m_result.reset();
    m_lastStatement = sql;
    const QStringView trimmed = QStringView(sql).trimmed();
    // The first six characters decide. Any other opening word goes to execute() and leaves
    // m_result empty, so callers that read rows must pass a text starting with SELECT.
    if (trimmed.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0) {
        auto result = m_connection->query(sql, params);
        if (!result)
            raise(result.error());
        m_result = std::move(result.value());
        // The result is left on its first row, so callers can test eof() and read at once.
        m_result->first();
    } else {
        auto result = m_connection->execute(sql, params);
        if (!result)
            raise(result.error());
    }
}

void TAdoRootDM::CloseResult() { m_result.reset(); }

int TAdoRootDM::Count(const QString &where, const QString &expr)
{
    return CountWithParams(where, {}, expr);
}

// Reads the first column of the first row as an integer, so an aggregate such as max(x) works as
// well as a count. A result without rows gives 0.
int TAdoRootDM::CountWithParams(const QString &where, const db::Params &params, const QString &expr)
{
    ExecuteSQL(statements::count(m_dialect, GetTableName(), where, expr), params);
    int result = 0;
    if (m_result && !m_result->eof() && m_result->fieldCount() > 0) {
        TPDField value;
        value.InitValue(m_result->value(0), true);
        result = value.AsInteger();
    }
    CloseResult();
    return result;
}

IInterfaceList TAdoRootDM::Select(const QString &where, const QString &orderBy, int top, bool distinct,
                                  const QString &fields)
{
    return selectRows(statements::select(m_dialect, GetTableName(), where, orderBy, top, distinct, fields), {});
}

IInterfaceList TAdoRootDM::SelectWithParams(const QString &where, const db::Params &params, const QString &orderBy,
                                            int top, bool distinct, const QString &fields)
{
    return selectRows(statements::select(m_dialect, GetTableName(), where, orderBy, top, distinct, fields), params);
}

namespace {

// Where each column of `meta` stands among `fieldNames`: the first field named
// COLUMN or TABLE.COLUMN (the working row's rule); -1 when there is none.
std::vector<int> positionsIn(const QStringList &fieldNames, const QString &table, const TTableMeta &meta)
{
    // The lengths are compared before the prefix, so most fields are ruled out without building a
    // string. With table T and column NAME, "T.NAME" matches because 2 + 4 = 6.
    const QString prefix = table + QLatin1Char('.');
    std::vector<int> positions;
    positions.reserve(meta.columns.size());
    for (const TColumnMeta &column : meta.columns) {
        const QLatin1StringView name(column.name);
        int found = -1;
        for (int i = 0; i < fieldNames.size() && found < 0; ++i) {
            const QString &field = fieldNames.at(i);
            if (field.compare(name, Qt::CaseInsensitive) == 0
                || (field.size() == prefix.size() + name.size() && field.startsWith(prefix, Qt::CaseInsensitive)
                    && QStringView(field).mid(prefix.size()).compare(name, Qt::CaseInsensitive) == 0))
                found = i;
        }
        positions.push_back(found);
    }
    return positions;
}

// Makes one record per row as the engine hands the rows over: each value goes
// from the engine's buffer into the record's field, with nothing in between.
class RecordSink : public db::RowSink {
public:
    // `onThreads`: `create` may run on several threads at once.
    RecordSink(const TTableMeta &meta, QString table, std::function<IInterfacePtr(std::span<TPDField> &)> create,
               bool onThreads)
        : m_meta(meta), m_table(std::move(table)), m_create(std::move(create)), m_onThreads(onThreads)
    {
    }

    // Must run before any row: it prepares m_positions and m_readyTypes, two lists indexed by
    // metadata column that fill() relies on. An expected count of 0 or less just means nothing is
    // reserved.
    void columns(const QList<db::RecordSet::Field> &fields, const std::function<QString(int)> &,
                 int expectedRows) override
    {
        if (expectedRows > 0)
            m_rows.reserve(size_t(expectedRows));
        QStringList names;
        names.reserve(fields.size());
        for (const db::RecordSet::Field &f : fields)
            names << f.name;
        m_positions = positionsIn(names, m_table, m_meta);
        m_readyTypes.clear();
        m_readyTypes.reserve(m_meta.columns.size());
        for (const TColumnMeta &column : m_meta.columns)
            m_readyTypes.push_back(readyTypeOf(column.type));
    }

    void row(const db::RowValues &values) override { m_rows.push_back(record(values)); }

    bool takesRowsOnThreads() const override { return m_onThreads; }
    // Gives the list its full size up front, so rowAt() can write each row to its own slot from
    // several threads without the vector moving. It also keeps the rows in result order, whichever
    // thread finishes first.
    void rowsOnThreads(int count) override
    {
        m_rows.clear();
        m_rows.resize(size_t(count));
    }
    void rowAt(int index, const db::RowValues &values) override { m_rows[size_t(index)] = record(values); }

    // Hands the records over without copying them; the sink is not meant to be read again
    // afterwards.
    IInterfaceList take() { return std::move(m_rows); }

private:
    // Runs on several threads at once when m_onThreads is set, so it must change nothing in the
    // sink: it is const and works on its own new record.
    IInterfacePtr record(const db::RowValues &values) const
    {
        std::span<TPDField> fields;
        // The span refers to the fields of the record just made, so obj has to stay alive while
        // they are filled.
        IInterfacePtr obj = m_create(fields);
        if (fields.size() == m_positions.size()) {
            for (size_t i = 0; i < fields.size(); ++i)
                fill(fields[i], values, i);
        } else {
            // A record that is not made from the metadata (none today).
            auto *rec = dynamic_cast<IMetaData *>(obj.get());
            // Without a metadata interface the count is 0 and the object is returned as it was
            // created; otherwise the smaller size keeps both indexes in range.
            const int count = rec ? std::min(rec->FieldCount(), int(m_positions.size())) : 0;
            for (int i = 0; i < count; ++i)
                fill(rec->FieldByIndex(i), values, size_t(i));
        }
        return obj;
    }

    // The type a value of a column of this type has when the engine already
    // read it as valueForColumnType would make it (0: always converted).
    static int readyTypeOf(TFieldType type)
    {
        switch (type) {
        case TFieldType::ftBoolean: return QMetaType::Bool;
        case TFieldType::ftDateTime:
        case TFieldType::ftDate:
        case TFieldType::ftTime: return QMetaType::QDateTime;
        case TFieldType::ftInteger:
        case TFieldType::ftSmallint:
        case TFieldType::ftWord: return QMetaType::Int;
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD: return QMetaType::Double;
        case TFieldType::ftWideString:
        case TFieldType::ftString:
        case TFieldType::ftMemo: return QMetaType::QString;
        default: return 0;
        }
    }

    void fill(TPDField &field, const db::RowValues &values, size_t i) const
    {
        const int position = m_positions[i];
        if (position < 0) {
            // A column the query did not return is marked as not loaded. updateRecord skips such
            // entries, so a record read with a partial field list does not overwrite the columns
            // it lacks.
            field.InitValue(QVariant(), false);
            return;
        }
        const int ready = m_readyTypes[i];
        if (ready == QMetaType::QDateTime) {
            // A date-time read as text is kept as its parts until asked for.
            db::DateTimeParts parts;
            // When the parts are not available, the value takes the ordinary route below and is
            // converted from whatever form it has.
            if (values.dateTimeParts(position, parts)) {
                field.InitDateTime(parts);
                return;
            }
        }
        if (!field.InitFromRow(values, position))
            return; // NULL
        // Most values come typed as the column is and stay as they are (a
        // value that is not SQL NULL is never a null QVariant); the others
        // are converted.
        if (ready == 0 || field.Value().typeId() != ready) {
            // Works on a copy because InitValue replaces the field's own value. A 64-bit 1 in a
            // Boolean column, for example, arrives here and is stored as true.
            QVariant value = field.Value();
            field.InitValue(valueForColumnType(std::move(value), m_meta.columns[i].type), true);
        }
    }

    // Held by reference, so the metadata must outlive the sink.
    const TTableMeta &m_meta;
    QString m_table;
    std::function<IInterfacePtr(std::span<TPDField> &)> m_create;
    std::vector<int> m_positions;
    std::vector<int> m_readyTypes; // by column: readyTypeOf its type
    bool m_onThreads;
    IInterfaceList m_rows;
};

} // namespace

// Common end of all the Select methods; the SQL must already be in the connection's dialect. The
// metadata path streams rows into the sink and opens no result set, while the other path walks
// m_result row by row.
IInterfaceList TAdoRootDM::selectRows(const QString &sql, const db::Params &params)
{
    const TTableMeta *meta = RecordMeta();
    if (meta) {
        // Closes any earlier result and records the text, as ExecuteSQL does on the other path.
        m_result.reset();
        m_lastStatement = sql;
        RecordSink sink(*meta, GetTableName(), [this](std::span<TPDField> &fields) { return CreateRecord(fields); },
                        CreatesRecordsOnAnyThread());
        // On failure the exception leaves with the sink, and the records made so far are dropped;
        // callers get the whole list or none.
        if (Result<void> done = m_connection->read(sql, params, sink); !done)
            raise(done.error());
        return sink.take();
    }
    IInterfaceList list;
    ExecuteSQL(sql, params);
    list.reserve(size_t(m_result->rowCount()));
    for (bool first = true; !m_result->eof(); m_result->next(), first = false) {
        IInterfacePtr obj = CreateObject();
        // The first row sets up the names of the working row, and later rows replace just the
        // values. The layout number then stays the same, so the positions cached by
        // ColumnPositions serve the whole result.
        if (first)
            LoadDMFields(*m_result);
        else
            loadRowValues(*m_result);
        FieldsToObject(obj);
        list.push_back(std::move(obj));
    }
    CloseResult();
    return list;
}

IInterfaceList TAdoRootDM::SelectStatement(const QString &sql, const db::Params &params)
{
    // The caller's text has not been through the dialect yet, unlike the texts from
    // statements::select, which rewrite themselves.
    return selectRows(m_dialect.rewrite(sql), params);
}

IInterfacePtr TAdoRootDM::CreateRecord(std::span<TPDField> &fields)
{
    // An empty span tells RecordSink to fill the record through IMetaData instead.
    fields = {};
    return CreateObject();
}

// The value is bound as a parameter, but the field name goes into the statement text as it is and
// must be a real column name.
IInterfaceList TAdoRootDM::SelectByField(const QString &fieldName, int value, const QString &orderBy)
{
    return SelectWithParams(fieldName + QStringLiteral(" = :value"), {{QStringLiteral(":value"), value}}, orderBy);
}

// Returns a null pointer when no row has this key; that is not treated as an error.
IInterfacePtr TAdoRootDM::Load(int key)
{
    ExecuteSQL(statements::load(GetTableName(), GetKeyFieldName(), key));
    IInterfacePtr obj;
    if (!m_result->eof()) {
        obj = CreateObject();
        const TTableMeta *meta = RecordMeta();
        // Without metadata the empty position list is ignored, and RowToObject goes through the
        // working row.
        RowToObject(*m_result, meta ? RowPositions(*m_result, *meta) : std::vector<int>(), obj);
    }
    CloseResult();
    return obj;
}

std::vector<int> TAdoRootDM::RowPositions(const db::RecordSet &ds, const TTableMeta &meta) const
{
    return positionsIn(ds.fieldNames(), GetTableName(), meta);
}

void TAdoRootDM::RowToObject(const db::RecordSet &ds, const std::vector<int> &positions, const IInterfacePtr &obj)
{
    const TTableMeta *meta = RecordMeta();
    auto *rec = meta ? dynamic_cast<IMetaData *>(obj.get()) : nullptr;
    // The positions can be used only if there is exactly one for each field of the record. On a
    // mismatch, the record is filled by name through the working row.
    if (!rec || rec->FieldCount() != int(positions.size())) {
        LoadDMFields(ds);
        FieldsToObject(obj);
        return;
    }
    for (int i = 0; i < rec->FieldCount(); ++i) {
        const int position = positions[size_t(i)];
        TPDField &field = rec->FieldByIndex(i);
        if (position < 0)
            field.InitValue(QVariant(), false);
        else
            field.InitValue(valueForColumnType(ds.value(position), meta->columns[size_t(i)].type), true);
    }
}

// The number of rows removed is not looked at, so deleting a row that is already gone passes
// quietly, while updateRecord raises in that case. The object in memory is left untouched.
void TAdoRootDM::Delete(const IInterfacePtr &obj)
{
    ExecuteSQL(statements::remove(GetTableName(), GetKeyFieldName(), GetKeyValue(obj)));
}

// Makes a record from the current row of a dataset opened elsewhere, possibly a join, without
// moving to another row. The key may be named KEY or TABLE.KEY; dsName serves the error message
// alone.
IInterfacePtr TAdoRootDM::CreateObjectFromDS(const db::RecordSet &ds, const QString &dsName)
{
    const QString table = GetTableName();
    const QString key = GetKeyFieldName();
    int keyIndex = ds.indexOf(key);
    if (keyIndex < 0)
        keyIndex = ds.indexOf(table + QLatin1Char('.') + key);
    if (keyIndex < 0)
        raise(QStringLiteral("Dataset %1 does not contain %2's primary key field %3").arg(dsName, table, key));
    IInterfacePtr obj = CreateObject();
    const TTableMeta *meta = RecordMeta();
    RowToObject(ds, meta ? RowPositions(ds, *meta) : std::vector<int>(), obj);
    TPDField keyValue;
    keyValue.InitValue(ds.value(keyIndex), true);
    // The key is set explicitly from the column found above, so it is right whichever way
    // RowToObject filled the record.
    SetKeyValue(obj, keyValue.AsInteger());
    return obj;
}

bool TAdoRootDM::Validate(const IInterfacePtr &) { return true; }

void TAdoRootDM::checkColumnRange(const IInterfacePtr &obj, const TAdoDMField &entry) const
{
    // PostgreSQL refuses a smallint past 32767 with its own words, SQLite
    // keeps it and every reader then cuts it: both engines refuse it here.
    if (isNullOrUnassigned(entry.Value()))
        return;
    // The declared type comes from the record's metadata, because the working row carries values
    // without column types. A name the record does not know is left unchecked.
    auto rec = As<IMetaData>(obj);
    const int index = rec->IndexOfField(entry.FieldName());
    if (index < 0)
        return;
    qint64 low = 0, high = 0;
    switch (rec->FieldType(index)) {
    case TFieldType::ftSmallint: low = -32768, high = 32767; break;
    case TFieldType::ftWord: low = 0, high = 65535; break;
    case TFieldType::ftInteger: low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max(); break;
    default: return;
    }
    bool ok = false;
    const qlonglong v = entry.Value().toLongLong(&ok);
    // With 40000, a smallint column raises and a word column accepts. A value that cannot be read
    // as a number is left for the database to judge.
    if (ok && (v < low || v > high))
        raise(QStringLiteral("Cannot save: %1 does not fit the column %2 of %3 (from %4 to %5)")
                  .arg(v)
                  .arg(entry.FieldName(), GetTableName())
                  .arg(low)
                  .arg(high));
}

// Writes the record as a new row when its key is below 1 and updates the row with that key
// otherwise: key 0 inserts, key 7 updates row 7.
void TAdoRootDM::Save(const IInterfacePtr &obj)
{
    // Entries left from an earlier row must go first, or they would be written along with this
    // record's values.
    clearDMFields();
    ObjectToFields(obj);
    const int key = GetKeyValue(obj);
    if (key < 1)
        insertRecord(obj);
    else
        updateRecord(obj, key);
}

void TAdoRootDM::insertRecord(const IInterfacePtr &obj)
{
    const QString keyName = GetKeyFieldName();
    db::Params values;
    for (const TAdoDMField &entry : m_fields) {
        // The key is left out because the connection returns the new one. Null values are left out
        // too, so the database applies the column's default, if it has one.
        if (entry.FieldName().compare(keyName, Qt::CaseInsensitive) == 0 || isNullOrUnassigned(entry.Value()))
            continue;
        checkColumnRange(obj, entry);
        values.append({entry.FieldName(), entry.Value()});
    }
    // The connection builds the full INSERT itself, so just this opening is recorded.
    m_lastStatement = QStringLiteral("INSERT INTO ") + GetTableName();
    auto newKey = m_connection->insert(GetTableName(), keyName, values);
    if (!newKey)
        raise(newKey.error());
    // The object receives its key after the insert has succeeded, so a failed save leaves the key
    // as it was and a retry inserts again.
    SetKeyValue(obj, int(newKey.value()));
    // From here on the record counts as read from its row, so the next save
    // updates the columns changed after this one.
    auto rec = As<IMetaData>(obj);
    // This includes fields that were null and so not sent: updateRecord skips fields that are not
    // loaded, and a value given to them later would otherwise be missed.
    for (int i = 0; i < rec->FieldCount(); ++i) {
        TPDField &field = rec->FieldByIndex(i);
        field.InitValue(field.Value(), true);
    }
}

// Writes just the columns that were read from the row and changed since. With two changes the text
// is UPDATE T SET A = :p0, B = :p1 WHERE ID=7, the numbers following the size of the value list.
void TAdoRootDM::updateRecord(const IInterfacePtr &obj, int key)
{
    const QString keyName = GetKeyFieldName();
    QStringList assignments;
    db::Params values;
    for (const TAdoDMField &entry : m_fields) {
        // An entry that was never loaded is skipped even when modified, because the record does
        // not know what the row holds there.
        if (!entry.Loaded() || !entry.Modified() || entry.FieldName().compare(keyName, Qt::CaseInsensitive) == 0)
            continue;
        checkColumnRange(obj, entry);
        const QString param = QStringLiteral(":p%1").arg(values.size());
        assignments.append(entry.FieldName() + QStringLiteral(" = ") + param);
        // Here a null has to be sent, unlike in an insert, since leaving the column out would keep
        // its old value.
        values.append({param, isNullOrUnassigned(entry.Value()) ? QVariant() : entry.Value()});
    }
    // An unchanged record sends no statement, so this path does not notice whether the row still
    // exists.
    if (assignments.isEmpty())
        return;
    const QString sql = QStringLiteral("UPDATE ") + GetTableName() + QStringLiteral(" SET ") +
                        assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + keyName +
                        QLatin1Char('=') + QString::number(key);
    m_lastStatement = sql;
    auto rows = m_connection->execute(m_dialect.rewrite(sql), values);
    if (!rows)
        raise(rows.error());
    if (rows.value() == 0)
        raise(QStringLiteral("Cannot save: %1 has no row with %2=%3 (it was deleted)").arg(GetTableName(), keyName).arg(key));
    // Reached after a successful update alone; when the statement fails, the fields keep their
    // modified marks and the next save tries them again.
    auto rec = As<IMetaData>(obj);
    for (const TAdoDMField &entry : m_fields) {
        if (!entry.Loaded() || !entry.Modified())
            continue;
        const int index = rec->IndexOfField(entry.FieldName());
        if (index >= 0) {
            TPDField &field = rec->FieldByIndex(index);
            field.InitValue(field.Value(), true);
        }
    }
}

int TAdoRootDM::findDMField(const QString &name) const
{
    // The first entry named `name` or TABLE.`name` answers.
    const int plain = m_fieldIndex.value(name.toLower(), -1);
    const int qualified = m_fieldIndex.value((GetTableName() + QLatin1Char('.') + name).toLower(), -1);
    // With the qualified name at position 0 and the plain one at 3, the answer is 0. If just one
    // of them exists it wins, and if neither does the result is -1.
    return (qualified >= 0 && (plain < 0 || qualified < plain)) ? qualified : plain;
}

// A missing name is appended as an empty entry that is not loaded, so the caller can always write
// to the result. The reference is good until the next entry is added or the row is cleared,
// because the vector may move its contents.
TAdoDMField &TAdoRootDM::GetDMField(const QString &name)
{
    const int found = findDMField(name);
    if (found >= 0)
        return m_fields[size_t(found)];
    appendDMField(TAdoDMField(name));
    return m_fields.back();
}

const std::vector<int> &TAdoRootDM::ColumnPositions(const TTableMeta &meta)
{
    // The cache holds for one metadata object, told apart by its address, and one layout number. A
    // change to either one rebuilds the list, so callers should not keep the reference across such
    // a change.
    if (m_positionsMeta != &meta || m_positionsLayout != m_layout) {
        m_positions.clear();
        m_positions.reserve(meta.columns.size());
        for (const TColumnMeta &column : meta.columns)
            m_positions.push_back(findDMField(QString::fromLatin1(column.name)));
        m_positionsMeta = &meta;
        m_positionsLayout = m_layout;
    }
    return m_positions;
}

const TAdoDMField &TAdoRootDM::DMFieldAt(int position) const
{
    // One shared constant entry serves all absent columns, so reading them does not add to the
    // working row or change its layout.
    static const TAdoDMField absent{QString()};
    return position >= 0 ? m_fields[size_t(position)] : absent;
}

void TAdoRootDM::appendDMField(TAdoDMField entry)
{
    ++m_layout;
    // The index entry goes in first: size() is still the position the new entry will get, and its
    // name has not been moved away yet.
    m_fieldIndex.insert(entry.FieldName().toLower(), int(m_fields.size()));
    m_fields.push_back(std::move(entry));
}

void TAdoRootDM::clearDMFields()
{
    // The new number makes ColumnPositions drop positions that point into the old entries.
    ++m_layout;
    m_fields.clear();
    m_fieldIndex.clear();
}

void TAdoRootDM::LoadDMFields(const db::RecordSet &ds)
{
    clearDMFields();
    m_fields.reserve(size_t(ds.fieldCount()));
    for (int i = 0; i < ds.fieldCount(); ++i) {
        TAdoDMField entry(ds.fieldName(i));
        entry.SetLoaded(true);
        entry.SetValue(ds.value(i));
        const QString key = entry.FieldName().toLower();
        // A join can return the same name twice. Both entries are kept, so positions in m_fields
        // match the dataset's columns, but the name leads to the first one.
        if (!m_fieldIndex.contains(key))
            m_fieldIndex.insert(key, int(m_fields.size()));
        m_fields.push_back(std::move(entry));
    }
}

void TAdoRootDM::loadRowValues(const db::RecordSet &ds)
{
    // Values are matched by position alone, so a different number of columns means the names no
    // longer apply and the whole row is loaded anew.
    if (!KV_CHECK(int(m_fields.size()) == ds.fieldCount())) {
        LoadDMFields(ds);
        return;
    }
    for (int i = 0; i < ds.fieldCount(); ++i)
        m_fields[size_t(i)].SetValue(ds.value(i));
}

// The loaded and modified marks travel with the value, because updateRecord chooses the columns to
// write by them.
void TAdoRootDM::CopyToDMField(const TPDField &field, TAdoDMField &dmField)
{
    dmField.SetValue(field.Value());
    dmField.SetLoaded(field.Loaded());
    dmField.SetModified(field.Modified());
}

void TAdoRootDM::CopyFromDMField(TPDField &field, const TAdoDMField &dmField, TFieldType type)
{
    // Conversion to the column's type happens on this way out of the working row, which itself
    // holds values as the database returned them.
    field.InitValue(valueForColumnType(dmField.Value(), type), dmField.Loaded());
}

} // namespace kv::data
