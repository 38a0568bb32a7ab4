// Fuzz target for the quick-update list reader: the bytes as downloaded (which
// must fail unless signed), then the same bytes signed with a test key (which
// must read), with every value read as a date and as a version the way the
// update reads them.
#include <tools/common/programfiles.h>
#include <quickupdate/updatelist.h>

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct TestKeys {
    QByteArray publicKey;
    QByteArray secretKey;
};

const TestKeys &keys()
{
    static const TestKeys k = [] {
        if (sodium_init() < 0)
            std::abort();
        TestKeys t;
        t.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        t.secretKey.resize(crypto_sign_SECRETKEYBYTES);
        const unsigned char seed[crypto_sign_SEEDBYTES] = {7};
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(t.publicKey.data()),
                                 reinterpret_cast<unsigned char *>(t.secretKey.data()), seed);
        return t;
    }();
    return k;
}

void readValues(const kv::ini::IniDocument &list)
{
    using namespace kv::quickupdate;
    for (const QString &section : list.sections()) {
        for (const QString &key : list.keys(section)) {
            const QString value = list.value(section, key).value_or(QString());
            if (const auto days = parseDayNumber(value)) {
                (void)fromDayNumber(*days);
                (void)(daySeconds(*days) <= daySeconds(0));
            }
            if (const auto version = kv::tools::parseVersion(value))
                (void)kv::tools::compareVersions(*version, {0});
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kv::quickupdate;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto key = PublisherKey::fromBase64(QString::fromLatin1(keys().publicKey.toBase64()));
    if (!key)
        std::abort();
    if (auto raw = readSignedList(bytes, *key))
        readValues(*raw);
    auto signedList = readSignedList(signList(bytes, keys().secretKey), *key);
    if (!signedList)
        std::abort(); // the publisher's own signature must always be accepted
    readValues(*signedList);
    return 0;
}
