#pragma once

#include <core/result.h>

#include <QString>

namespace kv::secrets {

// How much work a new hash costs. Interactive is the cost of every login;
// Minimum exists only so that tests which hash many passwords stay quick.
enum class HashCost { Interactive, Minimum };

// A salted Argon2id hash of the password (libsodium's crypto_pwhash_str
// format, "$argon2id$v=19$m=...,t=...,p=1$<salt>$<hash>", at most 128
// characters). The password is taken as UTF-8. Fails only when the hash
// cannot be computed (out of memory).
Result<QString> hashPassword(const QString &password, HashCost cost = HashCost::Interactive);

// True when `password` matches `hash`; false for a wrong password and for a
// hash that is empty or not in the expected format.
bool verifyPassword(const QString &hash, const QString &password);

// True when the hash was not made with the parameters of `cost` (an older,
// cheaper hash, or no valid hash at all) and should be replaced at the next
// successful login.
bool needsRehash(const QString &hash, HashCost cost = HashCost::Interactive);

} // namespace kv::secrets
