#pragma once

#include <services/common/console.h>
#include <services/common/schedulerlink.h>

#include <QStringList>

namespace kv::services {

// KvJobError: the first argument names the job code, the rest are the words
// of the message. Writes "# <message>" in light red, sends the message to the
// scheduler at level 5 (and, as every log notice, as a console line). 0 always.
int runJobError(const QStringList &arguments, Console &console, SchedulerNotifier notifier);

// The message KvJobError sends: the second and later arguments, each after
// one blank, with blanks trimmed at both ends.
QString jobErrorMessage(const QStringList &arguments);

// KvJobDone: the first argument is the JobId, taken unchanged. Writes
// "# Job <id> complete" in light green and tells the scheduler. When
// `jobQueue` names the job queue (KVJOBQUEUE of the job script), the job's
// file goes once it holds a mail password: the job is over and no password
// stays behind in the queue. 0 always.
int runJobDone(const QStringList &arguments, Console &console, SchedulerNotifier notifier,
               const QString &jobQueue = {});

// The scheduler of the server folder named in the registry; a notifier that
// drops everything when no server folder is set.
SchedulerNotifier notifierFromRegistry();

// The arguments after the program name, as the command line gave them.
QStringList programArguments(int argc, char **argv);

} // namespace kv::services
