#pragma once

#include <core/result.h>

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace kv::db {
class Connection;
}

namespace kv {

// The rows of table USERSETTINGS, one statement per call and nothing cached:
// the one place that holds the table's SQL. A row belongs to a user (USERS_ID,
// with the operator's id in OPERID beside it) and carries one document under
// its KEY: the rights of the client's modules, the recent lists, the personal
// link list. Where a user has several rows of one key, the first one (lowest
// USERSETTINGS_ID) is read and every one is written. Every value reaches SQL
// as a bound parameter.
class UserSettingsTable {
public:
    struct Entry {
        QString operId;
        QString key;
    };

    explicit UserSettingsTable(db::Connection &connection) : m_connection(connection) {}

    // The DATA of the user's row of the key, if the user has one.
    Result<std::optional<QString>> data(qint64 usersId, const QString &key);
    // Replaces DATA of the user's rows of the key, or adds a row (stamped with
    // the operator's id) when the user has none.
    Result<void> write(qint64 usersId, const QString &operId, const QString &key, const QString &data);

    // The rows as the database tools list them: operator and key, by key.
    Result<std::vector<Entry>> entries();
    // The DATA of the row of the operator's key, if there is one.
    Result<std::optional<QString>> dataOfOperator(const QString &operId, const QString &key);
    // Replaces DATA of the operator's rows of the key; the number of rows changed.
    Result<int> replaceDataOfOperator(const QString &operId, const QString &key, const QString &data);
    // As replaceDataOfOperator, adding a row of the user when the operator has none.
    Result<void> writeOfOperator(const QString &operId, qint64 usersId, const QString &key, const QString &data);

private:
    Result<void> addRow(qint64 usersId, const QString &operId, const QString &key, const QString &data);
    Result<std::optional<QString>> firstData(const QString &sql, const QString &ownerName, const QVariant &owner,
                                             const QString &key);
    db::Connection &m_connection;
};

} // namespace kv
