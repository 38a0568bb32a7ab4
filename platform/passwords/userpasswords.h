#pragma once

#include <core/result.h>

#include <secrets/passwordhash.h>

#include <QString>

namespace kv::db {
class Connection;
}

namespace kv {

// Operator passwords in table USERS. A password is kept as a salted Argon2id
// hash in OPPASSHASH. OPPASS holds only what older installations stored there,
// the scrambled password (ScrambleText keyed by the user id); such a value is
// accepted once and at that login replaced by a hash, and OPPASS is cleared.
// No password is written or returned in the clear.
enum class PasswordCheck {
    Accepted, // the typed password is the user's
    Rejected, // it is not
};

// Checks the typed password of the USERS row `usersId`. `typedUserName` is
// the user id as typed in the login dialog: it keys the legacy scrambled
// value. A user with neither a hash nor a legacy value has no password: only
// an empty typed password is accepted, and nothing is written.
// Fails when the row does not exist or the database fails.
Result<PasswordCheck> CheckUserPassword(db::Connection &connection, qint64 usersId, const QString &typedUserName,
                                        const QString &typedPassword,
                                        secrets::HashCost cost = secrets::HashCost::Interactive);

// The value OPPASSHASH holds for `password`: a salted Argon2id hash, made
// fresh (a new salt) every time. Every writer of that column makes it here.
Result<QString> HashUserPassword(const QString &password, secrets::HashCost cost = secrets::HashCost::Interactive);

// Sets a new password: its hash goes to OPPASSHASH and OPPASS is cleared; an
// empty password removes both (the user has no password).
Result<void> SetUserPassword(db::Connection &connection, qint64 usersId, const QString &newPassword,
                             secrets::HashCost cost = secrets::HashCost::Interactive);

// The contact-manager password of a user, in plain text for the link's login.
// It is kept sealed (secrets::SecretBox, under the server folder's key) in the
// column added for it beside OP_CM_PASSWORD, which is too narrow for the
// sealed form; OP_CM_PASSWORD keeps only older scrambled values, keyed by
// OP_CM_USERID. The sealed value wins when both are set.
Result<QString> RevealContactManagerPassword(const QString &serverFolder, const QString &sealedValue,
                                             const QString &legacyScrambled, const QString &cmUserId);

} // namespace kv
