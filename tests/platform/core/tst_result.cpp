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
    EXPECT_EQ(bad.valueOr(7), 7);

    Result<void> done;
    EXPECT_TRUE(done.ok());
    Result<void> failed = kv::makeError(QStringLiteral("x"));
    EXPECT_EQ(failed.error(), QStringLiteral("x"));
}
