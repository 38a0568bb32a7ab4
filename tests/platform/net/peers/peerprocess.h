#pragma once

#include <core/result.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace kvtest::peers {

// A server process owned by a test: started with an upper bound on its life
// (so a crashed test leaves nothing behind for long) and always stopped when
// the owner goes.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess() { stop(); }
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Runs `program` under GNU timeout with `lifetimeSeconds` as its limit.
    kv::Result<void> start(const QString &program, const QStringList &arguments, int lifetimeSeconds,
                           const QString &workingFolder);
    // SIGTERM, then SIGKILL when it has not ended within `graceMs`.
    void stop(int graceMs = 5000);
    // SIGKILL at once, without letting the server finish what it does.
    void kill();

    // Also notices an end that no event loop has reported yet.
    bool isRunning();
    QProcess *process() { return m_process.get(); }
    QString output() const { return m_output; }
    // Collects what the process wrote so far (stdout and stderr merged).
    void collectOutput();

private:
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freeLocalPort();

} // namespace kvtest::peers
