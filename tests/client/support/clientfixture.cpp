/*
 * Builds a complete demo server in a temporary folder, on SQLite or PostgreSQL, and hands out
 * connections, paths and a process environment for it. create() first points the process's XDG
 * variables into that folder, then makes the database and fills it with demo data, and last writes
 * the data link file that the client reads. The link is also kept in the object, and connect()
 * opens every further connection from it. Once create() has succeeded, installClient() and
 * environment() let a test start the built client against the same folders.
 */
#include "clientfixture.h"

#include <newdb/demodata.h>
#include <newdb/demoserver.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>

#include <testsupport.h>

#include <QDir>
#include <QFile>

namespace kvtest {

namespace {

// A non-fatal failure: unlike ASSERT it does not return, so it can be used in functions that give
// back a value and the caller decides what to return.
void fail(const QString &what) { ADD_FAILURE() << what.toStdString(); }

} // namespace

// Makes the server step by step and gives up with nullptr at the first one that fails. The two
// engines differ only in how the database and its link come about; demo data and the link file are
// common to both. `scale` is passed on to the demo data.
std::unique_ptr<DemoServer> DemoServer::create(Engine engine, int scale)
{
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<DemoServer> s(new DemoServer);
    s->m_engine = engine;
    QDir root(s->m_root.path());
    for (const char *sub : {"run", "config", "data"})
        root.mkpath(QLatin1String(sub));
    // A runtime folder is meant for its owner alone, and Qt checks the permissions of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(s->runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before the registry object below is made, so that its configuration is looked for in the
    // temporary folder and not in the home of whoever runs the tests. The variables hold for the
    // whole process, and a later DemoServer points them at its own folders.
    qputenv("XDG_RUNTIME_DIR", s->runtimeFolder().toUtf8());
    qputenv("XDG_CONFIG_HOME", s->configFolder().toUtf8());
    qputenv("XDG_DATA_HOME", s->dataFolder().toUtf8());
    {
        // The inner block closes the file at its end, so the password is on disk before anything
        // else goes on.
        QFile pw(s->passwordFile());
        if (!pw.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("cannot write the password file"));
            return nullptr;
        }
        pw.write((s->password() + QLatin1Char('\n')).toUtf8());
    }
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = s->password();
    kv::registry::IniRegistry registry;
    std::shared_ptr<kv::db::Connection> connection;
    // On SQLite the demo server code creates folder, database and link file in one go; the link is
    // then read back from the path it returns.
    if (engine == Engine::SQLite) {
        kv::newdb::DemoServerOptions demo;
        demo.folder = s->serverFolder();
        demo.database = options;
        demo.registry = &registry;
        auto udl = kv::newdb::createDemoServerFolder(demo);
        if (!udl) {
            fail(udl.error());
            return nullptr;
        }
        auto link = kv::db::readDataLink(*udl);
        if (!link) {
            fail(link.error());
            return nullptr;
        }
        s->m_link = *link;
        auto c = kv::db::Connection::open(s->m_link);
        if (!c) {
            fail(c.error());
            return nullptr;
        }
        connection = *c;
    } else {
        auto db = TestDatabase::create(Engine::PostgreSQL);
        if (!db)
            return nullptr;
        // Kept in the object, because the test database has to exist for as long as connections
        // are opened through m_link.
        s->m_pg = std::move(*db);
        s->m_link = s->m_pg->dataLink();
        // What the SQLite branch leaves to createDemoServerFolder() is done by hand here: the
        // Configuration folder, the server folder's registry entry and the schema.
        root.mkpath(QStringLiteral("server/Configuration"));
        if (auto r = registry.writeString(kv::registry::productKey(), kv::registry::serverDirValue(), s->serverFolder()); !r) {
            fail(r.error());
            return nullptr;
        }
        auto c = s->m_pg->connect();
        if (!c) {
            fail(c.error());
            return nullptr;
        }
        connection = *c;
        if (auto r = kv::newdb::createSchema(*connection, options); !r) {
            fail(r.error());
            return nullptr;
        }
    }
    kv::newdb::DemoDataOptions demoData;
    demoData.scale = scale;
    demoData.operatorPassword = s->password();
    if (auto r = kv::newdb::fillDemoData(*connection, demoData); !r) {
        fail(r.error());
        return nullptr;
    }
    root.mkpath(QStringLiteral("server/Programs"));
    // Changes are made to a copy, since m_link must keep the data source that works from the
    // test's own process.
    kv::db::DataLink link = s->m_link;
    link.fileName.clear();
    if (engine == Engine::SQLite)
        link.dataSource = kv::newdb::demoDataSource(); // relative to the program folder, as the demo's own link
    if (auto r = kv::db::writeDataLink(s->udl(), link); !r) {
        fail(r.error());
        return nullptr;
    }
    return s;
}

DemoServer::~DemoServer() = default;

// Each call opens a new connection, so two callers see each other's work only through the
// database.
kv::Result<std::shared_ptr<kv::db::Connection>> DemoServer::connect() const { return kv::db::Connection::open(m_link); }

QString DemoServer::builtProgram(const QString &relativePath) { return binaryDir() + QLatin1Char('/') + relativePath; }

QString DemoServer::installClient() const
{
    const QString target = programFolder() + QStringLiteral("/KvClient");
    // QFile::copy() does not overwrite, so a copy from an earlier call has to go first. That there
    // is none is the normal case and not an error.
    QFile::remove(target);
    if (!QFile::copy(builtProgram(QStringLiteral("client/kvclient/KvClient")), target))
        fail(QStringLiteral("cannot copy KvClient into %1").arg(programFolder()));
    return target;
}

QProcessEnvironment DemoServer::environment() const
{
    // Starts from the system's environment, so that library paths and the like stay, and replaces
    // the three folders. The offscreen platform lets a child process run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace kvtest
