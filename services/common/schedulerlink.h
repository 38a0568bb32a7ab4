#pragma once

#include "schedulernotices.h"

#include <core/result.h>
#include <ipc/messageclient.h>
#include <ipc/messageserver.h>
#include <serverfolder/serverfolder.h>

#include <QObject>

#include <functional>

namespace kv::services {

// The sending side of the scheduler notices. A notice goes synchronously:
// the call returns once the scheduler has taken it, or at once when no
// scheduler listens (dropped without a word, as a notice to a window that
// does not exist). An empty socket path (no server folder known) drops every
// notice.
class SchedulerNotifier {
public:
    explicit SchedulerNotifier(QString socketPath, int timeoutMs = 5000);
    // The scheduler of the server folder; a null folder drops every notice.
    static SchedulerNotifier forServerFolder(const ServerFolder &serverFolder, int timeoutMs = 5000);

    quint16 jobType() const { return m_jobType; }
    void setJobType(quint16 code) { m_jobType = code; }
    const QString &socketPath() const { return m_socketPath; }

    // The outcome is for tests and diagnostics; the programs ignore it.
    Result<ipc::SendOutcome> sendLog(const QString &text, int level) const;
    Result<ipc::SendOutcome> sendJobDone(const QString &jobId) const;
    Result<ipc::SendOutcome> sendRetry(const QString &jobId) const;

private:
    Result<ipc::SendOutcome> send(const ipc::Message &message) const;

    QString m_socketPath;
    int m_timeoutMs;
    quint16 m_jobType = JobTypeTest;
};

// The receiving side, for the scheduler: listens on its socket, accepts
// notices only from its own user (or the users allowed), and hands each
// notice to the matching callback on the thread that owns it. A notice of an
// unknown number is answered 0 and otherwise ignored.
class SchedulerNoticeReceiver : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const LogNotice &)> log;
        std::function<void(const QString &jobId)> jobDone;
        std::function<void(const QString &jobId)> retry;
    };

    explicit SchedulerNoticeReceiver(Handlers handlers, QObject *parent = nullptr);

    void setAllowedUids(const QList<uid_t> &uids) { m_server.setAllowedUids(uids); }
    Result<void> listen(const QString &socketPath) { return m_server.listen(socketPath); }
    Result<void> listenForServerFolder(const ServerFolder &serverFolder);
    void close() { m_server.close(); }
    ipc::MessageServer &server() { return m_server; }

private:
    qint64 dispatch(const ipc::Message &message);

    Handlers m_handlers;
    ipc::MessageServer m_server;
};

} // namespace kv::services
