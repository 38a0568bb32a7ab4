#pragma once

// The database engine that the GoldMine 5 to 6.7 links run on, as far as the
// SQL page needs it: the aliases of its default session with their drivers,
// and an alias opened with a user name and password to list its tables.
//
// Each alias is a registry key under "\SOFTWARE\BORLAND\DATABASE ENGINE\Aliases"
// whose value "Driver" names the driver ("MSSQL", "SQL Server", "DBASE", ...)
// and whose value "Connection" is the init string of the database the alias
// opens (a data link: "Provider=SQLite;Data Source=..." or a PostgreSQL server).
// The user name and password given to open() take the place of those of the
// init string when not empty.

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::registry {
class Registry;
}

namespace kv::config {

struct BdeAlias {
    QString name;
    QString driver;
};

class BdeSession {
public:
    explicit BdeSession(const registry::Registry *registry) : m_registry(registry) {}

    static QString aliasesKey();
    // Every alias, in the order the registry lists them.
    QList<BdeAlias> aliases() const;
    // Opens the alias and answers its table names as owner "." table, system
    // tables left out; the database is closed again before this returns,
    // whatever the outcome. An alias that cannot be opened answers the
    // engine's error text.
    Result<QStringList> tableNames(const QString &alias, const QString &user, const QString &password) const;

private:
    const registry::Registry *m_registry;
};

} // namespace kv::config
