/*
 * Reads and writes the list texts through settings-table objects made afresh for each call over
 * the one shared connection, so nothing is cached here.
 */
#include "linkliststore.h"

#include <db/connection.h>
#include <settings/globalsettingstable.h>
#include <settings/usersettingstable.h>

namespace kv::launchpad {

Result<std::optional<QString>> LinkListStore::globalText(const QString &key)
{
    return GlobalSettingsTable(*m_connection).groupData(key);
}

Result<std::optional<QString>> LinkListStore::userText(const QString &key, int usersId)
{
    return UserSettingsTable(*m_connection).data(usersId, key);
}

Result<void> LinkListStore::writeGlobal(const QString &key, const QString &text)
{
    GlobalSettingsTable table(*m_connection);
    auto rows = table.replaceGroupData(key, text);
    if (!rows)
        return rows.failure();
    // A count of 0 means that the key has no row yet, and only then is one added; inserting first
    // could leave a second row for the key.
    if (*rows > 0)
        return {};
    auto inserted = table.addGroup(key, text);
    if (!inserted)
        return inserted.failure();
    return {};
}

Result<void> LinkListStore::writeUser(const QString &key, int usersId, const QString &operId, const QString &text)
{
    return UserSettingsTable(*m_connection).write(usersId, operId, key, text);
}

} // namespace kv::launchpad
