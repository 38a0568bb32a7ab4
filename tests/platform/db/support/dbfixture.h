#pragma once

#include <core/result.h>
#include <db/connection.h>
#include <db/datalink.h>
#include <db/sqldialect.h>

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kvtest {

enum class Engine { SQLite, PostgreSQL };

std::string engineName(Engine engine);

// A fresh, empty database for one test: a SQLite file in a temporary folder,
// or a uniquely named PostgreSQL database on the KV_TEST_PG server. The file
// or database is removed when this object goes (PostgreSQL: dropped even if
// connections are still open).
class TestDatabase {
public:
    // Fails when the engine is not available (no KV_TEST_PG for PostgreSQL).
    static kv::Result<std::unique_ptr<TestDatabase>> create(Engine engine);
    ~TestDatabase();

    Engine engine() const { return m_engine; }
    const kv::db::DataLink &dataLink() const { return m_link; }
    // A folder of this test for files of its own (the SQLite file lives here too).
    QString folder() const { return m_dir.path(); }
    // A new connection to this database.
    kv::Result<std::shared_ptr<kv::db::Connection>> connect() const;
    // Writes a UDL file naming this database into folder() and returns its path.
    QString writeUdl(const QString &fileName = QStringLiteral("test.udl")) const;

private:
    TestDatabase(Engine engine);

    Engine m_engine;
    QTemporaryDir m_dir;
    kv::db::DataLink m_link;
    QString m_pgName; // PostgreSQL database to drop at the end
};

// The data link of the KV_TEST_PG server's maintenance database "postgres".
kv::db::DataLink pgAdminLink();

// Base of tests that run on both engines:
//   class MyTest : public kvtest::DbTest {};
//   TEST_P(MyTest, Something) { ... db->execute(...) ... }
//   KV_DB_INSTANTIATE(MyTest);
// PostgreSQL cases skip themselves when KV_TEST_PG is not set.
class DbTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool isPg() const { return GetParam() == Engine::PostgreSQL; }
    kv::db::SqlMode sqlMode() const;
    kv::db::SqlDialect dialect() const;
    // Runs a statement that must succeed (set-up DDL and the like).
    void exec(const QString &sql, const kv::db::Params &params = {});

    std::unique_ptr<TestDatabase> testDb;
    std::shared_ptr<kv::db::Connection> db;
};

struct EngineParamName {
    std::string operator()(const ::testing::TestParamInfo<Engine> &info) const { return engineName(info.param); }
};

} // namespace kvtest

#define KV_DB_INSTANTIATE(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                       \
                             ::testing::Values(::kvtest::Engine::SQLite, ::kvtest::Engine::PostgreSQL), \
                             ::kvtest::EngineParamName())
