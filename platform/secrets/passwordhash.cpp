/*
 * Hashes passwords and checks them through libsodium's crypto_pwhash_str functions. Each entry
 * point first makes sure libsodium is initialised. Hashing and the rehash check take their limits
 * from the same two helpers, so a fresh hash does not ask to be replaced at the same cost. Salt
 * and limits travel inside the hash string, which is why verification needs no cost argument.
 */
#include "passwordhash.h"

#include <QByteArray>

#include <sodium.h>

namespace kv::secrets {

namespace {

bool sodiumReady()
{
    // sodium_init() returns 1 when the library was already set up elsewhere in the process, so
    // only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The UTF-8 bytes of a password, wiped when they go.
class WipedBytes {
public:
    explicit WipedBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~WipedBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    WipedBytes(const WipedBytes &) = delete;
    WipedBytes &operator=(const WipedBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

static unsigned long long opsLimit(HashCost cost)
{
    return cost == HashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
}

static size_t memLimit(HashCost cost)
{
    return cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
}

Result<QString> hashPassword(const QString &password, HashCost cost)
{
    if (!sodiumReady())
        return makeError(QStringLiteral("The password library could not be initialised."));
    const unsigned long long ops = opsLimit(cost);
    const size_t mem = memLimit(cost);
    char out[crypto_pwhash_STRBYTES];
    const WipedBytes bytes(password);
    if (crypto_pwhash_str(out, bytes.data(), bytes.size(), ops, mem) != 0)
        return makeError(QStringLiteral("The password hash could not be computed (not enough memory)."));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    if (!sodiumReady() || hash.isEmpty())
        return false;
    const QByteArray stored = hash.toLatin1();
    // The constant, 128, includes the terminating zero, so a string of 127 characters is the
    // longest that goes on to libsodium.
    if (stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const WipedBytes bytes(password);
    return crypto_pwhash_str_verify(stored.constData(), bytes.data(), bytes.size()) == 0;
}

bool needsRehash(const QString &hash, HashCost cost)
{
    if (!sodiumReady())
        return false;
    const QByteArray stored = hash.toLatin1();
    // The call gives 1 for differing limits and -1 for a string it cannot parse; both count as
    // needing a new hash.
    return crypto_pwhash_str_needs_rehash(stored.constData(), opsLimit(cost), memLimit(cost)) != 0;
}

} // namespace kv::secrets
