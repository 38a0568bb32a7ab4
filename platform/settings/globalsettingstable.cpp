/*
 * Runs the SQL for the GlobalSettings table and turns result rows into plain values. Calls that
 * name a group either read its lowest-numbered row or change the rows that carry its key, while
 * calls that take an id touch that one row. Database failures are passed on as failed results, and
 * a missing group is a successful empty answer, so callers have to test for both. No state is kept
 * between calls beyond the connection.
 */
#include "globalsettingstable.h"

#include <db/connection.h>

namespace kv {

namespace {

// The inserts take the table and id column from these names; the other statements spell them out
// in their SQL.
const QString kTable = QStringLiteral("GlobalSettings");
const QString kId = QStringLiteral("GlobalSettings_ID");

// The WHERE clause naming a group and the key's bound value.
QString keyClause(GlobalSettingsTable::KeyMatch match)
{
    // Returns fixed text with a placeholder, so the group name itself never becomes part of the
    // SQL. The same match must be given to keyValue.
    return match == GlobalSettingsTable::KeyMatch::IgnoringCase ? QStringLiteral("UPPER(DataKey) = :key")
                                                                : QStringLiteral("DataKey = :key");
}

QString keyValue(const QString &group, GlobalSettingsTable::KeyMatch match)
{
    // The bound value has to be in upper case when the column is: "Mail" is sent as "MAIL" to meet
    // UPPER(DataKey), whereas an exact match sends "Mail" unchanged.
    return match == GlobalSettingsTable::KeyMatch::IgnoringCase ? group.toUpper() : group;
}

} // namespace

Result<std::optional<GlobalSettingsTable::Row>> GlobalSettingsTable::firstRow(const QString &group, KeyMatch match)
{
    // The ordering decides which row is the group when a key occurs more than once: of the ids 4
    // and 9, row 4 is returned.
    auto rows = m_connection.query(
        QStringLiteral("SELECT GlobalSettings_ID, DataKey, Data FROM GlobalSettings WHERE ") + keyClause(match) +
            QStringLiteral(" ORDER BY GlobalSettings_ID"),
        {{QStringLiteral(":key"), keyValue(group, match)}});
    if (!rows)
        return rows.failure();
    // No row is not a failure, so the result succeeds and holds an empty optional.
    if ((*rows)->isEmpty())
        return std::optional<Row>();
    (*rows)->first();
    // Columns are read by position and must follow the order of the SELECT list.
    return std::optional<Row>(
        Row{(*rows)->value(0).toLongLong(), (*rows)->value(1).toString(), (*rows)->value(2).toString()});
}

Result<std::optional<QString>> GlobalSettingsTable::groupData(const QString &group, KeyMatch match)
{
    auto row = firstRow(group, match);
    if (!row)
        return row.failure();
    // Keeps a missing group apart from a group whose Data is empty; the latter comes back as an
    // optional holding an empty string.
    if (!*row)
        return std::optional<QString>();
    return std::optional<QString>((*row)->data);
}

Result<bool> GlobalSettingsTable::hasGroup(const QString &group)
{
    auto count = m_connection.scalar(QStringLiteral("SELECT COUNT(*) FROM GlobalSettings WHERE DataKey = :key"),
                                     {{QStringLiteral(":key"), group}});
    if (!count)
        return count.failure();
    return count->toInt() > 0;
}

Result<QStringList> GlobalSettingsTable::groupNames(Order order)
{
    // There is no DISTINCT, so a key carried by two rows is listed twice.
    auto rows = m_connection.query(order == Order::ByKey
                                       ? QStringLiteral("SELECT DataKey FROM GlobalSettings ORDER BY DataKey")
                                       : QStringLiteral("SELECT DataKey FROM GlobalSettings ORDER BY GlobalSettings_ID"));
    if (!rows)
        return rows.failure();
    QStringList names;
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
        names << (*rows)->value(0).toString();
    return names;
}

Result<std::vector<GlobalSettingsTable::Row>> GlobalSettingsTable::allRows()
{
    auto rows = m_connection.query(
        QStringLiteral("SELECT GlobalSettings_ID, DataKey, Data FROM GlobalSettings ORDER BY GlobalSettings_ID"));
    if (!rows)
        return rows.failure();
    std::vector<Row> out;
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
        out.push_back({(*rows)->value(0).toLongLong(), (*rows)->value(1).toString(), (*rows)->value(2).toString()});
    return out;
}

Result<int> GlobalSettingsTable::replaceGroupData(const QString &group, const QString &data, KeyMatch match)
{
    // Reaches duplicates too, unlike firstRow: with two rows under one key, both get the new text.
    // A result of 0 tells the caller that no row matched.
    return m_connection.execute(QStringLiteral("UPDATE GlobalSettings SET Data = :data WHERE ") + keyClause(match),
                                {{QStringLiteral(":data"), data}, {QStringLiteral(":key"), keyValue(group, match)}});
}

Result<int> GlobalSettingsTable::replaceGroupDataStamped(const QString &group, const QString &data, const QString &user,
                                                        const QDateTime &changed)
{
    // The key is compared exactly here; there is no choice of match as in replaceGroupData.
    return m_connection.execute(
        QStringLiteral("UPDATE GlobalSettings SET Data = :data, LastUser = :user, LastChange = :changed WHERE DataKey = :key"),
        {{QStringLiteral(":data"), data},
         {QStringLiteral(":user"), user},
         {QStringLiteral(":changed"), changed},
         {QStringLiteral(":key"), group}});
}

Result<void> GlobalSettingsTable::replaceRowStamped(qint64 id, const QString &data, const QString &user,
                                                    const QDateTime &changed)
{
    // Selecting by id leaves other rows with the same key as they are.
    auto done = m_connection.execute(
        QStringLiteral("UPDATE GlobalSettings SET Data = :data, LastUser = :user, LastChange = :changed "
                       "WHERE GlobalSettings_ID = :id"),
        {{QStringLiteral(":data"), data},
         {QStringLiteral(":user"), user},
         {QStringLiteral(":changed"), changed},
         {QStringLiteral(":id"), id}});
    // Only a failed statement is reported; the number of rows changed is not passed on.
    if (!done)
        return done.failure();
    return {};
}

Result<qint64> GlobalSettingsTable::addGroup(const QString &group, const QString &data)
{
    // Nothing here looks for an existing row with this key. A caller that wants one row per group
    // has to look first, as SaveSettings does with ReadGroupRow.
    return m_connection.insert(kTable, kId, {{QStringLiteral("DataKey"), group}, {QStringLiteral("Data"), data}});
}

Result<qint64> GlobalSettingsTable::addGroupStamped(const QString &group, const QString &data, const QString &user,
                                                    const QDateTime &changed)
{
    // An invalid time is bound as a null QVariant, so the column gets no date instead of a
    // malformed one.
    return m_connection.insert(kTable, kId,
                               {{QStringLiteral("DataKey"), group},
                                {QStringLiteral("Data"), data},
                                {QStringLiteral("LastUser"), user},
                                {QStringLiteral("LastChange"), changed.isValid() ? QVariant(changed) : QVariant()}});
}

Result<void> GlobalSettingsTable::deleteRow(qint64 id)
{
    // If the key has further rows, the one with the next lowest id becomes the group.
    auto done = m_connection.execute(QStringLiteral("DELETE FROM GlobalSettings WHERE GlobalSettings_ID = :id"),
                                     {{QStringLiteral(":id"), id}});
    if (!done)
        return done.failure();
    return {};
}

} // namespace kv
