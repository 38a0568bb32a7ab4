#include "linkliststore.h"

#include <db/connection.h>
#include <settings/globalsettingstable.h>

namespace kv::launchpad {

namespace {
Result<std::optional<QString>> firstText(Result<std::unique_ptr<db::RecordSet>> rs)
{
    if (!rs)
        return rs.failure();
    if ((*rs)->eof())
        return std::optional<QString>();
    return std::optional<QString>((*rs)->value(0).toString());
}
} // namespace

Result<std::optional<QString>> LinkListStore::globalText(const QString &key)
{
    return GlobalSettingsTable(*m_connection).groupData(key);
}

Result<std::optional<QString>> LinkListStore::userText(const QString &key, int usersId)
{
    return firstText(m_connection->query(
        QStringLiteral("select DATA from USERSETTINGS where [KEY] = :key and USERS_ID = :user order by USERSETTINGS_ID"),
        {{QStringLiteral(":key"), key}, {QStringLiteral(":user"), usersId}}));
}

Result<void> LinkListStore::writeGlobal(const QString &key, const QString &text)
{
    GlobalSettingsTable table(*m_connection);
    auto rows = table.replaceGroupData(key, text);
    if (!rows)
        return rows.failure();
    if (*rows > 0)
        return {};
    auto inserted = table.addGroup(key, text);
    if (!inserted)
        return inserted.failure();
    return {};
}

Result<void> LinkListStore::writeUser(const QString &key, int usersId, const QString &operId, const QString &text)
{
    auto rows = m_connection->execute(QStringLiteral("update USERSETTINGS set DATA = :data where [KEY] = :key and USERS_ID = :user"),
                                      {{QStringLiteral(":data"), text},
                                       {QStringLiteral(":key"), key},
                                       {QStringLiteral(":user"), usersId}});
    if (!rows)
        return rows.failure();
    if (*rows > 0)
        return {};
    auto inserted = m_connection->insert(QStringLiteral("USERSETTINGS"), QStringLiteral("USERSETTINGS_ID"),
                                         {{QStringLiteral("KEY"), key},
                                          {QStringLiteral("USERS_ID"), usersId},
                                          {QStringLiteral("OPERID"), operId},
                                          {QStringLiteral("DATA"), text}});
    if (!inserted)
        return inserted.failure();
    return {};
}

} // namespace kv::launchpad
