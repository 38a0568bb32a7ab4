#pragma once

#include <dbfixture.h>

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kvtest {

// A demo server folder for one test. The process's XDG folders (configuration
// with the registry, runtime with the client's lock and socket, data with the
// per-user state file) are moved into the fixture's temporary folder, so a
// test and the client processes it starts meet there and nowhere else.
class DemoServer {
public:
    // Fails (the reason in error()) when the engine is not available.
    static std::unique_ptr<DemoServer> create(Engine engine, int scale = 1);
    ~DemoServer();

    QString serverFolder() const { return m_root.filePath(QStringLiteral("server")); }
    // Holds KvClient.udl (and a copy of the program after installClient()).
    QString programFolder() const { return serverFolder() + QStringLiteral("/Programs"); }
    QString runtimeFolder() const { return m_root.filePath(QStringLiteral("run")); }
    QString configFolder() const { return m_root.filePath(QStringLiteral("config")); }
    QString dataFolder() const { return m_root.filePath(QStringLiteral("data")); }
    QString udl() const { return programFolder() + QStringLiteral("/KvClient.udl"); }
    // The supervisor's and the demo operators' password, and a file holding it.
    QString password() const { return QStringLiteral("demo-Secret-42"); }
    QString passwordFile() const { return m_root.filePath(QStringLiteral("password.txt")); }
    // A second connection, standing for another workstation.
    kv::Result<std::shared_ptr<kv::db::Connection>> connect() const;
    Engine engine() const { return m_engine; }

    // Copies the built KvClient into the program folder and returns its path.
    QString installClient() const;
    // The environment for a client or caller process of this test.
    QProcessEnvironment environment() const;
    static QString builtProgram(const QString &relativePath);

private:
    DemoServer() = default;
    QTemporaryDir m_root;
    Engine m_engine = Engine::SQLite;
    std::unique_ptr<TestDatabase> m_pg; // the PostgreSQL database, dropped at the end
    kv::db::DataLink m_link;
};

} // namespace kvtest
