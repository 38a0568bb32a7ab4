#pragma once

#include <QProcess>
#include <QString>

#include <optional>

namespace kvtest {

// Connection values of the throw-away PostgreSQL server that scripts/test.sh
// starts ("host=...;port=...;user=..."); empty when no server was started, in
// which case PostgreSQL tests skip themselves.
struct PgServer {
    QString host;
    int port = 0;
    QString user;
};
std::optional<PgServer> pgServer();

// A unique name for throw-away objects (databases, folders) of one test.
QString uniqueName(const QString &prefix);

// Folder of the source tree and of the build tree (set by CTest).
QString sourceDir();
QString binaryDir();

// python3's web server on a free port of 127.0.0.1 serving one folder, for
// as long as the object lives. `base` is "http://127.0.0.1:PORT/", empty
// when the server did not start.
class LocalWebServer {
public:
    explicit LocalWebServer(const QString &folder);
    ~LocalWebServer();
    LocalWebServer(const LocalWebServer &) = delete;
    LocalWebServer &operator=(const LocalWebServer &) = delete;
    QString base;

private:
    QProcess m_process;
};

} // namespace kvtest

// Skips the current test when no PostgreSQL server is available.
#define KV_REQUIRE_PG()                                                                            \
    do {                                                                                           \
        if (!::kvtest::pgServer())                                                                 \
            GTEST_SKIP() << "KV_TEST_PG not set: no PostgreSQL server for this run";               \
    } while (0)
