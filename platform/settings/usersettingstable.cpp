/*
 * Reads and writes the per-user documents of USERSETTINGS, found by the numeric user id or by the
 * operator's id. Both single-document reads go through firstData and differ in the owner column;
 * both write calls try an UPDATE first and turn to addRow when it touched no row. A failed
 * statement ends the call, and its failure is handed to the caller.
 */
#include "usersettingstable.h"

#include <db/connection.h>

namespace kv {

Result<std::optional<QString>> UserSettingsTable::firstData(const QString &sql, const QString &ownerName,
                                                            const QVariant &owner, const QString &key)
{
    // Parameters are bound by name, so `sql` must use exactly `ownerName` for the owner and :key
    // for the key.
    auto rows = m_connection.query(sql, {{ownerName, owner}, {QStringLiteral(":key"), key}});
    if (!rows)
        return rows.failure();
    // No row is a success holding nothing, which lets callers tell a missing document from a
    // failed query.
    if ((*rows)->isEmpty())
        return std::optional<QString>();
    (*rows)->first();
    // Only the first row is read, so the ORDER BY in the caller's SQL decides which of several
    // rows wins.
    return std::optional<QString>((*rows)->value(0).toString());
}

Result<std::optional<QString>> UserSettingsTable::data(qint64 usersId, const QString &key)
{
    // KEY is a reserved word in SQL Server, hence the brackets.
    return firstData(QStringLiteral("SELECT DATA FROM USERSETTINGS WHERE USERS_ID = :user AND [KEY] = :key "
                                    "ORDER BY USERSETTINGS_ID"),
                     QStringLiteral(":user"), usersId, key);
}

Result<void> UserSettingsTable::write(qint64 usersId, const QString &operId, const QString &key, const QString &data)
{
    auto rows = m_connection.execute(
        QStringLiteral("UPDATE USERSETTINGS SET DATA = :data WHERE USERS_ID = :user AND [KEY] = :key"),
        {{QStringLiteral(":data"), data}, {QStringLiteral(":user"), usersId}, {QStringLiteral(":key"), key}});
    if (!rows)
        return rows.failure();
    // With two rows of the key the count is 2 and nothing is added; only a count of 0 leads to the
    // insert.
    if (*rows > 0)
        return {};
    return addRow(usersId, operId, key, data);
}

Result<void> UserSettingsTable::writeOfOperator(const QString &operId, qint64 usersId, const QString &key, const QString &data)
{
    auto rows = replaceDataOfOperator(operId, key, data);
    if (!rows)
        return rows.failure();
    if (*rows > 0)
        return {};
    return addRow(usersId, operId.toUpper(), key, data);
}

Result<void> UserSettingsTable::addRow(qint64 usersId, const QString &operId, const QString &key, const QString &data)
{
    auto inserted = m_connection.insert(QStringLiteral("USERSETTINGS"), QStringLiteral("USERSETTINGS_ID"),
                                        {{QStringLiteral("USERS_ID"), usersId},
                                         {QStringLiteral("OPERID"), operId},
                                         {QStringLiteral("KEY"), key},
                                         {QStringLiteral("DATA"), data}});
    if (!inserted)
        return inserted.failure();
    return {};
}

Result<std::vector<UserSettingsTable::Entry>> UserSettingsTable::entries()
{
    auto rows = m_connection.query(QStringLiteral("SELECT OPERID, [KEY] FROM USERSETTINGS ORDER BY [KEY]"));
    if (!rows)
        return rows.failure();
    std::vector<Entry> out;
    // Rows that share a key come in no fixed order, as the query sorts by key alone.
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
        out.push_back({(*rows)->value(0).toString(), (*rows)->value(1).toString()});
    return out;
}

Result<std::optional<QString>> UserSettingsTable::dataOfOperator(const QString &operId, const QString &key)
{
    return firstData(QStringLiteral("SELECT DATA FROM USERSETTINGS WHERE OPERID = :oper AND [KEY] = :key "
                                    "ORDER BY USERSETTINGS_ID"),
                     QStringLiteral(":oper"), operId, key);
}

Result<int> UserSettingsTable::replaceDataOfOperator(const QString &operId, const QString &key, const QString &data)
{
    // Never adds a row: a result of 0 is how writeOfOperator learns that it has to.
    return m_connection.execute(
        QStringLiteral("UPDATE USERSETTINGS SET DATA = :data WHERE OPERID = :oper AND [KEY] = :key"),
        {{QStringLiteral(":data"), data}, {QStringLiteral(":oper"), operId}, {QStringLiteral(":key"), key}});
}

} // namespace kv
