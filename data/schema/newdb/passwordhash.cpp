/*
 * Both functions make sure libsodium is initialised and then work on the password's UTF-8 bytes; a
 * failed initialisation is an error when hashing but a plain mismatch when verifying.
 */
#include "passwordhash.h"

#include <sodium.h>

namespace kv::newdb {

namespace {
bool sodiumReady()
{
    // sodium_init() returns 1 when already initialised, so only a negative result is a failure;
    // the static keeps the first outcome.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

Result<QString> hashPassword(const QString &password)
{
    if (!sodiumReady())
        return makeError(QStringLiteral("The password library could not be initialised."));
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return makeError(QStringLiteral("Hashing the password failed (out of memory)."));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    if (!sodiumReady())
        return false;
    // The hash string carries its own salt and limits, so none are passed here.
    const QByteArray h = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

} // namespace kv::newdb
