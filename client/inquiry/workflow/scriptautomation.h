#pragma once

// The script automation object's outside face: a local-socket service through
// which programs of the same user call the ten script operations by name, as
// automation clients call the object. Every connection gets an object of its
// own with no context (no inquiry, empty contact ids), like an object an
// outside program creates. Peers of another user are dropped unheard.
//
// An outside caller never sends mail on its own: EmailTemplateId asks the
// operator first and sends only when he agrees.
//
// Frames as platform/ipc writes them (4-byte length, payload); the payload is
// a JSON object: request {"method": name, "args": [...]}, answer
// {"ok": true, "value": v} or {"ok": false, "error": text}.

#include "kvscriptengine.h"

#include <core/result.h>

#include <QObject>
#include <QVariant>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace kv::inquiry {

inline QString scriptAutomationSocketName() { return QStringLiteral("KVScriptEngine"); }

class ScriptAutomationServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptAutomationServer(ScriptServices services, QObject *parent = nullptr);
    ~ScriptAutomationServer() override;

    // The user whose programs may call; default: the user this program runs as.
    void setOwnerUid(uid_t uid) { m_owner = uid; }
    Result<void> listen(const QString &socketPath);
    void close();

    // One call, as the service answers it (also for in-process callers).
    Result<QVariant> invoke(TKVScriptEngine &object, const QString &method, const QVariantList &args);

Q_SIGNALS:
    void peerRejected(uid_t uid);

private:
    void accept();
    void serve(QLocalSocket *socket);

    ScriptServices m_services;
    uid_t m_owner;
    QLocalServer *m_server = nullptr;
};

// Calls a method of the script automation object listening at `socketPath`
// and waits for the answer; usable without an event loop.
Result<QVariant> callScriptAutomation(const QString &socketPath, const QString &method, const QVariantList &args = {},
                                      int timeoutMs = 30000);

} // namespace kv::inquiry
