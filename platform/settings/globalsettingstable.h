#pragma once

#include <core/result.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv::db {
class Connection;
}

namespace kv {

// The rows of table GlobalSettings, one statement per call and nothing cached:
// the one place that holds the table's SQL. The settings store builds on it;
// programs that keep a whole document in one row (layouts, styles, link
// lists) or that edit the table's rows as they stand use it directly.
//
// A group is named by DataKey. Where several rows carry the same key, the
// first one (lowest GlobalSettings_ID) is the group. Names match exactly
// unless the call says it ignores letter case (UPPER(DataKey)). Every value
// reaches SQL as a bound parameter.
class GlobalSettingsTable {
public:
    struct Row {
        qint64 id = 0;
        QString key;
        QString data;
    };
    enum class KeyMatch { Exact, IgnoringCase };
    enum class Order { ById, ByKey };

    explicit GlobalSettingsTable(db::Connection &connection) : m_connection(connection) {}

    // The group's first row, if any.
    Result<std::optional<Row>> firstRow(const QString &group, KeyMatch match = KeyMatch::Exact);
    // The first row's Data, if the group has a row.
    Result<std::optional<QString>> groupData(const QString &group, KeyMatch match = KeyMatch::Exact);
    // Whether any row carries the key (exact match).
    Result<bool> hasGroup(const QString &group);
    // The keys of every row.
    Result<QStringList> groupNames(Order order);
    // Every row, by id.
    Result<std::vector<Row>> allRows();

    // Replaces Data of every row of the group, leaving LastUser and
    // LastChange as they are; the number of rows changed.
    Result<int> replaceGroupData(const QString &group, const QString &data, KeyMatch match = KeyMatch::Exact);
    // As replaceGroupData, stamping every row changed with who changed it and when.
    Result<int> replaceGroupDataStamped(const QString &group, const QString &data, const QString &user,
                                        const QDateTime &changed);
    // Replaces Data of one row and stamps who changed it and when.
    Result<void> replaceRowStamped(qint64 id, const QString &data, const QString &user, const QDateTime &changed);
    // Adds a row without a stamp; its id.
    Result<qint64> addGroup(const QString &group, const QString &data);
    // Adds a row stamped with who wrote it and when (an invalid time leaves
    // LastChange empty); its id.
    Result<qint64> addGroupStamped(const QString &group, const QString &data, const QString &user,
                                   const QDateTime &changed);
    Result<void> deleteRow(qint64 id);

private:
    db::Connection &m_connection;
};

} // namespace kv
