// The scheduler's side of the link, apart from the notifier: a job program
// only sends, and so does not link the listening socket's library.

#include "schedulerlink.h"

#include <ipc/runtimefolder.h>

namespace kv::services {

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
