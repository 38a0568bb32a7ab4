#pragma once

// Where the launch-pad and link lists are kept: the shared list in the
// GlobalSettings row of its key, the personal one in the USERSETTINGS row of
// the key and the user. Read and written with bound statements.

#include <core/result.h>

#include <QString>

#include <memory>
#include <optional>

namespace kv::db {
class Connection;
}

namespace kv::launchpad {

class LinkListStore {
public:
    explicit LinkListStore(std::shared_ptr<db::Connection> connection) : m_connection(std::move(connection)) {}

    // nullopt when there is no row.
    Result<std::optional<QString>> globalText(const QString &key);
    Result<std::optional<QString>> userText(const QString &key, int usersId);
    // Updates the row, or inserts one (DATAKEY and DATA only).
    Result<void> writeGlobal(const QString &key, const QString &text);
    // Updates the row, or inserts one with KEY, USERS_ID, OPERID and DATA.
    Result<void> writeUser(const QString &key, int usersId, const QString &operId, const QString &text);

private:
    std::shared_ptr<db::Connection> m_connection;
};

} // namespace kv::launchpad
