#pragma once

#include <schedulerfixture.h>

#include <core/result.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace kvtest::mailroad {

// The job programs the job scripts run (built beside the tests).
QStringList jobPrograms();
// The scheduler program.
QString schedulerProgram();

// Runs the event loop until `done` or `timeoutMs` have passed.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);
// No launcher of the scheduler runs a job and no job is listed as running.
bool idle(kv::scheduler::SchedulerCore &core);

// A server folder's road for real job programs: the registry in `configHome`
// names the server folder (XDG_CONFIG_HOME of this process and of every
// program it starts), and the program folder's bin/ links the job programs.
kv::Result<void> installJobPrograms(const kvtest::scheduler::SchedulerFolders &folders, const QString &configHome);

// A message from the help desk's address, as the client leaves it in the Out folder.
QByteArray outboundMessage(int number);
// The id KvSmtp stamps on a message it sends (its base name).
QString sentMessageId(const QByteArray &data);

// Open all day, every day, for e-mail only: SCHEDULER and POSTOFFICE groups
// sending through `smtpServer`; mail checks go to a port nobody listens on.
void configureOutboxOnly(kvtest::scheduler::SchedulerFolders &folders, const QString &smtpServer);

} // namespace kvtest::mailroad
