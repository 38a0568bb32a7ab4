/*
 * Reads the aliases from the subkeys of one registry key, and lists an alias's tables by opening
 * its database and querying the catalogue. Both aliases() and tableNames() build their paths on
 * aliasesKey(), but tableNames() reads the registry itself instead of relying on an earlier
 * aliases() call, so the two can be called in either order.
 */
#include "bdealiases.h"

#include "linkpages.h"

#include <db/connection.h>
#include <db/datalink.h>
#include <db/recordset.h>
#include <registry/registry.h>

namespace kv::config {

QString BdeSession::aliasesKey() { return bdeKey() + QStringLiteral("\\Aliases"); }

QList<BdeAlias> BdeSession::aliases() const
{
    QList<BdeAlias> out;
    if (!m_registry)
        return out;
    // An alias without a Driver value is still listed, with an empty driver.
    for (const QString &name : m_registry->subKeys(aliasesKey()))
        out.append({name, m_registry->readString(aliasesKey() + QLatin1Char('\\') + name, QStringLiteral("Driver")).value_or(QString())});
    return out;
}

Result<QStringList> BdeSession::tableNames(const QString &alias, const QString &user, const QString &password) const
{
    const QString key = aliasesKey() + QLatin1Char('\\') + alias;
    if (!m_registry || alias.isEmpty() || !m_registry->keyExists(key))
        return makeError(QStringLiteral("Unknown database: %1").arg(alias));
    const QString init = m_registry->readString(key, QStringLiteral("Connection")).value_or(QString());
    auto link = db::parseInitString(init, QString());
    if (!link)
        return link.failure().reworded(QStringLiteral("The alias %1 cannot be opened: %2").arg(alias, link.error()));
    if (!user.isEmpty())
        link->user = user;
    if (!password.isEmpty())
        link->password = password;
    auto opened = db::Connection::open(*link, db::OpenMode::MustExist);
    if (!opened)
        return opened.failure();
    const auto &c = *opened;
    const bool sqlite = c->provider() == db::Provider::SQLite;
    // Both queries return owner and table in columns 0 and 1, which the loop below joins; for
    // SQLite the constant 'main' stands as the owner. A bare '_' in LIKE matches any one
    // character, so it is escaped: sqlite_sequence is left out, while a user table sqlitedata
    // stays.
    const QString sql = sqlite ? QStringLiteral("SELECT 'main', name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                               : QStringLiteral("SELECT table_schema, table_name FROM information_schema.tables WHERE table_type = 'BASE TABLE' "
                                                "AND table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY 1, 2");
    auto rs = c->query(sql);
    if (!rs)
        return rs.failure();
    QStringList names;
    for (auto &r = *rs; !r->eof(); r->next())
        names << r->value(0).toString() + QLatin1Char('.') + r->value(1).toString();
    return names;
}

} // namespace kv::config
