/*
 * Packs each notice with the builders of schedulernotices and passes it to send(), where it is
 * either dropped or written to the socket with the notifier's timeout.
 */
#include "schedulerlink.h"

#include <ipc/runtimefolder.h>

namespace kv::services {

SchedulerNotifier::SchedulerNotifier(QString socketPath, int timeoutMs)
    : m_socketPath(std::move(socketPath)), m_timeoutMs(timeoutMs)
{
}

SchedulerNotifier SchedulerNotifier::forServerFolder(const ServerFolder &serverFolder, int timeoutMs)
{
    if (serverFolder.isNull())
        return SchedulerNotifier(QString(), timeoutMs);
    return SchedulerNotifier(ipc::socketPath(serverFolder, schedulerSocketName()), timeoutMs);
}

Result<ipc::SendOutcome> SchedulerNotifier::send(const ipc::Message &message) const
{
    // The empty path that forServerFolder() sets for a null folder ends here as NoListener, which
    // is a successful Result and not an error.
    if (m_socketPath.isEmpty())
        return ipc::SendOutcome{ipc::SendOutcome::Status::NoListener, 0};
    return ipc::sendMessage(m_socketPath, message, m_timeoutMs);
}

Result<ipc::SendOutcome> SchedulerNotifier::sendLog(const QString &text, int level) const
{
    // The job type is read at send time, so setJobType() must run before the first log line.
    return send(logNotice(m_jobType, level, text));
}

Result<ipc::SendOutcome> SchedulerNotifier::sendJobDone(const QString &jobId) const
{
    return send(jobDoneNotice(jobId));
}

Result<ipc::SendOutcome> SchedulerNotifier::sendRetry(const QString &jobId) const { return send(retryNotice(jobId)); }

} // namespace kv::services
