// The PostgreSQL client library is loaded with the first PostgreSQL
// connection, not with the program: a program on SQLite never loads it.
#include <dbfixture.h>

#include <testsupport.h>

#include <dlfcn.h>

namespace {

// Asks the dynamic loader whether libpq is in the process, first after work on SQLite and then
// after a PostgreSQL connection. The answer belongs to the whole process, so the SQLite part has
// to run first and the test is skipped if the library is already there.
bool libpqLoaded()
{
    // RTLD_NOLOAD yields a handle only for a library that is already loaded, so asking does not
    // change the answer. A handle still counts as a reference, which dlclose gives back.
    void *handle = ::dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

TEST(LazyLibpq, LoadedWithTheFirstPostgresConnectionOnly)
{
    if (libpqLoaded())
        GTEST_SKIP() << "an earlier test of this run connected to PostgreSQL";
    {
        auto sqlite = kvtest::TestDatabase::create(kvtest::Engine::SQLite);
        ASSERT_TRUE(sqlite.ok()) << sqlite.error().toStdString();
        auto connection = (*sqlite)->connect();
        ASSERT_TRUE(connection.ok()) << connection.error().toStdString();
        auto one = (*connection)->scalar(QStringLiteral("SELECT 1"));
        ASSERT_TRUE(one.ok());
        EXPECT_EQ(one->toInt(), 1);
    }
    EXPECT_FALSE(libpqLoaded());

    KV_REQUIRE_PG();
    auto pg = kvtest::TestDatabase::create(kvtest::Engine::PostgreSQL);
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    auto connection = (*pg)->connect();
    ASSERT_TRUE(connection.ok()) << connection.error().toStdString();
    EXPECT_TRUE(libpqLoaded());
    auto rows = (*connection)->query(QStringLiteral("SELECT 7 AS N, 'x' AS T, NULL AS Z"));
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    ASSERT_EQ((*rows)->rowCount(), 1);
    EXPECT_EQ((*rows)->value(0).toInt(), 7);
    EXPECT_EQ((*rows)->value(1).toString(), QStringLiteral("x"));
    EXPECT_TRUE((*rows)->isNull(2));
}

} // namespace
