/*
 * Pins down how a Result is built, read and handed on. A value or the outcome of makeError
 * converts to it implicitly, and failure() takes the error out without the value type, so that a
 * Result of another type can be made from it. The tests follow one error through such steps and
 * check its kind and text after each.
 */
#include <core/result.h>

#include <gtest/gtest.h>

using kv::Result;

// A Result carries either its value or the message of what failed.
TEST(Result, CarriesValueOrMessage)
{
    Result<int> good = 42;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 42);

    Result<int> bad = kv::makeError(QStringLiteral("no such table"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), QStringLiteral("no such table"));
    // The fallback is returned only because this one failed; no value is read from it.
    EXPECT_EQ(bad.valueOr(7), 7);

    // With no value to carry, a default-constructed Result means success.
    Result<void> done;
    EXPECT_TRUE(done.ok());
    Result<void> failed = kv::makeError(QStringLiteral("x"));
    EXPECT_EQ(failed.error(), QStringLiteral("x"));
}

// The kind travels with the error, so a caller branches on it instead of on
// the message; handing an error on (alone or with more words) keeps its kind.
TEST(Result, ErrorKindTravelsWithTheError)
{
    using kv::ErrorKind;
    Result<int> plain = kv::makeError(QStringLiteral("x"));
    // An error made without a kind gets Failed, so that is a real kind and not a sign of "none".
    EXPECT_EQ(plain.errorKind(), ErrorKind::Failed);

    Result<int> missing = kv::makeError(ErrorKind::NotFound, QStringLiteral("There is no user X"));
    EXPECT_TRUE(missing.failedWith(ErrorKind::NotFound));
    EXPECT_FALSE(missing.failedWith(ErrorKind::Database));
    // A success matches no kind, not even the default one, so failedWith alone is enough to test
    // for a failure of that kind.
    EXPECT_FALSE(Result<int>(1).failedWith(ErrorKind::Failed));

    // The int result cannot be returned as a QString result directly; failure() bridges the two
    // types.
    const auto handOn = [&]() -> Result<QString> { return missing.failure(); };
    const Result<QString> handed = handOn();
    EXPECT_EQ(handed.errorKind(), ErrorKind::NotFound);
    EXPECT_EQ(handed.error(), QStringLiteral("There is no user X"));

    const Result<void> wrapped =
        missing.failure().reworded(QStringLiteral("Cannot log in: %1").arg(missing.error()));
    EXPECT_TRUE(wrapped.failedWith(ErrorKind::NotFound));
    EXPECT_EQ(wrapped.error(), QStringLiteral("Cannot log in: There is no user X"));
    EXPECT_TRUE(Result<void>().ok());
    EXPECT_FALSE(Result<void>().failedWith(ErrorKind::Failed));
}

TEST(Result, WrappingKeepsTheKind)
{
    const Result<int> missing = kv::makeError(kv::ErrorKind::NotFound, QStringLiteral("There is no user X"));

    // withContext puts its text in front of the old message, while reworded below replaces the
    // message, which is why the caller there works the old text in itself.
    const Result<void> withContext = missing.failure().withContext(QStringLiteral("Cannot log in: "));
    EXPECT_TRUE(withContext.failedWith(kv::ErrorKind::NotFound));
    EXPECT_EQ(withContext.error(), QStringLiteral("Cannot log in: There is no user X"));

    const Result<QString> reworded =
        missing.failure().reworded(QStringLiteral("%1 (users.db)").arg(missing.error()));
    EXPECT_TRUE(reworded.failedWith(kv::ErrorKind::NotFound));
    EXPECT_EQ(reworded.error(), QStringLiteral("There is no user X (users.db)"));

    // as() changes the kind and keeps the text, so it can end a chain that has already added
    // context.
    const Result<void> refused = missing.failure().withContext(QStringLiteral("Denied: ")).as(kv::ErrorKind::Refused);
    EXPECT_TRUE(refused.failedWith(kv::ErrorKind::Refused));
    EXPECT_EQ(refused.error(), QStringLiteral("Denied: There is no user X"));
}
