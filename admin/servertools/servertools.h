#pragma once

// KvServerTools without its window: where the server and the client live,
// which buttons are offered, and starting each program and waiting for it.
//
// The server folder and the client folder come from the machine-wide
// registry only (the per-user registry could point them anywhere). The
// configuration utility and the database utilities run from a local copy in
// this program's folder that is refreshed from the server folder first. A
// copy is run only when it is known to have come from there unchanged:
//  - the server's program, and every folder above it, may not be changed by
//    other users (group or world write rights);
//  - the program's bytes are read once; the local copy is written from those
//    bytes (temporary file and rename, mode 0755); then the local copy and the
//    server's program are read again and both must still have the SHA-256 of
//    the bytes read;
//  - the local copy, and every folder above it, may not be changed by other
//    users and belong to this user or the administrator.
// When the server's program is missing, the local copy that is there is run
// if it passes the last check; when a check fails, nothing runs.

#include <core/result.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace kv::registry {
class Registry;
}

namespace kv::servertools {

// Runs a program and returns when it has ended.
using WaitingRunner = std::function<Result<int>(const QString &program, const QStringList &arguments)>;
WaitingRunner eventLoopRunner();

struct ServerToolsSetup {
    QString serverDir;     // with a trailing '/'
    QString clientDir;     // empty: no client on this machine
    QString programFolder; // this program's folder: where the local copies live
    QString executableSuffix;
};

// The folders from the machine-wide registry; the error is the message shown
// before the program ends.
[[nodiscard]] Result<ServerToolsSetup> readSetup(const registry::Registry *machine, const QString &programFolder);

class ServerTools {
public:
    enum class Program { Configuration, DatabaseUtilities };

    ServerTools(ServerToolsSetup setup, WaitingRunner runner);

    bool offersRunClient() const { return !m_setup.clientDir.isEmpty(); }
    bool offersInstallClient() const { return m_setup.clientDir.isEmpty(); }
    const ServerToolsSetup &setup() const { return m_setup; }

    // Where the server keeps a program, and where its local copy goes.
    QString serverProgram(Program program) const;
    QString localProgram(Program program) const;
    // Refreshes the local copy as described above and returns its path.
    [[nodiscard]] Result<QString> refreshLocalCopy(Program program) const;

    // Each start waits until the program ends; the error is the message to show.
    [[nodiscard]] Result<void> runCopied(Program program) const;
    [[nodiscard]] Result<void> runClient() const;
    [[nodiscard]] Result<void> installClient() const;

private:
    [[nodiscard]] Result<void> run(const QString &program) const;

    ServerToolsSetup m_setup;
    WaitingRunner m_runner;
};

namespace servertoolstexts {
inline QString title() { return QStringLiteral("Quenlix Kelvaro Tools Menu"); }
inline QString noServer()
{
    return QStringLiteral("Unable to start Quenlix Kelvaro Tools.\n\nThe registry key for SERVERDIR is missing.\n\nPlease re-install "
                          "the Kelvaro server or Kelvaro \nclient using full administrative privledges.");
}
inline QString installClient() { return QStringLiteral("Install Quenlix Kelvaro 5.0 Client"); }
inline QString runClient() { return QStringLiteral("Run Quenlix Kelvaro 5.0 Client"); }
inline QString runConfig() { return QStringLiteral("Run Quenlix Kelvaro 5.0 Configuration"); }
inline QString runDbUtil() { return QStringLiteral("Run Quenlix Kelvaro 5.0 Database Utilities"); }
inline QString openServerDir() { return QStringLiteral("Open Quenlix Kelvaro Server Directory"); }
inline QString notTrusted() { return QStringLiteral("The program %1 was not started: %2"); }
} // namespace servertoolstexts

} // namespace kv::servertools
