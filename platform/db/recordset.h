#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "values.h"

#include <functional>
#include <memory>

class QSqlQuery;

namespace kv::db {

// The rows of a whole result as the engine's library holds them, each value
// made into its typed value only when asked for (a text stays UTF-8, a date
// is parsed, when and each time a caller reads it).
class StoredRows {
public:
    virtual ~StoredRows() = default;
    // The value of field `field` of row `row` (both in range), as a RecordSet
    // hands it out: a NULL is a null QVariant of the field's type.
    virtual QVariant value(int row, int field) const = 0;
    virtual bool isNull(int row, int field) const = 0;
};

// A client-side result: every row is fetched when the query runs, so the
// statement is finished and the connection is free for the next one.
//
// Field names are reported in the canonical spelling (setCanonicalNames); a
// column name that occurs twice is reported as TABLE.COLUMN when the driver
// names the table, otherwise the later ones get a suffix "_2", "_3", ...
// A SQL NULL is a valid QVariant whose isNull() is true; value() of a field
// that does not exist, or with no current row, is an invalid QVariant.
class RecordSet {
public:
    struct Field {
        QString name;   // as reported
        QString column; // column name without table
        QString table;  // table as the driver tells it, canonical spelling; may be empty
    };

    RecordSet(QList<Field> fields, QList<QVariantList> rows);
    // Rows one after another in one list: row r, field i at r * fieldCount + i.
    RecordSet(QList<Field> fields, QList<QVariant> values, int rowCount);
    // The same, where an invalid value in `values` is SQL NULL of the type
    // `nullTypes` gives for its field (value() hands out a null QVariant of
    // that type), so that a NULL costs nothing to keep until it is asked for.
    RecordSet(QList<Field> fields, QList<QVariant> values, int rowCount, QList<QMetaType> nullTypes);
    // Rows kept by the engine's library and read when asked for.
    RecordSet(QList<Field> fields, std::shared_ptr<const StoredRows> rows, int rowCount);

    // Fields from the result's column and table names as the driver gives
    // them: canonical spellings, TABLE.COLUMN for a column name that occurs
    // more than once, then "_2", "_3", ... where that is still not unique.
    static QList<Field> namedFields(const QStringList &columns, const QStringList &tables);
    // True when some column name occurs more than once (the fields then need
    // their tables to be told apart).
    static bool hasRepeatedNames(const QStringList &columns);

    // Tables looked up only when asked for (tableName, indexOf "TABLE.COLUMN"):
    // `lookup` answers the table of field i, empty when it does not know.
    void setTableLookup(std::function<QString(int)> lookup) { m_tableLookup = std::move(lookup); }

    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int i) const;
    QString tableName(int i) const;
    QStringList fieldNames() const;
    // -1 if absent; case-insensitive. "COLUMN" also finds a field reported as
    // "TABLE.COLUMN", and "TABLE.COLUMN" finds the field COLUMN of TABLE.
    int indexOf(const QString &name) const;

    int rowCount() const { return m_rowCount; }
    bool eof() const { return m_row >= m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    void first() { m_row = 0; }
    void next();
    int row() const { return int(m_row); }
    void seek(int row);

    QVariant value(int i) const;
    QVariant value(const QString &name) const;
    bool isNull(int i) const;
    bool isNull(const QString &name) const;

private:
    void resolveTables() const;

    mutable QList<Field> m_fields;
    mutable std::function<QString(int)> m_tableLookup;
    QList<QVariant> m_values;
    QList<QMetaType> m_nullTypes; // by field; empty: values are kept as they are
    std::shared_ptr<const StoredRows> m_stored; // set: the values are read from it, m_values is empty
    int m_rowCount = 0;
    qsizetype m_row = 0;
};

// A value as the engine holds it, for a reader that copies it on without
// making a QVariant: a whole number, a double or UTF-8 text. `kind` None says
// only value() gives this value (NULL, binary data, or a value that value()
// converts, such as a yes/no number or a date-time text).
struct RawValue {
    enum class Kind { None, Integer, Double, Text };
    Kind kind = Kind::None;
    qint64 integer = 0;
    double real = 0;
    const char *text = nullptr; // valid until the reader moves on
    qsizetype size = 0;
};

// The values of the row a reader is at; each value is made when asked for.
class RowValues {
public:
    virtual ~RowValues() = default;
    virtual QVariant value(int i) const = 0;
    // True when field i holds SQL NULL; asks the engine without making the
    // value (false past the last field).
    virtual bool isNull(int i) const
    {
        const QVariant v = value(i);
        return v.isValid() && v.isNull();
    }
    // False for SQL NULL, leaving `into` as it was; otherwise sets `into` to
    // value(i). One question to the engine where isNull and value ask twice.
    virtual bool valueUnlessNull(int i, QVariant &into) const
    {
        if (isNull(i))
            return false;
        into = value(i);
        return true;
    }
    // The same value as it is stored, when value(i) would hand it over
    // unchanged (an integer as qlonglong, a double, a text as QString).
    virtual RawValue raw(int) const { return {}; }
    // The date-time field i holds as text, without making a QDateTime: true
    // when the engine holds the value as text that parseDateTimeParts reads,
    // so that converting value(i) to a date-time gives toDateTime(out); false
    // otherwise (NULL, another type, unreadable text), leaving `out` as it was.
    virtual bool dateTimeParts(int, DateTimeParts &) const { return false; }
};

// Receives a result row by row, without a RecordSet in between (see
// Connection::read): the fields first, named as a RecordSet names them, then
// each row. `tableOf` answers the table of field i where the fields do not
// carry it yet (it may ask the database); `expectedRows` is the number of
// rows when the engine knows it before the first (-1 otherwise).
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void columns(const QList<RecordSet::Field> &fields, const std::function<QString(int)> &tableOf,
                         int expectedRows) = 0;
    virtual void row(const RowValues &values) = 0;

    // A sink that makes each row on its own, sharing nothing between rows,
    // answers true: an engine that holds a whole result may then hand a large
    // one out on several threads at once. It first calls rowsOnThreads with
    // the number of rows, then rowAt exactly once for each index below it, in
    // any order and from any of its threads.
    virtual bool takesRowsOnThreads() const { return false; }
    virtual void rowsOnThreads(int count) { Q_UNUSED(count); }
    virtual void rowAt(int index, const RowValues &values)
    {
        Q_UNUSED(index);
        row(values);
    }
};

// Process-wide: result column (and table) names are reported in this spelling
// when they match case-insensitively (PostgreSQL folds unquoted names to lower case).
void setCanonicalNames(const QStringList &names);
// Adds names to the canonical spellings.
void addCanonicalNames(const QStringList &names);
// The canonical spelling of a name, or the name itself when it has none.
QString canonicalName(const QString &name);

// Process-wide: names of the yes/no columns. SQLite tells them by their
// declared type; PostgreSQL stores them as smallint and reports only that
// type, so a smallint column of a result whose name is listed here is read as
// a Boolean there too (no other smallint column carries such a name).
void addYesNoColumns(const QStringList &names);
void setYesNoColumns(const QStringList &names);
// True when `name` (any case; a "TABLE." prefix is ignored) is listed.
bool isYesNoColumn(QByteArrayView name);

} // namespace kv::db
