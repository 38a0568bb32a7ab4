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
    if (m_socketPath.isEmpty())
        return ipc::SendOutcome{ipc::SendOutcome::Status::NoListener, 0};
    return ipc::sendMessage(m_socketPath, message, m_timeoutMs);
}

Result<ipc::SendOutcome> SchedulerNotifier::sendLog(const QString &text, int level) const
{
    return send(logNotice(m_jobType, level, text));
}

Result<ipc::SendOutcome> SchedulerNotifier::sendJobDone(const QString &jobId) const
{
    return send(jobDoneNotice(jobId));
}

Result<ipc::SendOutcome> SchedulerNotifier::sendRetry(const QString &jobId) const { return send(retryNotice(jobId)); }

SchedulerNoticeReceiver::SchedulerNoticeReceiver(Handlers handlers, QObject *parent)
    : QObject(parent)
    , m_handlers(std::move(handlers))
    , m_server([this](const ipc::Message &m, const ipc::PeerCredentials &) { return dispatch(m); })
{
}

Result<void> SchedulerNoticeReceiver::listenForServerFolder(const ServerFolder &serverFolder)
{
    if (serverFolder.isNull())
        return makeError(ErrorKind::NotConfigured, QStringLiteral("No server folder is known to listen in."));
    return listen(ipc::socketPath(serverFolder, schedulerSocketName()));
}

qint64 SchedulerNoticeReceiver::dispatch(const ipc::Message &message)
{
    switch (message.code) {
    case WM_SCHEDULER_LOG:
        if (m_handlers.log)
            m_handlers.log(decodeLogNotice(message));
        return 1;
    case WM_SCHEDULER_JOBDONE:
        if (m_handlers.jobDone)
            m_handlers.jobDone(message.text);
        return 1;
    case WM_SCHEDULER_RETRY:
        if (m_handlers.retry)
            m_handlers.retry(message.text);
        return 1;
    default:
        return 0;
    }
}

} // namespace kv::services
