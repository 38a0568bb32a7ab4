// Settings that let several programs share one database (foreign keys, waiting writers).
#include <dbfixture.h>

#include <QFile>
#include <QSqlDatabase>

#include <testsupport.h>

#include <atomic>
#include <functional>
#include <stdexcept>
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

// Every way of reading ends its statement when the read is over, so that a
// second program can write at once: a kept (prepared) statement left stepping
// would hold a read lock on an SQLite file (rollback journal) or pin the WAL
// snapshot so that no checkpoint can finish, and on PostgreSQL would leave the
// session inside a transaction. (In WAL journalling SQLite itself keeps a
// shared lock on the database file from a connection's first read until it
// closes, so that no other connection switches the file out of WAL under it;
// a probe for locks on the file sees that lock, but it holds up neither
// writers nor checkpoints, which is what counts here.)
TEST_P(SharedDatabaseTest, ASecondConnectionWritesRightAfterAReadFinished)
{
    struct Throwing : RowSink {
        void columns(const QList<RecordSet::Field> &, const std::function<QString(int)> &, int) override {}
        void row(const RowValues &) override { throw std::runtime_error("the reader gave up"); }
    };
    struct Counting : RowSink {
        int rows = 0;
        void columns(const QList<RecordSet::Field> &, const std::function<QString(int)> &, int) override {}
        void row(const RowValues &) override { ++rows; }
    };
    const QString select = QStringLiteral("SELECT ID, NAME FROM T WHERE ID >= :k ORDER BY ID");
    struct Route {
        const char *name;
        std::function<void(Connection &)> read;
    };
    const std::vector<Route> routes = {
        {"query", [&](Connection &c) { EXPECT_TRUE(c.query(select, {{QStringLiteral(":k"), 1}}).ok()); }},
        {"query without rows", [&](Connection &c) { EXPECT_TRUE(c.query(select, {{QStringLiteral(":k"), 99}}).ok()); }},
        {"scalar", [&](Connection &c) { EXPECT_TRUE(c.scalar(select, {{QStringLiteral(":k"), 1}}).ok()); }},
        {"execute of a SELECT", [&](Connection &c) { EXPECT_TRUE(c.execute(select, {{QStringLiteral(":k"), 1}}).ok()); }},
        {"read into a sink",
         [&](Connection &c) {
             Counting sink;
             EXPECT_TRUE(c.read(select, {{QStringLiteral(":k"), 1}}, sink).ok());
             EXPECT_GE(sink.rows, 3);
         }},
        {"sink that throws",
         [&](Connection &c) {
             Throwing sink;
             EXPECT_THROW((void)c.read(select, {{QStringLiteral(":k"), 1}}, sink), std::runtime_error);
         }},
        {"parameter without value", [&](Connection &c) { EXPECT_FALSE(c.query(select, {}).ok()); }},
        {"statement that fails", [&](Connection &c) { EXPECT_FALSE(c.query(QStringLiteral("SELECT NOSUCH FROM T")).ok()); }},
    };
    QStringList journals = {QString()};
    if (!isPg())
        journals = {QStringLiteral("WAL"), QStringLiteral("DELETE")};
    for (const QString &journal : journals) {
        SCOPED_TRACE(journal.toStdString());
        db.reset();
        DataLink link = testDb->dataLink();
        if (!journal.isEmpty())
            link.properties.insert(QStringLiteral("Journal Mode"), journal);
        auto reader = Connection::open(link);
        ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
        db = *reader;
        exec(QStringLiteral("DROP TABLE IF EXISTS T"));
        exec(QStringLiteral("CREATE TABLE T (ID integer PRIMARY KEY, NAME varchar(20))"));
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:id, 'row')"), {{QStringLiteral(":id"), i}});
        auto writer = Connection::open(link);
        ASSERT_TRUE(writer.ok()) << writer.error().toStdString();
        int next = 100;
        for (const Route &route : routes) {
            // Twice: the second run goes through the statement kept from the first.
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(std::string(route.name) + (run ? " (kept statement)" : ""));
                route.read(*db);
                auto wrote = (*writer)->execute(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:id, 'other')"),
                                                {{QStringLiteral(":id"), next++}});
                EXPECT_TRUE(wrote.ok()) << wrote.error().toStdString();
                if (journal == QLatin1String("WAL")) {
                    // No reader may still stand on an old snapshot: the whole
                    // log is copied back and emptied.
                    auto checkpoint = (*writer)->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                    ASSERT_TRUE(checkpoint.ok()) << checkpoint.error().toStdString();
                    EXPECT_EQ((*checkpoint)->value(0).toInt(), 0) << "the checkpoint was blocked by a reader";
                } else if (isPg()) {
                    auto open = (*writer)->scalar(
                        QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                       "AND state LIKE 'idle in transaction%'"));
                    ASSERT_TRUE(open.ok()) << open.error().toStdString();
                    EXPECT_EQ(open->toInt(), 0);
                }
            }
        }
        writer->reset();
    }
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
