// Settings that let several programs share one database (foreign keys, waiting writers).
#include <dbfixture.h>

#include <QFile>
#include <QSqlDatabase>

#include <testsupport.h>

#include <atomic>
#include <thread>

using namespace kv::db;

namespace {

class SharedDatabaseTest : public kvtest::DbTest {};

TEST_P(SharedDatabaseTest, ForeignKeysAreEnforced)
{
    exec(QStringLiteral("CREATE TABLE P (ID integer PRIMARY KEY)"));
    exec(QStringLiteral("CREATE TABLE C (ID integer PRIMARY KEY, P_ID integer REFERENCES P (ID))"));
    exec(QStringLiteral("INSERT INTO P (ID) VALUES (1)"));
    exec(QStringLiteral("INSERT INTO C (ID, P_ID) VALUES (1, 1)"));
    auto orphan = db->execute(QStringLiteral("INSERT INTO C (ID, P_ID) VALUES (2, 99)"));
    EXPECT_FALSE(orphan.ok());
}

TEST_P(SharedDatabaseTest, WriterWaitsForAnotherConnectionsTransaction)
{
    if (isPg())
        GTEST_SKIP() << "PostgreSQL locks rows, not the database";
    auto mode = db->scalar(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(mode.ok());
    EXPECT_EQ(mode->toString().toLower(), QStringLiteral("wal"));
    exec(QStringLiteral("CREATE TABLE T (ID integer PRIMARY KEY)"));

    // This connection holds the write lock for a while; a writer on another
    // connection (its own thread, as a second program would) waits instead of failing.
    ASSERT_TRUE(db->beginTransaction().ok());
    exec(QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
    std::atomic<bool> done{false};
    QString otherError;
    std::thread other([&] {
        auto c = Connection::open(testDb->dataLink());
        if (!c) {
            otherError = c.error();
        } else {
            auto r = (*c)->execute(QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
            if (!r)
                otherError = r.error();
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done.load());
    ASSERT_TRUE(db->commit().ok());
    other.join();
    EXPECT_TRUE(otherError.isEmpty()) << otherError.toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM T"))->toInt(), 2);
}

TEST_P(SharedDatabaseTest, JournalModeCanBeChosenInTheDataLink)
{
    if (isPg())
        GTEST_SKIP() << "an SQLite setting";
    DataLink link = testDb->dataLink();
    link.properties.insert(QStringLiteral("journal mode"), QStringLiteral("delete"));
    db.reset();
    auto c = Connection::open(link);
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    EXPECT_EQ((*c)->scalar(QStringLiteral("PRAGMA journal_mode"))->toString().toLower(), QStringLiteral("delete"));
    link.properties.insert(QStringLiteral("journal mode"), QStringLiteral("off"));
    auto bad = Connection::open(link);
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().contains(QLatin1String("\"OFF\""))) << bad.error().toStdString();
}

TEST_P(SharedDatabaseTest, ConnectionNamesAreRemovedWithTheConnection)
{
    QString name;
    {
        auto c = testDb->connect();
        ASSERT_TRUE(c.ok());
        name = (*c)->connectionName();
        EXPECT_NE(name, db->connectionName());
        // The Qt Sql connection opens on first use only.
        EXPECT_FALSE(QSqlDatabase::connectionNames().contains(name));
        EXPECT_TRUE((*c)->database().isOpen());
        EXPECT_TRUE(QSqlDatabase::connectionNames().contains(name));
    }
    EXPECT_FALSE(QSqlDatabase::connectionNames().contains(name));
}

KV_DB_INSTANTIATE(SharedDatabaseTest);

} // namespace

namespace {

// The fixture leaves nothing behind: the PostgreSQL database is dropped even
// while a connection to it is still open.
TEST(TestDatabaseFixture, PostgresDatabaseIsDroppedAtTheEnd)
{
    KV_REQUIRE_PG();
    auto admin = Connection::open(kvtest::pgAdminLink());
    ASSERT_TRUE(admin.ok()) << admin.error().toStdString();
    QString name;
    std::shared_ptr<Connection> stillOpen;
    {
        auto created = kvtest::TestDatabase::create(kvtest::Engine::PostgreSQL);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        name = (*created)->dataLink().database;
        stillOpen = *(*created)->connect();
        auto exists = (*admin)->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = :n"),
                                       {{QStringLiteral(":n"), name}});
        EXPECT_EQ(exists->toInt(), 1);
    }
    auto exists = (*admin)->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = :n"),
                                   {{QStringLiteral(":n"), name}});
    EXPECT_EQ(exists->toInt(), 0);
}

TEST(TestDatabaseFixture, SqliteFileIsRemovedAtTheEnd)
{
    QString file;
    {
        auto created = kvtest::TestDatabase::create(kvtest::Engine::SQLite);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        file = (*created)->dataLink().dataSource;
        EXPECT_TRUE(QFile::exists(file));
    }
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
