#pragma once

#include <core/result.h>

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kv::db {
class Connection;
}

namespace kv::cmlinks {

// One column of a live table as the link reports it: the name in the
// database's spelling, the field-type code of the record metadata (1 text,
// 2 small integer, 3 integer, 5 Boolean, 6 float, 8 BCD, 9 date, 11
// date-time, 15 binary, 24 wide text, 25 large integer, 0 unknown) and the
// size (text length, 0 for most others).
struct TableColumn {
    QString name;
    int fieldType = 0;
    int size = 0;
};

// The columns of the live database's tables, read once per table and kept.
// Every table or column name that reaches SQL is looked up here first, so a
// name from a mapping, a script or a custom tab that the table does not have
// (or that is no name at all, such as "x; DROP TABLE") never becomes SQL text.
class TableColumns {
public:
    explicit TableColumns(db::Connection &connection) : m_connection(connection) {}

    // Columns in table order; an error when the table does not exist.
    Result<QList<TableColumn>> columns(const QString &table);
    // The table's name in the database's spelling.
    Result<QString> tableName(const QString &table);
    // The column, matched without regard to case; an error naming table and
    // column when the table lacks it. A miss reads the table again once, so a
    // column added while the program runs is found.
    Result<TableColumn> column(const QString &table, const QString &column);
    void forget() { m_tables.clear(); }

    // True for a plain SQL identifier (letter or '_', then letters, digits, '_').
    static bool isPlainIdentifier(const QString &name);

private:
    struct Described {
        QString name;
        QList<TableColumn> columns;
    };
    Result<Described> describe(const QString &table);
    static std::optional<TableColumn> find(const QList<TableColumn> &columns, const QString &name);

    db::Connection &m_connection;
    QHash<QString, Described> m_tables; // by lower-case table name
};

} // namespace kv::cmlinks
