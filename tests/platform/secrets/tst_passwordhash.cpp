// Argon2id password hashes.
#include <secrets/passwordhash.h>

#include <gtest/gtest.h>

using namespace kv::secrets;

// Makes hashes with hashPassword, tries passwords against them with verifyPassword and asks
// needsRehash whether a stored hash still meets a given cost. The stored string carries its own
// salt and cost, so checking needs nothing but that string and the password.
TEST(PasswordHash, RightAndWrongPasswords)
{
    auto hash = hashPassword(QStringLiteral("correct horse"), HashCost::Minimum);
    ASSERT_TRUE(hash.ok()) << hash.error().toStdString();
    EXPECT_TRUE(hash->startsWith(QStringLiteral("$argon2id$")));
    EXPECT_LE(hash->size(), 128); // fits USERS.OPPASSHASH
    EXPECT_TRUE(verifyPassword(*hash, QStringLiteral("correct horse")));
    // Near misses in case, trailing space and length: the password is neither trimmed nor folded,
    // and a prefix is not enough.
    for (const QString &wrong : {QStringLiteral("Correct horse"), QStringLiteral("correct horse "), QString(),
                                 QStringLiteral("correct")})
        EXPECT_FALSE(verifyPassword(*hash, wrong)) << wrong.toStdString();
}

TEST(PasswordHash, SaltedAndUnicode)
{
    auto a = hashPassword(QStringLiteral("Grüße€"), HashCost::Minimum);
    auto b = hashPassword(QStringLiteral("Grüße€"), HashCost::Minimum);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b); // a fresh salt every time
    EXPECT_TRUE(verifyPassword(*a, QStringLiteral("Grüße€")));
    EXPECT_TRUE(verifyPassword(*b, QStringLiteral("Grüße€")));
    EXPECT_FALSE(verifyPassword(*a, QStringLiteral("Grusse")));
}

TEST(PasswordHash, BrokenStoredValuesNeverMatch)
{
    // "secret" equals the password tried, so a stored plain text must not match by simple
    // comparison.
    for (const QString &stored : {QString(), QStringLiteral("secret"), QStringLiteral("$argon2id$garbage"),
                                  QString(300, QLatin1Char('x'))})
        EXPECT_FALSE(verifyPassword(stored, QStringLiteral("secret"))) << stored.toStdString();
}

TEST(PasswordHash, CostAndRehash)
{
    auto cheap = hashPassword(QStringLiteral("pw"), HashCost::Minimum);
    auto real = hashPassword(QStringLiteral("pw"));
    ASSERT_TRUE(cheap.ok() && real.ok());
    EXPECT_TRUE(needsRehash(*cheap));
    // The answer depends on the cost asked for, so the same hash passes here and fails above.
    EXPECT_FALSE(needsRehash(*cheap, HashCost::Minimum));
    EXPECT_FALSE(needsRehash(*real));
    EXPECT_TRUE(needsRehash(QStringLiteral("not a hash")));
    EXPECT_TRUE(verifyPassword(*real, QStringLiteral("pw")));
}
