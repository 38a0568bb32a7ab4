/*
 * Creates and removes a database for each test and connects the test to it. SetUp has
 * TestDatabase::create make the SQLite file or PostgreSQL database, then opens a connection from
 * the link stored there; TearDown undoes both in reverse. PostgreSQL databases are created and
 * dropped over a separate connection to "postgres", because a session cannot drop the database it
 * is connected to.
 */
#include "dbfixture.h"

#include <testsupport.h>

#include <QDir>
#include <QThread>

namespace kvtest {

std::string engineName(Engine engine)
{
    return engine == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// Without a configured server the host, port and user keep their defaults, so create checks
// pgServer() before it connects with this link.
kv::db::DataLink pgAdminLink()
{
    kv::db::DataLink link;
    const auto server = pgServer();
    link.providerName = QStringLiteral("PostgreSQL");
    link.provider = kv::db::Provider::PostgreSQL;
    if (server) {
        link.host = server->host;
        link.port = server->port;
        link.user = server->user;
    }
    link.dataSource = link.host;
    link.database = QStringLiteral("postgres");
    return link;
}

TestDatabase::TestDatabase(Engine engine) : m_engine(engine) {}

kv::Result<std::unique_ptr<TestDatabase>> TestDatabase::create(Engine engine)
{
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    std::unique_ptr<TestDatabase> db(new TestDatabase(engine));
    if (!db->m_dir.isValid())
        return kv::makeError(QStringLiteral("no temporary folder: %1").arg(db->m_dir.errorString()));
    if (engine == Engine::SQLite) {
        db->m_link.providerName = QStringLiteral("SQLite");
        db->m_link.provider = kv::db::Provider::SQLite;
        db->m_link.dataSource = QDir(db->m_dir.path()).absoluteFilePath(QStringLiteral("test.db"));
        // Creating the file once makes it an existing, empty database.
        auto c = kv::db::Connection::open(db->m_link, kv::db::OpenMode::CreateIfMissing);
        if (!c)
            return c.failure();
        return db;
    }
    if (!pgServer())
        return kv::makeError(QStringLiteral("KV_TEST_PG is not set"));
    auto admin = kv::db::Connection::open(pgAdminLink());
    if (!admin)
        return admin.failure();
    // PostgreSQL folds the unquoted name in CREATE DATABASE to lower case but takes the name in a
    // connection as it is, so both must be lower case from the start.
    const QString name = uniqueName(QStringLiteral("kvtest")).toLower();
    // Several test processes may copy the template at once; PostgreSQL
    // refuses a copy while another session is connected to the template.
    kv::Result<int> created = kv::makeError(QString());
    // Up to 20 attempts with 100 ms after each give a busy template about 2 seconds; any other
    // error ends the loop at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        created = (*admin)->execute(QStringLiteral("CREATE DATABASE %1").arg(name));
        if (created || !created.error().contains(QLatin1String("is being accessed")))
            break;
        QThread::msleep(100);
    }
    if (!created)
        return created.failure();
    // Set only once the database exists, so that the destructor never tries to drop one that was
    // not created.
    db->m_pgName = name;
    db->m_link = pgAdminLink();
    db->m_link.database = name;
    return db;
}

TestDatabase::~TestDatabase()
{
    if (m_pgName.isEmpty())
        return;
    auto admin = kv::db::Connection::open(pgAdminLink());
    if (admin) {
        auto dropped = (*admin)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        // A destructor cannot return an error, so a failed drop is reported as a failure of the
        // running test.
        if (!dropped)
            ADD_FAILURE() << dropped.error().toStdString();
    }
}

kv::Result<std::shared_ptr<kv::db::Connection>> TestDatabase::connect() const
{
    return kv::db::Connection::open(m_link);
}

// The path comes back even when writing failed; the failure is recorded in the test instead.
QString TestDatabase::writeUdl(const QString &fileName) const
{
    const QString path = QDir(m_dir.path()).absoluteFilePath(fileName);
    auto written = kv::db::writeDataLink(path, m_link);
    if (!written)
        ADD_FAILURE() << written.error().toStdString();
    return path;
}

void DbTest::SetUp()
{
    // Must come before create, which treats a missing server as an error and would fail the test
    // rather than skip it.
    if (isPg())
        KV_REQUIRE_PG();
    auto created = TestDatabase::create(GetParam());
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    testDb = std::move(*created);
    auto c = testDb->connect();
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    db = *c;
}

void DbTest::TearDown()
{
    // The connection goes first, so that the file or database is no longer in use by it when
    // testDb removes it.
    db.reset();
    testDb.reset();
}

kv::db::SqlMode DbTest::sqlMode() const
{
    return isPg() ? kv::db::SqlMode::PostgreSQL : kv::db::SqlMode::SQLite;
}

// Fixed US settings keep the generated SQL independent of the machine's locale.
kv::db::SqlDialect DbTest::dialect() const
{
    return kv::db::SqlDialect(sqlMode(), kv::FormatSettings::us());
}

// The ASSERT leaves only this helper: the test is marked as failed but carries on with its next
// statement.
void DbTest::exec(const QString &sql, const kv::db::Params &params)
{
    auto r = db->execute(sql, params);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
}

} // namespace kvtest
