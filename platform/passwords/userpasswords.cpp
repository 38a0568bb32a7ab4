#include "userpasswords.h"

#include <foundation/legacyscrambler.h>

#include <db/connection.h>
#include <secrets/secretbox.h>

namespace kv {

namespace {

// Replaces whatever the row holds by the hash of `password` (or by nothing).
// `onlyIfUnhashed` makes the legacy upgrade a no-op when another workstation
// has upgraded the same row in the meantime.
Result<void> storeHash(db::Connection &connection, qint64 usersId, const QString &password, secrets::HashCost cost,
                       bool onlyIfUnhashed)
{
    QVariant hash; // NULL for no password
    if (!password.isEmpty()) {
        auto made = HashUserPassword(password, cost);
        if (!made)
            return made.failure();
        hash = *made;
    }
    QString sql = QStringLiteral("UPDATE USERS SET OPPASSHASH = :hash, OPPASS = NULL WHERE USERS_ID = :id");
    if (onlyIfUnhashed)
        sql += QStringLiteral(" AND (OPPASSHASH IS NULL OR OPPASSHASH = '')");
    auto updated = connection.execute(sql, {{QStringLiteral(":hash"), hash}, {QStringLiteral(":id"), usersId}});
    if (!updated)
        return updated.failure();
    return {};
}

} // namespace

Result<QString> HashUserPassword(const QString &password, secrets::HashCost cost)
{
    return secrets::hashPassword(password, cost);
}

Result<PasswordCheck> CheckUserPassword(db::Connection &connection, qint64 usersId, const QString &typedUserName,
                                        const QString &typedPassword, secrets::HashCost cost)
{
    auto rows = connection.query(QStringLiteral("SELECT OPPASS, OPPASSHASH FROM USERS WHERE USERS_ID = :id"),
                                 {{QStringLiteral(":id"), usersId}});
    if (!rows)
        return rows.failure();
    auto &set = **rows;
    if (set.isEmpty())
        return makeError(QStringLiteral("There is no user with the key %1.").arg(usersId));
    set.first();
    const QString legacy = set.value(0).toString();
    const QString hash = set.value(1).toString();

    if (!hash.isEmpty()) {
        if (!secrets::verifyPassword(hash, typedPassword))
            return PasswordCheck::Rejected;
        // A hash of an older, lower cost, or a legacy value left beside the
        // hash, is replaced now that the password is known to be right.
        if (secrets::needsRehash(hash, cost) || !legacy.isEmpty()) {
            if (auto stored = storeHash(connection, usersId, typedPassword, cost, false); !stored)
                return stored.failure();
        }
        return PasswordCheck::Accepted;
    }

    QString decoded = ScrambleText(legacy, typedUserName, false);
    const bool match = decoded == typedPassword;
    decoded.fill(QChar(0));
    if (!match)
        return PasswordCheck::Rejected;
    if (!legacy.isEmpty()) {
        if (auto stored = storeHash(connection, usersId, typedPassword, cost, true); !stored)
            return stored.failure();
    }
    return PasswordCheck::Accepted;
}

Result<void> SetUserPassword(db::Connection &connection, qint64 usersId, const QString &newPassword,
                             secrets::HashCost cost)
{
    return storeHash(connection, usersId, newPassword, cost, false);
}

Result<QString> RevealContactManagerPassword(const QString &serverFolder, const QString &sealedValue,
                                             const QString &legacyScrambled, const QString &cmUserId)
{
    if (!sealedValue.isEmpty())
        return secrets::revealSecret(serverFolder, sealedValue);
    return ScrambleText(legacyScrambled, cmUserId, false);
}

} // namespace kv
