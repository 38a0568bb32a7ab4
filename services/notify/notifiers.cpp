/*
 * Tells the console and the scheduler that a job failed or finished. The first argument is the job
 * type word for a failure and the job id for a completion, and both runs return 0 even when a
 * later step fails.
 */
#include "notifiers.h"

#include <services/common/jobfile.h>
#include <services/common/jobprogram.h>
#include <program/programcontext.h>

namespace kv::services {

// Starts at 1 to leave out the job type word: "X", "disk", "full" gives "disk full".
QString jobErrorMessage(const QStringList &arguments)
{
    QString message;
    for (int i = 1; i < arguments.size(); ++i)
        message += QLatin1Char(' ') + arguments[i];
    return message.trimmed();
}

int runJobError(const QStringList &arguments, Console &console, SchedulerNotifier notifier)
{
    // The type has to be set before the notifier is moved into the frame.
    notifier.setJobType(jobTypeFromWord(arguments.value(0)));
    const QString message = jobErrorMessage(arguments);
    JobProgramFrame frame(console, std::move(notifier));
    console.writeLine(QStringLiteral("# ") + message, ConsoleColour::LightRed);
    frame.SendToScheduler(message, LogLevelError);
    return 0;
}

int runJobDone(const QStringList &arguments, Console &console, SchedulerNotifier notifier, const QString &jobQueue)
{
    const QString jobId = arguments.value(0);
    console.writeLine(QStringLiteral("# Job ") + jobId + QStringLiteral(" complete"), ConsoleColour::LightGreen);
    (void)notifier.sendJobDone(jobId);
    // Without a queue folder or job id there is no job file to remove; a failed removal is only
    // printed.
    if (!jobQueue.trimmed().isEmpty() && !jobId.trimmed().isEmpty()) {
        const auto removed = removeFinishedJobFile(fs::localPathFromStored(jobQueue), jobId);
        if (!removed)
            console.writeLine(QStringLiteral("# ") + removed.error(), ConsoleColour::LightRed);
    }
    return 0;
}

SchedulerNotifier notifierFromRegistry()
{
    const program::ProgramContext context{QString()};
    const auto &server = context.serverFolder();
    return SchedulerNotifier::forServerFolder(server ? server.value() : ServerFolder());
}

QStringList programArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace kv::services
