#pragma once

// One client per user session. The first client holds a lock file named by
// the client's instance identifier in the user's runtime folder for as long as
// it runs; a second client finds it held. A lock left by a client that died is
// taken over (the lock records the holder's process id).

#include <core/result.h>

#include <QString>

#include <memory>

class QLockFile;

namespace kv::client {

class IInstanceGuard {
public:
    enum class Claim { First, AlreadyRunning };
    virtual ~IInstanceGuard() = default;
    // Fails when the lock cannot be made at all (the start-up then fails).
    virtual Result<Claim> claim() = 0;
};

class SingleInstanceLock : public IInstanceGuard {
public:
    // `folder` empty: the user's runtime folder.
    explicit SingleInstanceLock(QString folder = {});
    ~SingleInstanceLock() override;
    Result<Claim> claim() override;
    QString path() const { return m_path; }

    static QString instanceId() { return QStringLiteral("{6AF96439-82AB-4150-9662-253121B03280}"); }
    // The user's runtime folder, where the client's lock and sockets live.
    static QString runtimeFolder();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kv::client
