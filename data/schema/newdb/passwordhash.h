#pragma once

// Salted Argon2id password hashes in libsodium's string form (crypto_pwhash_str),
// the form USERS.OPPASSHASH holds.

#include <core/result.h>

#include <QString>

namespace kv::newdb {

// A new hash of the password (a fresh salt every time).
Result<QString> hashPassword(const QString &password);
// True when `hash` is a hash of `password`.
bool verifyPassword(const QString &hash, const QString &password);

} // namespace kv::newdb
