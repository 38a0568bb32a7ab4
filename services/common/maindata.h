#pragma once

#include <core/result.h>
#include <serverfolder/serverfolder.h>

#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::registry {
class Registry;
}

namespace kv::services {

// The messages of a program that finds no server folder.
inline const QString NoServerRunMessage =
    QStringLiteral("Unable to run from this machine.  Please install a Kelvaro client first");
inline const QString NoServerConfigureMessage =
    QStringLiteral("Unable to configure from this machine.  Please install a Kelvaro client first");

// The small data module of the console job programs: the server folder made
// from the registry and, for the programs that have one, the database opened
// from the server folder's "Configuration/KvConfig.udl".
class TMainData {
public:
    enum class Database { None, Open };

    // Fails with `noServerMessage` (kind NotConfigured) when the registry has
    // no server folder; fails with the database's own error when the database
    // cannot be opened.
    static Result<std::unique_ptr<TMainData>> create(const registry::Registry &registry, Database database,
                                                     const QString &noServerMessage);
    // The same over the server folder a program context read.
    static Result<std::unique_ptr<TMainData>> create(const Result<ServerFolder> &server, Database database,
                                                     const QString &noServerMessage);
    static Result<std::unique_ptr<TMainData>> create(const ServerFolder &serverFolder, Database database);
    ~TMainData();

    const ServerFolder &serverFolder() const { return m_serverFolder; }
    // The server folder's path, ending with '/'.
    const QString &ServerDir() const { return m_serverFolder.path(); }
    // Null when the program has no database.
    db::Connection *KelvaroDatabase() const { return m_database.get(); }

    // "Configuration/KvConfig.udl" under the server folder, found in any letter case.
    static QString udlPath(const ServerFolder &serverFolder);

private:
    TMainData() = default;
    ServerFolder m_serverFolder;
    std::shared_ptr<db::Connection> m_database;
};

// The message box of a console program that cannot start: the text goes to
// the error output (there is no one to click OK on the scheduler machine).
void showStartupError(const QString &text);

} // namespace kv::services
